// Edits made on the effect-rack pages, saved with the state and heard through the built VST3.
#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include "core/VardexAudioProcessor.h"
#include "gui/effects/MultiFXComponent.h"
#include "gui/effects/ReverbComponent.h"
#include "support/FakeMenuRunner.h"
#include "support/AudioFixtures.h"
#include "support/GuiTestHelpers.h"
#include "support/TestEnvironment.h"

namespace EffectPanelsRenderTests
{

namespace
{
// Plays a saved state through the VST3 with fixed notes, length and rate, so two results can be
// compared sample by sample. The checks are EXPECT because ASSERT cannot be used in a function
// that returns a value; an unreadable file gives a buffer of zero samples, which callers catch by
// length or level.
juce::AudioBuffer<float> renderState (const juce::File& state, const juce::File& out)
{
    juce::String output;
    const int exitCode = vardextest::runProcess ({ VARDEX_RENDER_PATH, "--plugin", VARDEX_VST3_PATH, "--sample-rate", "48000",
                                                   "--seconds", "2", "--notes", "48,55", "--state-in", state.getFullPathName(),
                                                   "--out", out.getFullPathName() }, output);
    EXPECT_EQ (exitCode, 0) << output;
    std::unique_ptr<juce::AudioFormatReader> reader (vardextest::openWav (out));
    juce::AudioBuffer<float> buffer (2, reader != nullptr ? (int) reader->lengthInSamples : 0);
    if (reader != nullptr)
        reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true);
    return buffer;
}

// Writes the blob a host would store, replacing an existing file, and hands the file back so that
// the call can be nested in renderState().
juce::File saveState (VardexAudioProcessor& processor, const juce::File& file)
{
    juce::MemoryBlock blob;
    processor.getStateInformation (blob);
    file.replaceWithData (blob.getData(), blob.getSize());
    return file;
}

// Measures the left channel only, over samples from up to but not including to. An empty range
// gives 0 because the divisor is at least 1.
double rms (const juce::AudioBuffer<float>& b, int from, int to)
{
    double e = 0.0;
    for (int i = from; i < to; ++i)
        e += (double) b.getSample (0, i) * b.getSample (0, i);
    return std::sqrt (e / juce::jmax (1, to - from));
}

// Sets a parameter by its displayed text, converted to the value setValue() takes. On an unknown
// id the ASSERT leaves only this function: the failure is recorded, but the calling test goes on.
void setText (calvet::PluginState& state, const juce::String& id, const juce::String& text)
{
    auto* p = state.getParameter (id);
    ASSERT_NE (p, nullptr) << id;
    p->setValue (p->getValueForText (text));
}
} // namespace

