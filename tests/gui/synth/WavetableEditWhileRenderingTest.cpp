// Frames added, redrawn and deleted in the wavetable editor while the audio thread plays the
// wavetable at its last frame: the voices only ever see a whole frame list, never freed frames.
// Run under ThreadSanitizer by scripts/test-tsan.sh.
#include <gtest/gtest.h>
#include "support/RenderingThread.h"
#include "gui/synth/WavetableEditor.h"
#include "core/MultiFloatArrayParameter.h"
#include "core/PluginState.h"
#include "core/VardexAudioProcessor.h"
#include "engine/wavetable/MultiBandlimitedWavetable.h"

#include <atomic>
#include <cmath>
#include <thread>

TEST (WavetableEditWhileRendering, FramesAddedDrawnAndDeletedWhileVoicesPlay)
{
    VardexAudioProcessor processor;
    auto& state = processor.getPluginState();
    auto* arrays = state.getMultiFloatArrayParameter ("o1Ew");
    auto* wave = state.getWavetable ("o1Tab");
    ASSERT_NE (arrays, nullptr);
    ASSERT_NE (wave, nullptr);

    // Four distinct frames; the oscillator reads the last one, with unison voices spread.
    {
        calvet::MultiFloatArrayParameter source ("o1Ew");
        for (int f = 0; f < 4; ++f)
        {
            auto* frame = source.addFrame();
            for (int k = 0; k < frame->length; ++k)
                frame->values[k] = 0.7f * std::sin (juce::MathConstants<float>::twoPi * (float) ((f + 1) * k) / 2048.0f);
        }
        wave->setFromWaves (source, false);
    }
    arrays->setFromWavetable (*wave);
    state.getParameter ("o1Mor")->setValueNotifyingHost (1.0f);
    if (auto* voices = state.getParameter ("o1Vo"))
        voices->setValueNotifyingHost (0.5f);

    WavetableEditor editor (*arrays, *wave, "OSC A", 3.0f);
    editor.setBounds (0, 0, 2000, 1200);
    editor.setPluginState (&state);
    juce::Slider position;
    position.setRange (0.0, 1.0);
    editor.linkPositionKnob (&position);
    auto& strip = editor.getStrip();

    processor.prepareToPlay (48000.0, 256);
    vardextest::RenderingThread audio (processor, 256, [note = 48] (int b, juce::MidiBuffer& midi) mutable
    {
        if (b % 12 == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, note, 0.8f), 0);
        if (b % 12 == 9)
            midi.addEvent (juce::MidiMessage::noteOff (1, note), 0), note = 48 + (note - 47) % 24;
    });

    const auto deadline = juce::Time::getMillisecondCounter() + 1500;
    int round = 0;
    // At least 1.5 s, 11 rounds of edits and 200 audio blocks, however busy the machine is.
    while (juce::Time::getMillisecondCounter() < deadline || round <= 10 || audio.blocks() < 200)
    {
        strip.buttonClicked (&strip.getAddTile());
        strip.buttonClicked (&strip.getAddTile());

        // Redraw the new last frame: each commit gives it new tables.
        strip.buttonClicked (strip.getFrameTile (strip.getNumFrameTiles() - 1));
        editor.sliderDragStarted (&editor.driveKnob);
        editor.driveKnob.setValue ((round % 10) / 10.0, juce::sendNotificationSync);
        editor.sliderDragEnded (&editor.driveKnob);
        editor.buttonClicked (&editor.normaliseButton);
        editor.buttonClicked (&editor.removeDCButton);

        editor.morphKnob.setValue ((round % 7) / 6.0, juce::sendNotificationSync);

        // Back to four frames, deleting the last (played) frame and one in the middle.
        strip.buttonClicked (&strip.getFrameTile (strip.getNumFrameTiles() - 1)->deleteButton);
        strip.buttonClicked (&strip.getFrameTile (2)->deleteButton);
        EXPECT_EQ (arrays->getNumFrames(), wave->getNumFrames());
        ++round;
    }

    audio.stop();
    processor.releaseResources();

    EXPECT_TRUE (audio.allFinite());
    EXPECT_EQ (arrays->getNumFrames(), 4);
    EXPECT_EQ (wave->getNumFrames(), 4);
    EXPECT_EQ (wave->getNames().size(), 4);
}
