/*
 * Turns a command name and one path into generated content: a demo MIDI phrase, the factory pack,
 * skin and presets, an impulse response or image files. run matches the command, resolves the path
 * against the working directory and calls the matching writer. Status 0 means success, 1 a failed
 * write and 2 bad arguments; the reason goes into error for the caller to show. The install
 * command chains the pack, skin, presets and default settings, adding up files written and files
 * kept as it goes.
 */
#include "tools/vardex-content/ContentTool.h"
#include "tools/vardex-content/FactoryPresets.h"
#include "tools/vardex-content/FactoryPack.h"
#include "tools/vardex-content/EditorImages.h"
#include "tools/vardex-content/FactorySkin.h"
#include "tools/vardex-content/ImpulseResponseGenerator.h"
#include "tools/vardex-content/LibraryImages.h"
#include <iostream>

namespace vardexcontent
{

juce::MidiFile makeDemoMidi()
{
    constexpr int ticksPerQuarter = 480;
    juce::MidiMessageSequence track;
    track.addEvent (juce::MidiMessage::tempoMetaEvent (500000), 0.0); // 120 BPM
    track.addEvent (juce::MidiMessage::timeSignatureMetaEvent (4, 4), 0.0);

    // Takes beats and converts them to ticks: a note at beat 4.0 lasting 3.75 beats goes on at
    // tick 1920 and off at tick 3720.
    auto addNote = [&track] (int note, double startBeat, double lengthBeats, int velocity)
    {
        track.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) velocity), startBeat * ticksPerQuarter);
        track.addEvent (juce::MidiMessage::noteOff (1, note), (startBeat + lengthBeats) * ticksPerQuarter);
    };

    // Am - F - C - G, one bar each, with a melody on top.
    const int chords[4][3] = { { 57, 60, 64 }, { 53, 57, 60 }, { 55, 60, 64 }, { 55, 59, 62 } };
    // One row of four notes per bar, read as melody[bar * 4 + step]: bar 2, step 1 is index 9,
    // note 72.
    const int melody[16] = { 76, 72, 69, 72, 77, 72, 69, 72, 76, 72, 67, 72, 74, 71, 67, 71 };

    for (int bar = 0; bar < 4; ++bar)
    {
        // Chords stop a quarter beat before the next bar. Note 60 is in the first three chords,
        // and without the gap one bar's note-off would fall on the same tick as the next bar's
        // note-on.
        for (int note : chords[bar])
            addNote (note, bar * 4.0, 3.75, 90);
        // The bass doubles the chord's first note an octave down on beats 0 and 2; in the first
        // bar that is 57 - 12 = 45.
        addNote (chords[bar][0] - 12, bar * 4.0, 1.75, 100);
        addNote (chords[bar][0] - 12, bar * 4.0 + 2.0, 1.75, 100);
        for (int step = 0; step < 4; ++step)
            addNote (melody[bar * 4 + step], bar * 4.0 + step, 0.9, 105);
    }

    // addEvent has sorted the notes by time although they were added part by part; this links each
    // note-on to its note-off for anyone reading note lengths from the sequence.
    track.updateMatchedPairs();
    juce::MidiFile file;
    // Must be the same resolution addNote used for its timestamps, or the phrase plays at the
    // wrong speed.
    file.setTicksPerQuarterNote (ticksPerQuarter);
    file.addTrack (track);
    return file;
}

// Replaces an existing target, but only once the new file is complete: a failed write leaves the
// old one alone and the temporary is deleted on return. The inner block closes the stream before
// the swap, so buffered data is on disk and no open handle blocks the move.
static bool writeMidiFile (const juce::MidiFile& midi, const juce::File& target, juce::String& error)
{
    target.getParentDirectory().createDirectory();
    juce::TemporaryFile temp (target);
    {
        juce::FileOutputStream out (temp.getFile());
        if (! out.openedOk() || ! midi.writeTo (out, 1))
        {
            error = "cannot write " + target.getFullPathName();
            return false;
        }
    }
    if (! temp.overwriteTargetFileWithTemporary())
    {
        error = "cannot write " + target.getFullPathName();
        return false;
    }
    return true;
}

/** Copies every file below 'from' to the same place below 'to', keeping files already there. */
static bool copyMissingFiles (const juce::File& from, const juce::File& to, int& copied, int& kept)
{
    // Visits files only, so an empty source folder is not recreated. The counters are added to,
    // not reset, which lets the caller carry on an earlier tally.
    for (const auto& entry : juce::RangedDirectoryIterator (from, true, "*", juce::File::findFiles))
    {
        const auto target = to.getChildFile (entry.getFile().getRelativePathFrom (from));
        if (target.exists())
        {
            ++kept;
            continue;
        }
        // Stops at the first failure. Files copied before it stay, and a later run counts them as
        // kept.
        if (! target.getParentDirectory().createDirectory() || ! entry.getFile().copyFileTo (target))
            return false;
        ++copied;
    }
    return true;
}