// EQ and distortion do not commute: dragging "Distortion" above "EQ" on the page must
// change what the saved state sounds like, and render exactly like a state saved with
// that order directly.
TEST (EffectPanelsRender, DraggedOrderIsSavedAndHeard)
{
    ASSERT_TRUE (vardextest::installFactoryContent().getChildFile ("Settings.txt").existsAsFile());
    const auto folder = vardextest::makeTemporaryFolder ("rack-order-render");

    VardexAudioProcessor processor;
    auto& state = processor.getPluginState();
    // These settings make the order easy to hear. With the EQ first, the harmonics made by the
    // hard clip pass unfiltered; with the distortion first, the 400 Hz lowpass removes much of
    // them.
    setText (state, "efRaeqOff", "On");
    setText (state, "efRaeqB1Ty", "Lowpass");
    setText (state, "efRaeqB1F", "400");
    setText (state, "efRamDisOff", "On");
    setText (state, "efRadisTy", "Hard Clip");
    state.getParameter ("efRadisAmt")->setValue (1.0f);
    // Rendered before the page is attached, so this is the sound of the default order.
    const auto before = renderState (saveState (processor, folder.getChildFile ("before.state")), folder.getChildFile ("before.wav"));

    MultiFXComponent page;
    page.attach (&state, "efRa");
    page.setBounds (0, 0, 1400, 800);
    auto& button = page.getTab (8)->getTabButton();
    const auto start = page.getLocalPoint (&button, button.getLocalBounds().getCentre());
    const int rowHeight = page.getTab (0)->getHeight();
    // Turns a height on the page into an event in the button's own coordinates. The conversion is
    // done anew for each event, so the pointer follows the intended path on the page even if the
    // button moves during the drag.
    auto at = [&] (int pageY, bool dragged)
    {
        const auto local = button.getLocalPoint (&page, juce::Point<int> (start.x, pageY));
        return vardextest::mouseAt (button, (float) local.x, (float) local.y, juce::ModifierKeys::leftButtonModifier, dragged,
                                    &button, juce::Point<float> ((float) start.x, (float) start.y));
    };
    page.mouseDown (at (start.y, false));
    // Moves up one and a half rows in quarter-row steps. With rows of 40 pixels that is seven
    // drags, from 0 to 60 pixels up. The release below uses the exact end point, which integer
    // division may keep the last step from reaching.
    for (int y = start.y; y >= start.y - rowHeight - rowHeight / 2; y -= rowHeight / 4)
        page.mouseDrag (at (y, true));
    page.mouseUp (at (start.y - rowHeight - rowHeight / 2, true));
    // One and a half rows carry entry 8 past one neighbour but not two, so only the last two
    // entries swap.
    ASSERT_EQ (state.getEffectRackOrder ("efRa")->toString(), "0,1,2,3,4,5,6,8,7");

    const auto dragged = renderState (saveState (processor, folder.getChildFile ("dragged.state")), folder.getChildFile ("dragged.wav"));
    // The subtraction below reads n samples from both buffers, so their lengths must agree first.
    ASSERT_EQ (dragged.getNumSamples(), before.getNumSamples());
    const int n = before.getNumSamples();
    // Without this, silent renders would pass the closeness check at the end of the test.
    ASSERT_GT (rms (before, 0, n), 1.0e-3);

    juce::AudioBuffer<float> difference (dragged);
    // Only channel 0 is subtracted, since rms() reads no other. What remains must exceed a tenth
    // of the original level, or -20 dB.
    difference.addFrom (0, 0, before, 0, 0, n, -1.0f);
    EXPECT_GT (rms (difference, 0, n), 0.1 * rms (before, 0, n)) << "the new order is not heard";

    // The state written by hand with that order renders the same.
    auto xml = state.createXml();
    // This file is built from the state's XML directly, without getStateInformation(), so it
    // checks the saved blob against a second route to the same order.
    const auto direct = folder.getChildFile ("direct.state");
    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (*xml, blob);
    direct.replaceWithData (blob.getData(), blob.getSize());
    const auto same = renderState (direct, folder.getChildFile ("direct.wav"));
    // Starts again from the dragged render, because the buffer still holds its difference from the
    // first one.
    difference.makeCopyOf (dragged);
    difference.addFrom (0, 0, same, 0, 0, n, -1.0f);
    EXPECT_LT (rms (difference, 0, n), 1.0e-4);
}

