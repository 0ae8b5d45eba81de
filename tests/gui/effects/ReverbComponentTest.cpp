#include "gui/effects/ReverbComponent.h"
#include "core/VardexAudioProcessor.h"
#include "effects/reverb/ConvolutionReverb.h"
#include "effects/reverb/MultiReverb.h"
#include "support/FakeMenuRunner.h"
#include "support/TestEnvironment.h"
#include <gtest/gtest.h>

namespace ReverbComponentTests
{

namespace
{
void pumpMessages (int ms = 5)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

/** A short response: one impulse after delaySamples. */
juce::File writeImpulseResponse (const juce::File& file, int delaySamples)
{
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::OutputStream> stream (file.createOutputStream().release());
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), 48000.0, 1, 24, {}, 0));
    if (writer == nullptr)
        return {};
    stream.release();
    juce::AudioBuffer<float> buffer (1, delaySamples + 64);
    buffer.clear();
    buffer.setSample (0, delaySamples, 0.9f);
    writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
    return file;
}

struct Loaded
{
    juce::String rack;
    juce::File file;
};
} // namespace

TEST (ReverbComponent, ConvolutionSwapsTheAlgorithmKnobsForTheResponseButton)
{
    VardexAudioProcessor processor;
    auto& state = processor.getPluginState();
    ReverbComponent panel;
    panel.attach (&state, "efRa");

    struct Case { int itemId; bool convolution; };
    for (const auto& c : { Case { 3, true }, Case { 1, false }, Case { 3, true }, Case { 2, false } })
    {
        panel.getAlgorithmBox().setSelectedId (c.itemId, juce::sendNotificationSync);
        EXPECT_EQ (panel.getImpulseResponseButton().isVisible(), c.convolution) << c.itemId;
        EXPECT_EQ (panel.getLabel ("Impulse Response")->isVisible(), c.convolution);
        for (auto* suffix : { "verbSize", "verbDamp", "verbMod" })
            EXPECT_EQ (panel.getKnob (suffix)->isVisible(), ! c.convolution) << suffix;
        for (auto* text : { "Size", "Damping", "Modulation" })
            EXPECT_EQ (panel.getLabel (text)->isVisible(), ! c.convolution) << text;
        for (auto* suffix : { "verbPreDelay", "verbMix", "verbHighcut", "verbWidth" })
            EXPECT_TRUE (panel.getKnob (suffix)->isVisible()) << suffix;
    }
}

// A restored patch names its response on the button even while its algorithm hides the
// button, as a panel built on the patch does: switching to convolution then shows that name.
TEST (ReverbComponent, ARestoreNamesItsResponseWhicheverAlgorithmItUses)
{
    VardexAudioProcessor processor;
    auto& state = processor.getPluginState();
    ReverbComponent panel;
    panel.attach (&state, "efRa");
    panel.getAlgorithmBox().setSelectedId (3, juce::sendNotificationSync);

    VardexAudioProcessor saved;
    saved.getPluginState().getParameter ("efRaverbAlgo")->setValueNotifyingHost (0.0f);
    saved.getPluginState().setStringParameter ("efRavIRNa", "Plate Two");
    juce::MemoryBlock blob;
    saved.getStateInformation (blob);
    ASSERT_NE (panel.getImpulseResponseButton().getButtonText(), "Plate Two");

    processor.setStateInformation (blob.getData(), (int) blob.getSize());
    pumpMessages (50);
    EXPECT_FALSE (panel.getImpulseResponseButton().isVisible());
    EXPECT_EQ (panel.getImpulseResponseButton().getButtonText(), "Plate Two");
    panel.getAlgorithmBox().setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ (panel.getImpulseResponseButton().getButtonText(), "Plate Two");
}