// The pack has to be written first because writeFactoryPack sets both counters to zero. A failure
// returns at once without undoing earlier steps; running the command again fills in what is still
// absent.
int installFactoryContent (const juce::File& contentFolder, juce::String& error)
{
    int written = 0, kept = 0;
    if (! writeFactoryPack (contentFolder, error, written, kept) || ! writeFactorySkin (contentFolder, error, written, kept))
        return 1;

    // Presets are written through the plug-in's own state into a scratch folder, then
    // copied in beside whatever the user already has.
    juce::TemporaryFile scratch;
    // So far only an unused path; the preset writer creates the folder when it makes the category
    // folders below it.
    const auto scratchFolder = scratch.getFile();
    juce::StringArray presets;
    if (writeFactoryPresets (scratchFolder, presets, error) != 0)
        return 1;
    const bool copiedAll = copyMissingFiles (scratchFolder, contentFolder.getChildFile ("Expansions/Factory/Presets"), written, kept);
    // TemporaryFile's own clean-up cannot delete a folder with files in it, so the tree is removed
    // here, ahead of the result check so that a failed copy is cleaned up too.
    scratchFolder.deleteRecursively();
    if (! copiedAll)
    {
        error = "cannot copy the factory presets into " + contentFolder.getFullPathName();
        return 1;
    }

    // The content folder is recognised by its settings file: give a new one the defaults.
    const auto settingsFile = contentFolder.getChildFile ("Settings.txt");
    // An existing settings file is kept whole, even when it names another skin.
    if (! settingsFile.exists())
    {
        juce::XmlElement settings ("Settings");
        // The skin the tool draws; stored with the separator a skin choice writes.
        settings.setAttribute ("SkinName", "01 Light");
        settings.setAttribute ("SkinPath", "Factory\\Skins\\01 Light");
        settings.setAttribute ("Rainbow", 0);
        settings.setAttribute ("DisableTooltips", 0);
        settings.setAttribute ("DisableAnimations", 0);
        juce::XmlElement::TextFormat format;
        format.lineWrapLength = 60;
        if (! settings.writeTo (settingsFile, format))
        {
            error = "cannot write " + settingsFile.getFullPathName();
            return 1;
        }
        ++written;
    }
    else
    {
        ++kept;
    }

    std::cout << contentFolder.getFullPathName() << ": " << written << " files written, " << kept
              << " existing files kept" << std::endl;
    return 0;
}

// Expects the command itself in args[0], without the program's name. A known command with the
// wrong number of arguments matches no branch and falls through to the messages at the end.
int run (const juce::StringArray& args, juce::String& error)
{
    if (args.size() == 2 && args[0] == "demo-midi")
    {
        const auto target = juce::File::getCurrentWorkingDirectory().getChildFile (args[1]);
        if (! writeMidiFile (makeDemoMidi(), target, error))
            return 1;
        std::cout << target.getFullPathName() << std::endl;
        return 0;
    }

    if (args.size() == 2 && args[0] == "factory-presets")
    {
        juce::StringArray written;
        // Writes straight into the named folder, without the scratch folder and copy that install
        // uses to keep presets already there.
        if (writeFactoryPresets (juce::File::getCurrentWorkingDirectory().getChildFile (args[1]), written, error) != 0)
            return 1;
        for (auto& path : written)
            std::cout << path << std::endl;
        return 0;
    }

    if (args.size() == 2 && args[0] == "factory-pack")
    {
        const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (args[1]);
        int written = 0, kept = 0;
        if (! writeFactoryPack (folder, error, written, kept))
            return 1;
        std::cout << folder.getChildFile ("Expansions/Factory").getFullPathName() << ": " << written
                  << " files written, " << kept << " existing files kept" << std::endl;
        return 0;
    }

    if (args.size() == 2 && args[0] == "factory-skin")
    {
        const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (args[1]);
        int written = 0, kept = 0;
        if (! writeFactorySkin (folder, error, written, kept))
            return 1;
        std::cout << folder.getChildFile ("Expansions/Factory/Skins").getFullPathName() << ": " << written
                  << " files written, " << kept << " existing files kept" << std::endl;
        return 0;
    }

    if (args.size() == 2 && args[0] == "install")
        return installFactoryContent (juce::File::getCurrentWorkingDirectory().getChildFile (args[1]), error);

    if (args.size() == 2 && args[0] == "impulse-response")
    {
        const auto target = juce::File::getCurrentWorkingDirectory().getChildFile (args[1]);
        // This writer returns true on success, so it is mapped to an exit status; the image
        // writers below already return one.
        return writeBuiltInImpulseResponse (target, error) ? 0 : 1;
    }

    if (args.size() == 2 && args[0] == "editor-images")
        return writeEditorImages (juce::File::getCurrentWorkingDirectory().getChildFile (args[1]), error);

    if (args.size() == 2 && args[0] == "library-images")
        return writeLibraryImages (juce::File::getCurrentWorkingDirectory().getChildFile (args[1]), error);

    // Keep in step with the branches above: a command absent here is reported as unknown when its
    // path is left out. "install" alone gives "install takes one path, none given", and with two
    // paths "got 2".
    static const juce::StringArray commands { "demo-midi", "impulse-response", "factory-presets", "factory-pack",
                                              "factory-skin", "install", "library-images", "editor-images" };
    if (args.isEmpty())
        error = "no command given";
    else if (! commands.contains (args[0]))
        error = "unknown command: " + args[0];
    else
        error = args[0] + " takes one path, " + (args.size() == 1 ? juce::String ("none given") : "got " + juce::String (args.size() - 1));
    return 2;
}

} // namespace vardexcontent