// A response dropped on the reverb panel is copied into the pack, stored with the state
// and played by the VST3: the same state renders differently once the copy is gone
// (the reverb then falls back to its built-in response).
TEST (EffectPanelsRender, DroppedImpulseResponseIsHeard)
{
    const auto content = vardextest::installFactoryContent();
    ASSERT_TRUE (content.getChildFile ("Settings.txt").existsAsFile());
    const auto folder = vardextest::makeTemporaryFolder ("ir-drop-render");

    const auto dropped = folder.getChildFile ("Late Echo.wav");
    {
        // The inner scope destroys the writer before the panel reads the file, which completes the
        // WAV header and closes the stream.
        juce::WavAudioFormat wav;
        auto stream = dropped.createOutputStream();
        ASSERT_NE (stream, nullptr);
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), 48000.0, 2, 24, {}, 0));
        ASSERT_NE (writer, nullptr);
        // A writer that was created owns the stream, so the unique_ptr must let go or it would be
        // deleted twice. On failure the stream stays with the caller, which is why the null check
        // comes first.
        stream.release();
        // Two short clicks a quarter second apart: nothing like a hall.
        juce::AudioBuffer<float> ir (2, 12100);
        // A new AudioBuffer holds undefined samples, so everything but the clicks has to be
        // zeroed.
        ir.clear();
        for (int ch = 0; ch < 2; ++ch)
        {
            ir.setSample (ch, 0, 0.5f);
            // Sample 12000 at 48 kHz is 0.25 s; the buffer's 12100 samples leave 100 after it.
            ir.setSample (ch, 12000, 0.9f);
        }
        writer->writeFromAudioSampleBuffer (ir, 0, ir.getNumSamples());
    }

    VardexAudioProcessor processor;
    auto& state = processor.getPluginState();
    // The selected pack decides where the dropped file goes: the copy is expected in the Factory
    // folder below.
    state.setStringParameter ("exp", "Factory");
    setText (state, "efRareOn", "On");
    setText (state, "efRaverbAlgo", "Convolution");
    // Full mix, so that the response dominates what is compared.
    state.getParameter ("efRaverbMix")->setValue (1.0f);

    ReverbComponent panel;
    panel.attach (&state, "efRa");
    panel.fileDropped (dropped.getFullPathName());
    const auto copy = state.getPresetFolder().getChildFile ("Factory/Impulse Responses/Late Echo.wav");
    ASSERT_TRUE (copy.existsAsFile());
    ASSERT_EQ (state.getStringParameter ("efRavIRNa"), "Late Echo");

    // Saved once and rendered twice: the two renders differ only in whether the copied file is on
    // disk.
    const auto stateFile = saveState (processor, folder.getChildFile ("wet.state"));
    const auto withDrop = renderState (stateFile, folder.getChildFile ("with-drop.wav"));
    // Besides forcing the fallback, this takes the copy out of the installed content again.
    ASSERT_TRUE (copy.deleteFile());
    const auto withoutDrop = renderState (stateFile, folder.getChildFile ("without-drop.wav"));

    const int n = withDrop.getNumSamples();
    ASSERT_EQ (withoutDrop.getNumSamples(), n);
    ASSERT_GT (rms (withDrop, 0, n), 1.0e-3) << "the render is silent";
    juce::AudioBuffer<float> difference (withDrop);
    difference.addFrom (0, 0, withoutDrop, 0, 0, n, -1.0f);
    EXPECT_GT (rms (difference, 0, n), 0.1 * rms (withoutDrop, 0, n)) << "the dropped response is not heard";
}

// Choosing another factory response and then "Cathedral" again, on the panel, gives a state
// that the VST3 plays exactly as it plays a new patch with the built-in response.
TEST (EffectPanelsRender, ChoosingCathedralAgainGivesTheDefaultSound)
{
    const auto content = vardextest::installFactoryContent();
    const auto factoryResponses = content.getChildFile ("Expansions/Factory/Impulse Responses");
    ASSERT_TRUE (factoryResponses.getChildFile ("Room.wav").existsAsFile());
    const auto folder = vardextest::makeTemporaryFolder ("ir-cathedral-render");

    VardexAudioProcessor processor;
    auto& state = processor.getPluginState();
    setText (state, "efRareOn", "On");
    setText (state, "efRaverbAlgo", "Convolution");
    state.getParameter ("efRaverbMix")->setValue (1.0f);
    // Saved before the panel exists, so this state carries no choice made through it.
    const auto newPatch = saveState (processor, folder.getChildFile ("new.state"));

    ReverbComponent panel;
    panel.attach (&state, "efRa");
    calvet::FakeMenuRunner menus;
    // While this object lives, menus opened by the panel go to the fake, which answers through its
    // choose callback instead of waiting for a click. It is declared after the fake and so is
    // destroyed before it.
    calvet::MenuRunner::ScopedOverride useFake (menus);
    // Picks a response by its menu text and saves the result. The EXPECT on the name catches an
    // entry that was not found or a choice that did not reach the state.
    auto choose = [&] (const juce::String& name, const juce::String& stateName)
    {
        menus.choose = [name] (const juce::PopupMenu& menu) { return calvet::MenuRunner::findItemId (menu, name); };
        panel.buttonClicked (&panel.getImpulseResponseButton());
        EXPECT_EQ (state.getStringParameter ("efRavIRNa"), name);
        return saveState (processor, folder.getChildFile (stateName));
    };
    // Room comes first, on the same processor, so that picking Cathedral is a real change and its
    // state includes anything the earlier choice left behind.
    const auto roomState = choose ("Room", "room.state");
    const auto cathedralState = choose ("Cathedral", "cathedral.state");

    // The default sound: the new patch with no factory responses at all, so the reverb
    // plays its built-in response.
    const auto aside = folder.getChildFile ("aside");
    // The folder is moved only after both choices are made, since the panel offers its responses,
    // and must be back before the Room render. No ASSERT stands between the moves, so a failed
    // render still gets the folder restored.
    ASSERT_TRUE (factoryResponses.moveFileTo (aside));
    const auto builtIn = renderState (newPatch, folder.getChildFile ("built-in.wav"));
    ASSERT_TRUE (aside.moveFileTo (factoryResponses));

    const auto room = renderState (roomState, folder.getChildFile ("room.wav"));
    const auto cathedral = renderState (cathedralState, folder.getChildFile ("cathedral.wav"));
    const int n = builtIn.getNumSamples();
    ASSERT_GT (n, 0);
    ASSERT_EQ (room.getNumSamples(), n);
    ASSERT_EQ (cathedral.getNumSamples(), n);
    ASSERT_GT (rms (builtIn, 0, n), 1.0e-3) << "the render is silent";

    juce::AudioBuffer<float> difference (room);
    difference.addFrom (0, 0, builtIn, 0, 0, n, -1.0f);
    // Shows that the chosen response affects the sound at all; otherwise the exact match below
    // would prove nothing.
    EXPECT_GT (rms (difference, 0, n), 0.1 * rms (builtIn, 0, n)) << "the room is not heard";

    // Compared exactly and on both channels, not by level. ASSERT stops at the first differing
    // sample instead of reporting thousands.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < n; ++i)
            ASSERT_EQ (cathedral.getSample (ch, i), builtIn.getSample (ch, i)) << "channel " << ch << ", sample " << i;
}