// The menu lists every pack's responses from the content tree, in natural order, and
// loads exactly the file an item names.
TEST (ReverbComponent, ResponseMenuComesFromTheContentTree)
{
    VardexAudioProcessor processor;
    auto& state = processor.getPluginState();
    const auto expansions = vardextest::makeTemporaryFolder ("reverb-menu").getChildFile ("Expansions");
    for (auto* path : { "Pack 10/Impulse Responses/IR 2.wav", "Pack 10/Impulse Responses/Hall.wav",
                        "Pack 2/Impulse Responses/IR 10.wav", "Pack 2/Impulse Responses/IR 2.wav",
                        "FAVORITES/Impulse Responses/Secret.wav", "Empty/Presets/x.calvet" })
    {
        expansions.getChildFile (path).getParentDirectory().createDirectory();
        expansions.getChildFile (path).replaceWithText ("RIFF");
    }
    state.setPresetLocation (expansions, "calvet");

    ReverbComponent panel;
    juce::Array<Loaded> loads;
    // Stores the choice as the processor's load does: the menu ticks the response the state names.
    panel.loadImpulseResponse = [&] (const juce::String& rack, const juce::File& f)
    {
        loads.add ({ rack, f });
        state.setStringParameter (rack + "vIRNa", f.getFileNameWithoutExtension());
    };
    panel.attach (&state, "efRa2");
    state.setStringParameter ("efRa2vIRNa", "IR 2");
    panel.getImpulseResponseButton().setButtonText ("Hall"); // lagging behind the state: no data

    calvet::FakeMenuRunner menus;
    calvet::MenuRunner::ScopedOverride useFake (menus);
    menus.nextChoice = 3;
    panel.buttonClicked (&panel.getImpulseResponseButton());

    juce::StringArray shown;
    for (const auto& item : menus.lastItems())
        shown.add (juce::String (item.depth) + " " + item.text + " " + juce::String (item.itemId) + (item.isTicked ? " ticked" : ""));
    EXPECT_EQ (shown, (juce::StringArray { "0 Pack 2 0 ticked", "1 IR 2 1 ticked", "1 IR 10 2", "0 Pack 10 0 ticked", "1 Hall 3", "1 IR 2 4 ticked" }));
    // The later of the two ticked responses is brought into view, at the button.
    EXPECT_EQ (menus.shownOptions.back().getItemThatMustBeVisible(), 4);
    EXPECT_EQ (menus.shownOptions.back().getTargetComponent(), &panel.getImpulseResponseButton());

    ASSERT_EQ (loads.size(), 1);
    EXPECT_EQ (loads[0].rack, "efRa2");
    EXPECT_EQ (loads[0].file, expansions.getChildFile ("Pack 10/Impulse Responses/Hall.wav"));
    EXPECT_EQ (panel.getImpulseResponseButton().getButtonText(), "Hall");

    // A file added while the editor is open is offered the next time, and dismissing changes nothing.
    expansions.getChildFile ("Pack 2/Impulse Responses/IR 3.wav").replaceWithText ("RIFF");
    menus.nextChoice = 2;
    panel.buttonClicked (&panel.getImpulseResponseButton());
    EXPECT_EQ (loads.getLast().file.getFileName(), "IR 3.wav");
    EXPECT_EQ (menus.shownOptions.back().getItemThatMustBeVisible(), 4); // "Hall", now after "IR 3"
    state.setStringParameter ("efRa2vIRNa", "Gone");
    menus.nextChoice = 0;
    panel.buttonClicked (&panel.getImpulseResponseButton());
    EXPECT_EQ (loads.size(), 2);
    EXPECT_EQ (menus.shownOptions.back().getItemThatMustBeVisible(), 1); // nothing ticked: the first item
}

// A dropped ".wav" is copied into the current pack's "Impulse Responses" folder and
// the copy loaded; "exp" comes from the saved state, so it only ever names a folder directly
// inside the sound-pack folder, else the factory pack.
TEST (ReverbComponent, DroppedResponseIsCopiedIntoTheCheckedPackAndLoaded)
{
    VardexAudioProcessor processor;
    auto& state = processor.getPluginState();
    const auto root = vardextest::makeTemporaryFolder ("reverb-drop");
    const auto expansions = root.getChildFile ("Content/Expansions");
    expansions.getChildFile ("Factory").createDirectory();
    expansions.getChildFile ("My Pack").createDirectory();
    state.setPresetLocation (expansions, "calvet");

    const auto dropped = writeImpulseResponse (root.getChildFile ("Downloads/Small Room.wav"), 100);
    ASSERT_TRUE (dropped.existsAsFile());

    ReverbComponent panel;
    panel.attach (&state, "efRa");
    auto& button = panel.getImpulseResponseButton();

    struct Case { const char* exp; const char* pack; };
    const Case cases[] = {
        { "My Pack", "My Pack" },
        { "../../Downloads", "Factory" },
        { "/tmp", "Factory" },
        { "My Pack/../..", "Factory" },
        { "Missing Pack", "Factory" },
    };
    for (const auto& c : cases)
    {
        expansions.getChildFile (juce::String (c.pack) + "/Impulse Responses").deleteRecursively();
        state.setStringParameter ("exp", c.exp);
        state.setStringParameter ("efRavIRNa", "Cathedral");

        panel.fileDropped (dropped.getFullPathName());
        EXPECT_TRUE (expansions.getChildFile (juce::String (c.pack) + "/Impulse Responses/Small Room.wav").existsAsFile()) << c.exp;
        EXPECT_EQ (state.getStringParameter ("efRavIRNa"), "Small Room") << c.exp << ": the dropped response was not loaded";
        // The copy is what was loaded, so the state finds it again whichever pack is selected then.
        EXPECT_EQ (state.getStringParameter ("efRavIRLo"), juce::String (c.pack) + "\\Impulse Responses\\Small Room.wav") << c.exp;
        EXPECT_EQ (button.getButtonText(), "Small Room");
    }
    EXPECT_FALSE (root.getChildFile ("Downloads/Impulse Responses").exists());
    EXPECT_TRUE (panel.getImpulseResponses().contains (expansions.getChildFile ("Factory/Impulse Responses/Small Room.wav")));

    // Only a lower-case ".wav" first file is taken, and only while the button is shown.
    panel.getAlgorithmBox().setSelectedId (3, juce::sendNotificationSync);
    struct Drop { juce::StringArray files; bool taken; };
    const Drop drops[] = {
        { { "/x/Room.wav", "/x/Other.aiff" }, true }, { { "/x/Room.WAV" }, false }, { { "/x/Room.aiff", "/x/Room.wav" }, false }, { {}, false },
    };
    for (const auto& d : drops)
        EXPECT_EQ (button.isInterestedInFileDrag (d.files), d.taken) << d.files.joinIntoString (",");
    panel.getAlgorithmBox().setSelectedId (1, juce::sendNotificationSync);
    EXPECT_FALSE (button.isInterestedInFileDrag ({ "/x/Room.wav" }));
    juce::ignoreUnused (pumpMessages);
}

