// Files that used to take the whole host down, through the built VST3 as a DAW loads it
// (vardex-render) and through the editor (vardex-snapshot): state blobs and presets nested
// tens of thousands of levels deep, named pipes and devices where content files belong, and
// settings files that never end. Each run has a time limit, so a regression fails instead of
// hanging the test run.
#include "support/HostileFiles.h"
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include "support/AudioFixtures.h"
#include "support/TestEnvironment.h"
#include <gtest/gtest.h>
#include <cmath>

namespace HostileFilesRenderTests
{

using vardextest::readWav;

namespace
{
/** A home folder of its own with the factory content installed: these tests replace
    content files, which no other test may see. */
struct Home
{
    juce::File folder;
    juce::File content;

    explicit Home (const juce::String& name)
        : folder (vardextest::makeTemporaryFolder (name)),
          content (folder.getChildFile (".config/CalvetVST/Vardex"))
    {
        juce::String output;
        installed = vardextest::runProcess ({ VARDEX_CONTENT_TOOL_PATH, "install", content.getFullPathName() }, output) == 0;
    }

    juce::File expansions() const { return content.getChildFile ("Expansions"); }
    bool installed = false;
};

struct Run
{
    int exitCode = -1;
    juce::String output;
};

/** Runs a tool with HOME set, killed after the time limit (exit code 124 then). */
Run runTool (const juce::File& home, juce::StringArray arguments, int seconds = 90)
{
    juce::StringArray args { "/usr/bin/timeout", "-k", "5", juce::String (seconds), "/usr/bin/env",
                             "HOME=" + home.getFullPathName() };
    args.addArray (arguments);
    Run run;
    run.exitCode = vardextest::runProcess (args, run.output, (seconds + 20) * 1000);
    return run;
}

Run render (const Home& home, const juce::File& out, juce::StringArray extra = {})
{
    juce::StringArray args { VARDEX_RENDER_PATH, "--plugin", VARDEX_VST3_PATH, "--notes", "48,55,60",
                             "--seconds", "1", "--out", out.getFullPathName() };
    args.addArray (extra);
    return runTool (home.folder, args);
}

bool sameAudio (const juce::File& a, const juce::File& b)
{
    juce::MemoryBlock x, y;
    return a.loadFileAsData (x) && b.loadFileAsData (y) && x.getSize() > 44 && x == y;
}

/** Plays and every sample is finite. */
void expectSounds (const juce::File& wav, const juce::String& label)
{
    const auto audio = readWav (wav);
    ASSERT_GT (audio.getNumSamples(), 0) << label;
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (audio.getSample (ch, i))) << label;
    EXPECT_GT (audio.getRMSLevel (0, 0, audio.getNumSamples() / 2), 1.0e-3f) << label;
}

juce::String nestedState (int depth)
{
    return "<PluginState exp=\"Other\" pres=\"Deep\">" + juce::String::repeatedString ("<Matrix>", depth) + "</PluginState>";
}

juce::MemoryBlock asBlob (const juce::String& xmlText)
{
    juce::MemoryBlock blob;
    {
        juce::MemoryOutputStream out (blob, false);
        out.write ("VC2!", 4);
        out.writeInt ((int) xmlText.getNumBytesAsUTF8() + 1);
        out.write (xmlText.toRawUTF8(), xmlText.getNumBytesAsUTF8());
        out.writeByte (0);
    }
    return blob;
}
} // namespace

