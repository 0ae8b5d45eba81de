/*
 * Turns a command line into a PNG of the plug-in's interface. parseArguments fills an Options or
 * gives a reason for refusing, and run then works on one processor and one editor in a fixed
 * order: state, preset, editor, pages, notes, picture, files. A page either becomes a standalone
 * component or changes the open editor, which decides whether paintPage or paintEditor makes the
 * picture. Between steps run dispatches messages itself through pumpMessages, so that timers and
 * posted work get done; it must therefore be called on the message thread.
 */
#include "tools/vardex-snapshot/SnapshotTool.h"
#include "tools/vardex-snapshot/SnapshotPages.h"
#include "tools/vardex-snapshot/Gallery.h"
#include "core/FileInput.h"
#include "tools/common/OutputFile.h"
#include "core/InputLimits.h"
#include "core/VardexAudioProcessor.h"
#include "gui/frame/VardexAudioProcessorEditor.h"
#include <iostream>

namespace snapshot
{

namespace
{
// Splits at the first x, in either case, so "1000X600" gives 1000 and 600. Without an x the height
// is empty, and in "10x20x30" it is "20x30"; both are refused. The limit of six digits keeps
// getIntValue within an int. The outputs are left alone on failure.
bool parseSize (const juce::String& text, int& width, int& height)
{
    const auto w = text.upToFirstOccurrenceOf ("x", false, true);
    const auto h = text.fromFirstOccurrenceOf ("x", false, true);
    if (! w.containsOnly ("0123456789") || ! h.containsOnly ("0123456789")
        || w.isEmpty() || h.isEmpty() || w.length() > 6 || h.length() > 6)
        return false;
    width = w.getIntValue();
    height = h.getIntValue();
    return true;
}

// Appends to the notes already there, so a repeated --notes adds to the chord. On failure the
// notes read before the bad item stay in the array, and the caller has to give up. An empty item,
// as after the last comma of "60,64,", is refused.
bool parseNotes (const juce::String& text, juce::Array<int>& notes)
{
    auto items = juce::StringArray::fromTokens (text, ",", {});
    items.trim();
    if (items.isEmpty())
        return false;
    for (auto& item : items)
    {
        if (item.isEmpty() || ! item.containsOnly ("0123456789") || item.length() > 3)
            return false;
        const int note = item.getIntValue();
        if (note > 127)
            return false;
        notes.add (note);
    }
    return true;
}

// Errors go to stderr because stdout carries the page names and gallery cells that other programs
// may read.
void fail (const juce::String& message)
{
    std::cerr << "vardex-snapshot: " << message << std::endl;
}

void pumpMessages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

/** Plays the notes for the given time through the processor, as a host's audio
    callback would, letting the editor's timers run between blocks. The last quarter
    second is paced in real time, so meters and markers show the sound as it is. */
void playNotes (VardexAudioProcessor& processor, const juce::Array<int>& notes, double seconds)
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 512;
    processor.prepareToPlay (rate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    for (int note : notes)
        midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);

    // For one second this is ceil (93.75) = 94 blocks, of which the last 23 (0.25 s is 23.4
    // blocks, rounded down) are paced at about 10.67 ms a block. Blocks 0 to 70 run as fast as
    // they can.
    const auto totalBlocks = (juce::int64) std::ceil (seconds * rate / blockSize);
    const auto pacedBlocks = juce::jmin (totalBlocks, (juce::int64) (0.25 * rate / blockSize));
    const double blockMs = 1000.0 * blockSize / rate;
    double nextBlockTime = 0.0;
    for (juce::int64 block = 0; block < totalBlocks; ++block)
    {
        // The buffer still holds the previous block's output, which the processor would otherwise
        // get as its input.
        buffer.clear();
        processor.processBlock (buffer, midi);
        // Without this the note-ons would be sent again with the next block. No note-off follows,
        // so the notes are still held when the picture is taken.
        midi.clear();

        if (block >= totalBlocks - pacedBlocks)
        {
            if (nextBlockTime == 0.0)
                nextBlockTime = juce::Time::getMillisecondCounterHiRes();
            // The due time advances by a fixed step instead of restarting from now, so a block
            // that ran late shortens the waits after it and the average pace holds.
            nextBlockTime += blockMs;
            const auto wait = (int) (nextBlockTime - juce::Time::getMillisecondCounterHiRes());
            // A late block gives a negative wait, which the dispatch loop would take as no time
            // limit at all; zero handles what is pending and returns.
            pumpMessages (juce::jmax (0, wait));
        }
        else if (block % 8 == 0)
        {
            pumpMessages (0);
        }
    }
}

juce::Image paintEditor (VardexAudioProcessorEditor& editor)
{
    return editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
}

/** A standalone page at the size a user sees it in a window of the editor's size,
    centred on the editor's background. */
juce::Image paintPage (juce::Component& page, VardexAudioProcessorEditor& editor)
{
    // A page that set its own size keeps it; one without a size fills the editor's design area.
    if (page.getWidth() <= 0 || page.getHeight() <= 0)
        page.setSize (editor.getDesignWidth(), editor.getDesignHeight());

    juce::Image image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
    juce::Graphics g (image);
    g.fillAll (juce::Colour (0xffd9dadd));
    const auto scale = (float) editor.getScale();
    // The page is measured in design units and the image in pixels, hence the scaling before
    // centring. At scale 0.5, a 920 x 460 page in a 1000 x 600 editor covers 460 x 230 pixels and
    // starts at (270, 185). A page larger than the image starts at 0, so its top left corner stays
    // visible.
    const auto x = (editor.getWidth() - page.getWidth() * scale) * 0.5f;
    const auto y = (editor.getHeight() - page.getHeight() * scale) * 0.5f;
    g.addTransform (juce::AffineTransform::scale (scale).translated (juce::jmax (0.0f, x), juce::jmax (0.0f, y)));
    page.paintEntireComponent (g, false);
    return image;
}

bool writePng (const juce::Image& image, const juce::File& file, juce::String& error)
{
    // The PNG goes to the temporary file that writeOutputFile hands over, not straight to the
    // target. The encoder's result is returned through both callbacks, so a failed encode reaches
    // the outer helper.
    return vardextools::writeOutputFile (file, [&image] (const juce::File& temporary)
    {
        return vardextools::writeThroughStream (temporary, [&image] (juce::OutputStream& out)
        {
            juce::PNGImageFormat png;
            return png.writeImageToStream (image, out);
        });
    }, error);
}
} // namespace