// A response chosen on the panel from a pack other than the selected one: the VST3 plays
// the saved state, and the state it saves again after that restore, sample for sample as it
// plays a state in which the same response was chosen with its own pack selected.
TEST (EffectPanelsRender, ResponseFromAnotherPackIsHeardAfterReload)
{
    const auto content = vardextest::installFactoryContent();
    const auto expansions = content.getChildFile ("Expansions");
    ASSERT_TRUE (expansions.getChildFile ("Factory/Impulse Responses/Room.wav").existsAsFile());
    const auto folder = vardextest::makeTemporaryFolder ("ir-other-pack-render");

    // A user pack for this test only: the other cases see the installed content alone.
    struct ScopedPack
    {
        // Runs on each way out of the test, including a failed ASSERT, so the pack does not stay
        // in the shared content. This folder is the struct's own member, not the test's temporary
        // folder.
        ~ScopedPack() { folder.deleteRecursively(); }
        juce::File folder;
    } userPack { expansions.getChildFile ("Other Pack") };
    {
        const auto file = userPack.folder.getChildFile ("Impulse Responses/Flutter.wav");
        // Creates the pack's folder and its response folder in one call; the output stream needs
        // them to exist.
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        juce::WavAudioFormat wav;
        auto stream = file.createOutputStream();
        ASSERT_NE (stream, nullptr);
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), 48000.0, 1, 24, {}, 0));
        ASSERT_NE (writer, nullptr);
        stream.release();
        // Three clicks a fifth of a second apart: like no space of the factory's.
        juce::AudioBuffer<float> ir (1, 19300);
        ir.clear();
        // Clicks of 0.9, 0.7 and 0.5 land on samples 0, 9600 and 19200, the last one inside the
        // 19300 allocated.
        for (int i = 0; i < 3; ++i)
            ir.setSample (0, i * 9600, 0.9f - 0.2f * (float) i);
        writer->writeFromAudioSampleBuffer (ir, 0, ir.getNumSamples());
    }

    // Gives each state a fresh processor, so no earlier choice of response or pack can carry over.
    // The pack is the only thing that varies.
    auto newProcessor = [] (const juce::String& pack)
    {
        auto processor = std::make_unique<VardexAudioProcessor>();
        auto& state = processor->getPluginState();
        state.setStringParameter ("exp", pack);
        setText (state, "efRareOn", "On");
        setText (state, "efRaverbAlgo", "Convolution");
        state.getParameter ("efRaverbMix")->setValue (1.0f);
        return processor;
    };
    // Selects pack, then picks response from the panel's menu, whichever pack it belongs to. The
    // processor is declared before the panel and so outlives it, as the panel is attached to its
    // state.
    auto chosenWith = [&] (const juce::String& pack, const juce::String& response, const juce::String& stateName)
    {
        auto processor = newProcessor (pack);
        auto& state = processor->getPluginState();
        ReverbComponent panel;
        panel.attach (&state, "efRa");
        calvet::FakeMenuRunner menus;
        calvet::MenuRunner::ScopedOverride useFake (menus);
        menus.choose = [response] (const juce::PopupMenu& menu) { return calvet::MenuRunner::findItemId (menu, response); };
        panel.buttonClicked (&panel.getImpulseResponseButton());
        EXPECT_EQ (state.getStringParameter ("efRavIRNa"), response) << "not chosen";
        return saveState (*processor, folder.getChildFile (stateName));
    };
    // Demands identical samples. A failed ASSERT leaves only this lambda, so the test goes on to
    // its next comparison.
    auto expectSame = [] (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, const juce::String& what)
    {
        ASSERT_EQ (a.getNumSamples(), b.getNumSamples()) << what;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < a.getNumSamples(); ++i)
                ASSERT_EQ (a.getSample (ch, i), b.getSample (ch, i)) << what << ": channel " << ch << ", sample " << i;
    };

    // What a restore that loses the choice falls back to: the built-in response.
    const auto builtIn = renderState (saveState (*newProcessor ("Factory"), folder.getChildFile ("built-in.state")),
                                      folder.getChildFile ("built-in.wav"));
    const int n = builtIn.getNumSamples();
    ASSERT_GT (n, 0);
    ASSERT_GT (rms (builtIn, 0, n), 1.0e-3) << "the render is silent";

    struct Case { const char* ownPack; const char* response; const char* selectedPack; };
    // Covers both directions: a factory response with the user pack selected, and a user response
    // with the factory pack selected.
    for (const auto& c : { Case { "Factory", "Room", "Other Pack" }, Case { "Other Pack", "Flutter", "Factory" } })
    {
        const auto what = juce::String (c.response) + " chosen with " + c.selectedPack + " selected";
        // Keeps the files of the two cases apart, such as room-own.wav and flutter-own.wav.
        const auto tag = juce::String (c.response).toLowerCase();
        const auto expected = renderState (chosenWith (c.ownPack, c.response, tag + "-own.state"), folder.getChildFile (tag + "-own.wav"));
        ASSERT_EQ (expected.getNumSamples(), n);
        juce::AudioBuffer<float> difference (expected);
        difference.addFrom (0, 0, builtIn, 0, 0, n, -1.0f);
        // If the reference itself had fallen back to the built-in response, a lost choice would
        // match it and go unnoticed.
        ASSERT_GT (rms (difference, 0, n), 0.1 * rms (builtIn, 0, n)) << what << ": the response is not heard";

        const auto chosen = chosenWith (c.selectedPack, c.response, tag + "-other.state");
        const auto saved = folder.getChildFile (tag + "-saved-again.state");
        juce::String output;
        // Called directly because renderState() has no --state-out. Rate, length and notes must
        // stay the same as there, or the exact comparisons fail. The one run gives both the sound
        // after the restore and the state the VST3 then saves.
        const int exitCode = vardextest::runProcess ({ VARDEX_RENDER_PATH, "--plugin", VARDEX_VST3_PATH, "--sample-rate", "48000",
                                                       "--seconds", "2", "--notes", "48,55", "--state-in", chosen.getFullPathName(),
                                                       "--out", folder.getChildFile (tag + "-other.wav").getFullPathName(),
                                                       "--state-out", saved.getFullPathName() }, output);
        ASSERT_EQ (exitCode, 0) << output;
        expectSame (vardextest::readWav (folder.getChildFile (tag + "-other.wav")), expected, what);
        // Renders the saved state in a new run, so a choice that sounded right once but was not
        // written back shows up here.
        expectSame (renderState (saved, folder.getChildFile (tag + "-saved-again.wav")), expected, what + ", saved again by the VST3");
    }
}

} // namespace EffectPanelsRenderTests