// With the factory content installed the menu offers the Factory pack's responses, the
// default one ticked; after another choice, "Cathedral" gives back exactly the response a
// new patch plays (the built-in one).
TEST (ReverbComponent, FactoryResponsesAreOfferedAndCathedralGivesBackTheDefault)
{
    const auto content = vardextest::installFactoryContent();
    ASSERT_TRUE (content.getChildFile ("Expansions/Factory/Impulse Responses/Cathedral.wav").existsAsFile());

    VardexAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    auto& state = processor.getPluginState();
    ASSERT_EQ (state.getPresetFolder(), content.getChildFile ("Expansions"));

    auto* convolution = dynamic_cast<calvet::ConvolutionReverb*> (
        processor.getEffectRack (0).reverb->getAlgorithm (calvet::MultiReverb::convolution));
    ASSERT_NE (convolution, nullptr);
    calvet::ConvolutionReverb builtIn;
    builtIn.prepare (48000.0, 512, 2);
    auto playsTheBuiltInResponse = [&]
    {
        const auto& a = convolution->getPreparedImpulseResponse();
        const auto& b = builtIn.getPreparedImpulseResponse();
        return a.getNumSamples() == b.getNumSamples() && b.getNumSamples() > 0
            && std::memcmp (a.getReadPointer (0), b.getReadPointer (0), sizeof (float) * (size_t) a.getNumSamples()) == 0;
    };
    EXPECT_TRUE (playsTheBuiltInResponse()) << "a new patch";

    ReverbComponent panel;
    panel.attach (&state, "efRa");
    calvet::FakeMenuRunner menus;
    calvet::MenuRunner::ScopedOverride useFake (menus);
    auto choose = [&] (const juce::String& name)
    {
        menus.choose = [name] (const juce::PopupMenu& menu) { return calvet::MenuRunner::findItemId (menu, name); };
        panel.buttonClicked (&panel.getImpulseResponseButton());
        juce::StringArray shown;
        for (const auto& item : menus.lastItems())
            shown.add (juce::String (item.depth) + " " + item.text + (item.isTicked ? " ticked" : ""));
        return shown;
    };

    EXPECT_EQ (choose ("Room"), (juce::StringArray { "0 Factory ticked", "1 Cathedral ticked", "1 Hall", "1 Plate", "1 Room" }));
    EXPECT_EQ (state.getStringParameter ("efRavIRNa"), "Room");
    EXPECT_FALSE (playsTheBuiltInResponse());

    EXPECT_EQ (choose ("Cathedral"), (juce::StringArray { "0 Factory ticked", "1 Cathedral", "1 Hall", "1 Plate", "1 Room ticked" }));
    EXPECT_EQ (state.getStringParameter ("efRavIRNa"), "Cathedral");
    EXPECT_EQ (panel.getImpulseResponseButton().getButtonText(), "Cathedral");
    EXPECT_TRUE (playsTheBuiltInResponse());
}

} // namespace ReverbComponentTests
