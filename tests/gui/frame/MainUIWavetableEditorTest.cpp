// The main screen opens the wavetable editor over itself for the oscillator whose display asked,
// keeps one editor at most, and starts it from the frames the oscillator plays unless they were
// edited.
#include <gtest/gtest.h>
#include "gui/frame/MainUI.h"
#include "core/MultiFloatArrayParameter.h"
#include "core/VardexAudioProcessor.h"
#include "engine/wavetable/MultiBandlimitedWavetable.h"

namespace
{
int editorsIn (juce::Component& parent)
{
    int count = 0;
    for (auto* child : parent.getChildren())
        if (dynamic_cast<WavetableEditor*> (child) != nullptr)
            ++count;
    return count;
}

void useFrames (calvet::Wavetable& wave, int frames)
{
    calvet::MultiFloatArrayParameter source ("o1Ew");
    for (int f = 0; f < frames; ++f)
    {
        auto* frame = source.addFrame();
        for (int k = 0; k < frame->length; ++k)
            frame->values[k] = (float) (f + 1) * 0.1f * (k < 1024 ? 1.0f : -1.0f);
    }
    wave.setFromWaves (source, false);
}
} // namespace

TEST (MainUIWavetableEditor, EditRequestsOpenOneEditorForTheAskingOscillator)
{
    VardexAudioProcessor processor;
    auto& state = processor.getPluginState();
    auto* waveA = state.getWavetable ("o1Tab");
    auto* arraysA = state.getMultiFloatArrayParameter ("o1Ew");
    useFrames (*waveA, 5);
    MainUI ui (&state);
    ui.setBounds (0, 0, 2000, 1200);
    ui.oscAPositionKnob.setValue (0.5, juce::sendNotificationSync);

    ui.editRequested (&ui.oscAWaveDisplay);
    ASSERT_NE (ui.wavetableEditor, nullptr);
    auto* first = ui.wavetableEditor.get();
    EXPECT_EQ (first->getParentComponent(), &ui);
    EXPECT_TRUE (first->isVisible());
    EXPECT_EQ (first->getBounds(), ui.getLocalBounds());
    EXPECT_EQ (first->title.getText(), "OSC A");
    EXPECT_EQ (first->getPositionKnob(), &ui.oscAPositionKnob);
    EXPECT_EQ (arraysA->getNumFrames(), 5) << "a table never edited is copied into the arrays";
    EXPECT_EQ (first->getStrip().getSelectedIndex(), 2) << "(5 - 1) x 0.5";

    // Asked again: the editor is replaced, never kept twice.
    ui.editRequested (&ui.oscAWaveDisplay);
    EXPECT_NE (ui.wavetableEditor.get(), nullptr);
    EXPECT_EQ (editorsIn (ui), 1);

    ui.editRequested (&ui.oscBWaveDisplay);
    EXPECT_EQ (ui.wavetableEditor->title.getText(), "OSC B");
    EXPECT_EQ (ui.wavetableEditor->getPositionKnob(), &ui.oscBPositionKnob);
    EXPECT_EQ (editorsIn (ui), 1);

    // A display of another wave leaves the editor alone.
    auto* current = ui.wavetableEditor.get();
    WaveDisplaySelector lfoDisplay;
    lfoDisplay.setWavetable (state.getWavetable ("l1Wa"));
    ui.editRequested (&lfoDisplay);
    ui.editRequested (nullptr);
    EXPECT_EQ (ui.wavetableEditor.get(), current);

    // Closing hides it; the next request shows a new one.
    current->buttonClicked (&current->closeButton);
    EXPECT_FALSE (current->isVisible());
    ui.editRequested (&ui.oscAWaveDisplay);
    EXPECT_TRUE (ui.wavetableEditor->isVisible());
}

TEST (MainUIWavetableEditor, EditedFramesAreKeptUnlessTheCountsDiffer)
{
    VardexAudioProcessor processor;
    auto& state = processor.getPluginState();
    auto* wave = state.getWavetable ("o1Tab");
    auto* arrays = state.getMultiFloatArrayParameter ("o1Ew");
    useFrames (*wave, 3);
    MainUI ui (&state);
    ui.setBounds (0, 0, 2000, 1200);

    struct Case { const char* edited; int arrayFrames; bool keepsDrawing; };
    const Case cases[] = {
        { "1", 3, true },   // drawn, same count: the drawing stays
        { "0", 3, false },  // never edited: the table's frames
        { "1", 2, false },  // counts differ: the table's frames
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.edited + juce::String (" ") + juce::String (c.arrayFrames));
        arrays->setFromWavetable (*wave);
        while (arrays->getNumFrames() > c.arrayFrames)
            arrays->removeFrame (arrays->getNumFrames() - 1);
        arrays->getFrame (0)->values[10] = 0.77f;
        state.setStringParameter ("o1Ed", c.edited);
        wave->setEdited (false);

        ui.editRequested (&ui.oscAWaveDisplay);
        EXPECT_EQ (arrays->getNumFrames(), 3);
        EXPECT_EQ (arrays->getFrame (0)->values[10] == 0.77f, c.keepsDrawing);
    }
}

TEST (MainUIWavetableEditor, LoadsThatRebuildTheFramesCloseTheEditorFirst)
{
    VardexAudioProcessor processor;
    auto& state = processor.getPluginState();
    useFrames (*state.getWavetable ("o1Tab"), 4);
    MainUI ui (&state);
    ui.setBounds (0, 0, 2000, 1200);

    const auto preset = juce::File::createTempFile (".xml");
    ASSERT_TRUE (state.createXml()->writeTo (preset));

    ui.editRequested (&ui.oscAWaveDisplay);
    ASSERT_NE (ui.wavetableEditor, nullptr);
    EXPECT_TRUE (state.loadPresetFile (preset));
    EXPECT_EQ (ui.wavetableEditor, nullptr) << "it would paint arrays the load deleted";

    ui.editRequested (&ui.oscAWaveDisplay);
    ASSERT_NE (ui.wavetableEditor, nullptr);
    ui.waveSelected (&ui.oscAWaveDisplay);
    EXPECT_EQ (ui.wavetableEditor, nullptr);
    preset.deleteFile();
}

// The pointer hovers the display, its "Edit" opens the editor over everything, "X" closes
// it far from the display: the display's dark hover overlay and buttons go with it, rather
// than staying until the pointer next passes over.
TEST (MainUIWavetableEditor, ClosingTheEditorClearsTheDisplaysHover)
{
    VardexAudioProcessor processor;
    MainUI ui (&processor.getPluginState());
    ui.setBounds (0, 0, 2000, 1200);
    for (auto* display : { &ui.oscAWaveDisplay, &ui.oscBWaveDisplay })
    {
        const auto centre = display->getLocalBounds().getCentre().toFloat();
        display->mouseEnter (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), centre,
                                               juce::ModifierKeys(), 1.0f, 0, 0, 0, 0, display, display,
                                               juce::Time::getCurrentTime(), centre, juce::Time::getCurrentTime(), 0, false));
        ASSERT_TRUE (display->isMouseOverSelector());
        ASSERT_TRUE (display->getEditButton().isVisible());

        ui.editRequested (display);
        ASSERT_NE (ui.wavetableEditor, nullptr);
        ui.wavetableEditor->buttonClicked (&ui.wavetableEditor->closeButton);
        EXPECT_FALSE (ui.wavetableEditor->isVisible());
        EXPECT_FALSE (display->isMouseOverSelector());
        EXPECT_FALSE (display->getEditButton().isVisible());
    }
}