TEST (HostileFilesRender, DeeplyNestedStatesAndPresetsLeaveTheCurrentSound)
{
    Home home ("nested-home");
    ASSERT_TRUE (home.installed);
    const auto folder = vardextest::makeTemporaryFolder ("nested");
    const auto plain = folder.getChildFile ("plain.wav");
    const auto run = render (home, plain);
    ASSERT_EQ (run.exitCode, 0) << run.output;

    // A project's state blob: the host restores it with setStateInformation.
    const auto stateFile = folder.getChildFile ("nested.bin");
    const auto blob = asBlob (nestedState (100000));
    ASSERT_TRUE (stateFile.replaceWithData (blob.getData(), blob.getSize()));
    const auto afterState = folder.getChildFile ("after-state.wav");
    const auto stateRun = render (home, afterState, { "--state-in", stateFile.getFullPathName() });
    ASSERT_EQ (stateRun.exitCode, 0) << stateRun.output;
    EXPECT_TRUE (sameAudio (plain, afterState)) << "a refused state changes nothing";

    // The Init preset the plug-in loads when it is created: refused, with its reason in
    // "Preset Debug.txt", and the instance plays its defaults.
    const auto init = home.expansions().getChildFile ("Init.vardexPreset");
    ASSERT_TRUE (init.replaceWithText (nestedState (100000)));
    const auto afterInit = folder.getChildFile ("after-init.wav");
    const auto initRun = render (home, afterInit);
    ASSERT_EQ (initRun.exitCode, 0) << initRun.output;
    expectSounds (afterInit, "nested Init preset");
    EXPECT_TRUE (home.content.getChildFile ("Preset Debug.txt").loadFileAsString().contains ("nested")) << initRun.output;

    // The host tool reads presets itself, with the same limits.
    const auto preset = folder.getChildFile ("Deep.vardexPreset");
    ASSERT_TRUE (preset.replaceWithText (nestedState (100000)));
    const auto presetRun = render (home, folder.getChildFile ("preset.wav"), { "--preset", preset.getFullPathName() });
    EXPECT_EQ (presetRun.exitCode, 2) << presetRun.output;
    EXPECT_TRUE (presetRun.output.contains ("nested")) << presetRun.output;
}