// Options are written as they are read, so after a failure they may be half filled. A repeated
// --page adds to the list, while a repeated --out or --size replaces the earlier value.
bool parseArguments (const juce::StringArray& args, Options& o, juce::String& error)
{
    bool sawSeconds = false;
    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        const bool takesValue = arg == "--out" || arg == "--size" || arg == "--page" || arg == "--state-in"
                             || arg == "--preset" || arg == "--notes" || arg == "--seconds" || arg == "--state-out";
        if (takesValue && i + 1 >= args.size())
        {
            error = arg + " needs a value";
            return false;
        }
        // Stepping i here keeps the value from being read as the next argument.
        const auto value = takesValue ? args[++i] : juce::String();

        if (arg == "--out")
            o.out = juce::File::getCurrentWorkingDirectory().getChildFile (value);
        else if (arg == "--state-out")
            o.stateOut = juce::File::getCurrentWorkingDirectory().getChildFile (value);
        else if (arg == "--size")
        {
            if (! parseSize (value, o.width, o.height))
            {
                error = "--size takes WIDTHxHEIGHT, e.g. 1000x600: " + value;
                return false;
            }
            // The editor would adjust a size it cannot take, and the picture would then differ
            // from the one asked for; a size that fitting changes is refused instead.
            const auto fitted = calvet::QuixAudioProcessorEditor::fitStoredSize (o.width, o.height);
            if (fitted.x != o.width || fitted.y != o.height)
            {
                error = "the editor cannot be " + value + ": it is 5:3 from 666x400 to 2000x1200";
                return false;
            }
        }
        else if (arg == "--page")
            o.pages.add (value);
        else if (arg == "--list-pages")
            o.listPages = true;
        else if (arg == "--state-in" || arg == "--preset")
        {
            const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (value);
            if (! file.existsAsFile())
            {
                error = "no such file: " + value;
                return false;
            }
            (arg == "--preset" ? o.preset : o.stateIn) = file;
        }
        else if (arg == "--notes")
        {
            if (! parseNotes (value, o.notes))
            {
                error = "--notes takes MIDI note numbers 0..127 separated by commas: " + value;
                return false;
            }
        }
        else if (arg == "--seconds")
        {
            o.seconds = value.getDoubleValue();
            // The character check rules out signs and exponents such as "1e1", and a lone "."
            // reads as 0 and fails the range check.
            if (! value.containsOnly ("0123456789.") || value.isEmpty() || ! (o.seconds > 0.0 && o.seconds <= 60.0))
            {
                error = "--seconds takes a time above 0 and at most 60: " + value;
                return false;
            }
            sawSeconds = true;
        }
        else if (arg == "--gallery")
            o.gallery = true;
        else
        {
            error = "unknown argument: " + arg;
            return false;
        }
    }

    // Seconds default to 0, which makes run skip playing, so notes given without a time get one
    // second.
    if (! o.notes.isEmpty() && ! sawSeconds)
        o.seconds = 1.0;
    if (! o.listPages && o.out == juce::File())
    {
        error = "--out FILE.png is needed";
        return false;
    }
    if (o.gallery && ! o.pages.isEmpty())
    {
        error = "--gallery shows the widget kit, not pages: leave out --page";
        return false;
    }
    return true;
}

