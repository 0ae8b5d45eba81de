// Structural envelope edits (insert, delete, preset load) made through the editors while the
// audio thread plays notes. The point storage is fixed, so a voice may read one segment of a
// shape in the middle of a change but never freed or half-written memory. Run under
// ThreadSanitizer by scripts/test-tsan.sh.
#include <gtest/gtest.h>
#include "support/RenderingThread.h"
#include "core/VardexAudioProcessor.h"
#include "gui/synth/ModulationEnvelopeComponent.h"
#include "gui/synth/MultiStageEnvelopeComponent.h"
#include "support/TestEnvironment.h"

#include <atomic>
#include <cmath>
#include <thread>

TEST (EnvelopeEditWhileRendering, InsertsDeletesAndPresetLoadsStayCleanWhileVoicesPlay)
{
    VardexAudioProcessor processor;
    auto& state = processor.getPluginState();
    auto* mainEnvelope = state.getEnvelopeStages ("maEn");
    auto* modEnvelope = state.getEnvelopeStages ("mEn1");
    ASSERT_NE (mainEnvelope, nullptr);
    ASSERT_NE (modEnvelope, nullptr);

    // Mod Env 1 moves the cutoff, so the modulation envelope's player runs in every voice.
    auto& matrix = *state.getModulationMatrixState();
    const int cutoff = matrix.getDestinationNames().indexOf ("Filter 1 Cutoff");
    ASSERT_GT (cutoff, 0);
    matrix.setRow (8, 3, cutoff, matrix.getSourceNames()[3], "Filter 1 Cutoff");
    state.getParameter ("r9Am")->setValue (1.0f);

    calvet::MultiStageEnvelopeComponent mainPanel (*mainEnvelope);
    mainPanel.setSize (1000, 300);
    calvet::ModulationEnvelopeComponent modPanel;
    modPanel.setEnvelope (modEnvelope);
    modPanel.setSize (1000, 300);
    modPanel.getModeBox().setSelectedId (2, juce::sendNotificationSync); // Loop: the player keeps cycling

    // Two presets of different lengths to swap between.
    const auto folder = vardextest::makeTemporaryFolder ("race");
    const auto shortPreset = folder.getChildFile ("Short.modEnv");
    const auto longPreset = folder.getChildFile ("Long.modEnv");
    ASSERT_TRUE (modPanel.savePreset (shortPreset));
    for (int i = 0; i < 40; ++i)
        modEnvelope->insertPoint (modEnvelope->getNumPoints(), 0.01f, (float) (i % 2));
    ASSERT_TRUE (modPanel.savePreset (longPreset));

    processor.prepareToPlay (48000.0, 256);
    vardextest::RenderingThread audio (processor, 256, [note = 48] (int b, juce::MidiBuffer& midi) mutable
    {
        if (b % 20 == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, note, 0.8f), 0);
        if (b % 20 == 15)
            midi.addEvent (juce::MidiMessage::noteOff (1, note), 0), note = 48 + (note - 47) % 24;
    });

    auto& mainDisplay = mainPanel.getDisplay();
    auto& modDisplay = modPanel.getDisplay();
    const auto deadline = juce::Time::getMillisecondCounter() + 1500;
    int round = 0;

    // At least 1.5 s, 11 rounds of edits and 200 audio blocks, however busy the machine is.
    while (juce::Time::getMillisecondCounter() < deadline || round <= 10 || audio.blocks() < 200)
    {
        // Insert by double click right of the last point, then delete it from the point menu.
        const int last = mainEnvelope->getNumPoints() - 1;
        mainDisplay.pointerPressed ((int) mainDisplay.getGeometry().getPointX (last) + 40, 60, true, false, 2);
        if (mainEnvelope->getNumPoints() > 5)
            mainDisplay.applyPointMenuChoice (mainEnvelope->getNumPoints() - 1, calvet::MultiStageEnvelopeDisplay::deletePointItem);
        mainDisplay.applyPointMenuChoice (1, calvet::MultiStageEnvelopeDisplay::deletePointItem);
        mainEnvelope->insertPoint (1, 0.01f, 1.0f);

        modDisplay.pointerPressed ((int) modDisplay.getGeometry().getPointX (0) + 30, 50, true, false, 2);
        modDisplay.applyPointMenuChoice (1, calvet::ModulationEnvelopeDisplay::deletePointItem);
        EXPECT_TRUE (modPanel.loadPreset (round % 2 == 0 ? longPreset : shortPreset));
        ++round;
    }

    audio.stop();
    processor.releaseResources();

    EXPECT_TRUE (audio.allFinite());
    EXPECT_GE (mainEnvelope->getNumPoints(), calvet::EnvelopeStages::minPoints);
}
