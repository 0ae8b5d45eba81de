#include <gtest/gtest.h>
#include "core/VardexAudioProcessor.h"
#include "gui/frame/VardexAudioProcessorEditor.h"
#include "effects/LevelMeter.h"
#include <thread>

namespace
{
/** A state blob as a host saved it, with the editor size written as given. */
juce::MemoryBlock stateWithEditorSize (const juce::String& width, const juce::String& height)
{
    VardexAudioProcessor source;
    juce::MemoryBlock blob;
    source.getStateInformation (blob);
    auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
    if (xml == nullptr)
        return {};
    xml->setAttribute ("UIWidth", width);
    xml->setAttribute ("UIHeight", height);
    juce::MemoryBlock result;
    juce::AudioProcessor::copyXmlToBinary (*xml, result);
    return result;
}
} // namespace

// The editor opens at the size the project saved, but never outside its own limits: a
// damaged state once opened a window of 20000 x 12000 pixels (or larger) in the host.
TEST (VardexAudioProcessorEditor, OpensAtTheSavedSizeWithinItsLimits)
{
    struct Case
    {
        const char* width;
        const char* height;
        int expectedWidth, expectedHeight;
    };
    const Case cases[] = {
        { "", "", 1000, 600 },             // nothing saved yet
        { "1500", "900", 1500, 900 },      // a size the user chose
        { "2000", "1200", 2000, 1200 },    // the largest
        { "666", "400", 666, 400 },        // the smallest
        { "500", "300", 666, 400 },        // below the smallest
        { "20000", "12000", 2000, 1200 },
        { "100000", "-7", 2000, 600 },
        { "10", "3", 666, 400 },
        { "2147483647", "99999999999", 2000, 1200 },
    };
    for (const auto& c : cases)
    {
        const auto state = stateWithEditorSize (c.width, c.height);
        ASSERT_GT (state.getSize(), 0u);
        VardexAudioProcessor processor;
        processor.setStateInformation (state.getData(), (int) state.getSize());
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (editor->getWidth(), c.expectedWidth) << c.width << " x " << c.height;
        EXPECT_EQ (editor->getHeight(), c.expectedHeight) << c.width << " x " << c.height;
    }
}

namespace
{
/** Counts the level meter's hand-overs: one for each captured block it was fed. */
struct MeterReadings : LevelMeter::Listener
{
    int count = 0;
    void levelsChanged (float, float) override { ++count; }
};

/** Blocks of a held note, processed on the calling thread. */
void renderBlocks (VardexAudioProcessor& processor, int blocks)
{
    juce::AudioBuffer<float> buffer (2, 256);
    for (int b = 0; b < blocks; ++b)
    {
        juce::MidiBuffer midi;
        if (b == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
        buffer.clear();
        processor.processBlock (buffer, midi);
    }
}
} // namespace

// The audio thread feeds the level meter while an editor is open, and only then.
TEST (VardexAudioProcessorEditor, TheLevelMeterIsFedWhileAnEditorIsOpen)
{
    VardexAudioProcessor processor;
    processor.prepareToPlay (48000.0, 256);
    auto* meter = processor.getLevelMeter();
    ASSERT_NE (meter, nullptr);
    MeterReadings readings;
    meter->addListener (&readings);
    auto readingsAfterBlocks = [&]
    {
        meter->timerCallback(); // a block captured before this step is not counted
        readings.count = 0;
        renderBlocks (processor, 4);
        meter->timerCallback();
        return readings.count;
    };

    EXPECT_EQ (readingsAfterBlocks(), 0) << "no editor";
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (readingsAfterBlocks(), 1) << "editor open";
    }
    EXPECT_EQ (readingsAfterBlocks(), 0) << "editor closed";
    meter->removeListener (&readings);
}

// A host builds the editor while the audio thread plays, and JUCE holds its own editor lock
// for the whole build (createEditorIfNeeded): a block must never wait for that lock, or it
// waits as long as the build takes (hundreds of milliseconds, a dropout on every track).
TEST (VardexAudioProcessorEditor, ABlockRunsWhileAnEditorIsBeingBuilt)
{
    struct BlockDuringBuild : VardexAudioProcessor
    {
        juce::AudioProcessorEditor* createEditor() override
        {
            // Here JUCE's editor lock is held: one block on another thread, waited for. It
            // cannot finish while the lock it would wait for is held, whatever the time limit.
            audioThread = std::thread ([this]
            {
                renderBlocks (*this, 1);
                blockFinished.signal();
            });
            blockFinishedDuringBuild = blockFinished.wait (10000);
            // A block still waiting ends once this returns and JUCE lets the lock go.
            return VardexAudioProcessor::createEditor();
        }

        juce::WaitableEvent blockFinished;
        bool blockFinishedDuringBuild = false;
        std::thread audioThread;
    };

    BlockDuringBuild processor;
    processor.prepareToPlay (48000.0, 256);
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    processor.audioThread.join();
    ASSERT_NE (editor, nullptr);
    EXPECT_TRUE (processor.blockFinishedDuringBuild);
}

// A host restoring a project on its own thread while the editor is being built: the restore
// holds the callback lock for its whole load, so the audio callback waits for it. It must not
// wait for JUCE's editor lock as well, which the build holds: the audio callback would then
// wait for the build too.
TEST (VardexAudioProcessorEditor, AHostRestoreOnItsOwnThreadEndsWhileAnEditorIsBeingBuilt)
{
    struct RestoreDuringBuild : VardexAudioProcessor
    {
        juce::AudioProcessorEditor* createEditor() override
        {
            hostThread = std::thread ([this]
            {
                setStateInformation (blob.getData(), (int) blob.getSize());
                restoreFinished.signal();
            });
            restoreFinishedDuringBuild = restoreFinished.wait (10000);
            return VardexAudioProcessor::createEditor();
        }

        juce::MemoryBlock blob;
        juce::WaitableEvent restoreFinished;
        bool restoreFinishedDuringBuild = false;
        std::thread hostThread;
    };

    RestoreDuringBuild processor;
    processor.getStateInformation (processor.blob);
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    processor.hostThread.join();
    ASSERT_NE (editor, nullptr);
    EXPECT_TRUE (processor.restoreFinishedDuringBuild);
}