int run (const Options& o)
{
    VardexAudioProcessor processor;
    auto& state = processor.getPluginState();

    // The state goes in before the preset, so with both given the preset is loaded over it. Both
    // precede the editor, which then opens on the finished patch.
    if (o.stateIn != juce::File())
    {
        juce::MemoryBlock blob;
        if (! calvet::readFileBytes (o.stateIn, calvet::inputlimits::maxDocumentFileBytes, blob) || blob.getSize() == 0)
        {
            fail ("cannot read the state " + o.stateIn.getFullPathName());
            return 2;
        }
        processor.setStateInformation (blob.getData(), (int) blob.getSize());
    }
    if (o.preset != juce::File() && ! state.loadPresetFile (o.preset))
    {
        fail ("cannot load the preset " + o.preset.getFullPathName());
        return 2;
    }

    std::unique_ptr<juce::AudioProcessorEditor> created (processor.createEditorIfNeeded());
    auto* editor = dynamic_cast<VardexAudioProcessorEditor*> (created.get());
    if (editor == nullptr)
    {
        fail ("the processor made no editor");
        return 1;
    }
    // The requested size, applied as the resize corner would, but never stored in
    // the project or in "GUISize.txt".
    editor->applyBoundsToComponent (*editor, { 0, 0, o.width, o.height });
    pumpMessages (50);

    // Listing comes after the editor is built because the tab pages are found by walking its
    // components.
    if (o.listPages)
    {
        auto pages = registeredPageNames();
        pages.addArray (findTabPages (*editor));
        for (auto& page : pages)
            std::cout << page << "\n";
        std::cout.flush();
        return 0;
    }

    // The standalone page is declared after the editor and the processor, so on an early return it
    // is destroyed first, while what it refers to still exists.
    PageContext context { processor, state, *editor };
    std::unique_ptr<juce::Component> standalone;
    if (o.gallery)
    {
        standalone = makeGallery (context);
        if (standalone == nullptr)
        {
            fail ("this build has no widget gallery");
            return 1;
        }
    }

    // Pages open in the order given, so a later one can be a tab inside an earlier one.
    for (auto& page : o.pages)
    {
        // Registered names come first because some, such as those of the effect racks, contain a
        // colon and would otherwise be taken for tab paths. A factory that returns nullptr leaves
        // the current standalone page, if there is one, in place.
        if (auto* factory = findRegisteredPage (page))
        {
            if (auto built = (*factory) (context))
            {
                // Inside the window every page inherits the editor's look-and-feel (the
                // skin's colours live there); a page built on its own gets it here.
                if (&built->getLookAndFeel() == &juce::LookAndFeel::getDefaultLookAndFeel())
                    built->setLookAndFeel (&editor->getLookAndFeel());
                standalone = std::move (built);
            }
            pumpMessages (20);
            continue;
        }
        // A tab inside a standalone page, else inside the window (a page taken from the
        // window shows what the window then shows).
        const bool opened = (standalone != nullptr && openTabPage (*standalone, page)) || openTabPage (*editor, page);
        if (! opened)
        {
            fail ("no such page: " + page + " (--list-pages lists them)");
            return 2;
        }
    }

    // Playing comes after the pages are open, so that what they display can follow the sound.
    if (o.seconds > 0.0)
        playNotes (processor, o.notes, o.seconds);
    // Asynchronous refreshes and a few timer ticks (40..100 ms) before the picture.
    pumpMessages (150);

    const auto image = standalone != nullptr ? paintPage (*standalone, *editor) : paintEditor (*editor);
    const auto cellBounds = o.gallery && standalone != nullptr ? galleryCellBounds (*standalone)
                                                               : juce::Array<juce::Rectangle<int>>();
    // The page may use the editor's look-and-feel or its components, so it goes before the editor
    // does. The cell bounds were copied out of it just above.
    standalone.reset();
    // Kept in a variable because --state-out destroys the editor before the gallery cells are
    // printed.
    const auto scale = (float) editor->getScale();
    juce::String writeError;
    if (! writePng (image, o.out, writeError))
    {
        fail (writeError);
        return 1;
    }

    if (o.stateOut != juce::File())
    {
        // The patch as the editor leaves it: closed, with whatever it posted handled.
        created.reset();
        pumpMessages (50);
        juce::MemoryBlock blob;
        processor.getStateInformation (blob);
        if (! vardextools::writeOutputBytes (o.stateOut, blob, writeError))
        {
            fail (writeError);
            return 1;
        }
    }
    if (o.gallery)
    {
        // Where each cell landed in the picture, so tests and people can find them.
        for (auto& cell : cellBounds)
            std::cout << "cell " << cell.toFloat().transformedBy (juce::AffineTransform::scale (scale))
                                         .getSmallestIntegerContainer().toString() << "\n";
        std::cout.flush();
    }
    return 0;
}

} // namespace snapshot