TEST (HostileFilesRender, NamedPipesAndDevicesNamedInAStateFallBackInsteadOfHanging)
{
    Home home ("pipes-home");
    ASSERT_TRUE (home.installed);
    const auto folder = vardextest::makeTemporaryFolder ("pipes");

    // The instance's own state, with every file it names turned into something that is
    // no regular file: the sample, an oscillator's wavetable frame, an LFO shape and both
    // racks' impulse responses.
    const auto defaultState = folder.getChildFile ("default.bin");
    const auto saved = render (home, folder.getChildFile ("default.wav"), { "--state-out", defaultState.getFullPathName() });
    ASSERT_EQ (saved.exitCode, 0) << saved.output;
    juce::MemoryBlock blob;
    ASSERT_TRUE (defaultState.loadFileAsData (blob));
    auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
    ASSERT_NE (xml, nullptr);

    const auto factory = home.expansions().getChildFile ("Factory");
    ASSERT_TRUE (vardextest::makeNamedPipe (factory.getChildFile ("Samples/Pipe.wav")));
    const auto table = factory.getChildFile ("Wavetables/Pipe.wt");
    ASSERT_TRUE (vardextest::makeNamedPipe (table.getChildFile ("1.wav")));
    ASSERT_TRUE (vardextest::makeEndlessDeviceLink (table.getChildFile ("2.wav")));
    ASSERT_TRUE (vardextest::makeNamedPipe (factory.getChildFile ("LFOs/Pipe.wav")));
    ASSERT_TRUE (vardextest::makeNamedPipe (factory.getChildFile ("Impulse Responses/Pipe.wav")));
    ASSERT_TRUE (vardextest::makeEndlessDeviceLink (factory.getChildFile ("Impulse Responses/Zero.wav")));

    xml->setAttribute ("exp", "Factory");
    xml->setAttribute ("sampLoc", "Factory\\Samples\\Pipe.wav");
    xml->setAttribute ("samNa", "Pipe");
    xml->setAttribute ("o1Tab", "Factory\\Wavetables\\Pipe.wt");
    xml->setAttribute ("l1Wa", "Factory\\LFOs\\Pipe.wav");
    xml->setAttribute ("efRavIRNa", "Pipe");
    xml->setAttribute ("efRa2vIRNa", "Zero");
    const auto stateFile = folder.getChildFile ("pipes.bin");
    juce::MemoryBlock hostile;
    juce::AudioProcessor::copyXmlToBinary (*xml, hostile);
    ASSERT_TRUE (stateFile.replaceWithData (hostile.getData(), hostile.getSize()));

    const auto out = folder.getChildFile ("pipes.wav");
    const auto run = render (home, out, { "--state-in", stateFile.getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << "124 means the restore hung: " << run.output;
    expectSounds (out, "state naming pipes and devices");

    // The host tool's own inputs: a named pipe is refused at once.
    const auto pipe = folder.getChildFile ("pipe.input");
    ASSERT_TRUE (vardextest::makeNamedPipe (pipe));
    for (auto* option : { "--preset", "--state-in", "--midi" })
    {
        const auto refused = render (home, folder.getChildFile ("refused.wav"), { option, pipe.getFullPathName() });
        EXPECT_EQ (refused.exitCode, 2) << option << ": " << refused.output;
        EXPECT_TRUE (refused.output.contains ("not a regular file")) << option << ": " << refused.output;
    }
}

TEST (HostileFilesRender, ADataLocationFileThatNeverEndsStillLetsThePluginStart)
{
    // No content folder at its default place, so the plug-in reads the data-location file
    // while the host creates it.
    struct Case { const char* name; std::function<bool (const juce::File&)> make; };
    const Case cases[] = {
        { "link to /dev/zero", [] (const juce::File& f) { return vardextest::makeEndlessDeviceLink (f); } },
        { "named pipe", [] (const juce::File& f) { return vardextest::makeNamedPipe (f); } },
        { "huge", [] (const juce::File& f) { return vardextest::makeSparseFile (f, (juce::int64) 1 << 34); } },
        { "nested", [] (const juce::File& f) { return f.replaceWithText ("<Data Location=\"/tmp\">" + juce::String::repeatedString ("<a>", 100000)); } },
    };
    for (const auto& c : cases)
    {
        const auto home = vardextest::makeTemporaryFolder ("location-home");
        const auto location = home.getChildFile (".config/CalvetVST/Vardex Data Location.txt");
        location.getParentDirectory().createDirectory();
        ASSERT_TRUE (c.make (location)) << c.name;
        const auto out = home.getChildFile ("chord.wav");
        const auto run = runTool (home, { VARDEX_RENDER_PATH, "--plugin", VARDEX_VST3_PATH, "--notes", "48,55,60",
                                          "--seconds", "1", "--out", out.getFullPathName() });
        ASSERT_EQ (run.exitCode, 0) << c.name << ": " << run.output;
        expectSounds (out, c.name);
    }
}

TEST (HostileFilesRender, TheEditorOpensOverSettingsFilesThatAreNoPlainSmallDocuments)
{
    Home home ("settings-home");
    ASSERT_TRUE (home.installed);
    const auto settings = home.content.getChildFile ("Settings.txt");
    const auto guiSize = home.content.getChildFile ("GUISize.txt");
    const auto skinSettings = home.expansions().getChildFile ("Factory/Skins/Light Skin/HD/Skin Settings.txt");

    struct Case { const char* name; std::function<bool()> make; };
    const Case cases[] = {
        { "nested Settings.txt", [&] { return settings.replaceWithText ("<Settings SkinName=\"Light Skin\">" + juce::String::repeatedString ("<a>", 100000)); } },
        { "Settings.txt a named pipe", [&] { return settings.deleteFile() && vardextest::makeNamedPipe (settings); } },
        { "GUISize.txt a link to /dev/zero", [&] { guiSize.deleteFile(); return vardextest::makeEndlessDeviceLink (guiSize); } },
        { "Skin Settings.txt a named pipe", [&] { skinSettings.deleteFile(); return vardextest::makeNamedPipe (skinSettings); } },
        { "Skin Settings.txt nested", [&] { skinSettings.deleteFile(); return skinSettings.replaceWithText (juce::String::repeatedString ("<SkinSettings>", 100000)); } },
    };
    for (const auto& c : cases)
    {
        ASSERT_TRUE (c.make()) << c.name;
        const auto png = home.folder.getChildFile ("editor.png");
        png.deleteFile();
        const auto run = runTool (home.folder, { VARDEX_SNAPSHOT_PATH, "--out", png.getFullPathName() });
        ASSERT_EQ (run.exitCode, 0) << c.name << ": " << run.output;
        EXPECT_TRUE (juce::ImageFileFormat::loadFrom (png).isValid()) << c.name;
    }
}

} // namespace HostileFilesRenderTests
