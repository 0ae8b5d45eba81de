/*
 * Drives a whole processor the way a host would: construct it, query it, save and restore its
 * state blob, prepare it and push audio blocks through it. What the processor holds is checked
 * through its public fields and through the plugin state it hands out. The tests on content
 * folders point HOME at a temporary folder before constructing a processor, because the data
 * folder is located from there, and put the old value back at the end. Since HOME belongs to the
 * whole process, these tests depend on that order.
 */
#include <gtest/gtest.h>
#include "core/VardexAudioProcessor.h"
#include "effects/EffectRackOrder.h"
#include "gui/frame/VardexLookAndFeel.h"
#include "support/TestEnvironment.h"
#include <cmath>
#include <cstdlib>

// These answers come from a freshly constructed processor, so they must hold before prepareToPlay
// has run.
TEST (VardexAudioProcessor, AnswersTheHost)
{
    VardexAudioProcessor processor;
    EXPECT_EQ (processor.getName(), "Vardex Synth");
    EXPECT_TRUE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), "Init");
    // Channel names count from 1 while indices count from 0, so index 0 gives "1" and index 1
    // gives "2".
    EXPECT_EQ (processor.getInputChannelName (0), "1");
    EXPECT_EQ (processor.getOutputChannelName (1), "2");
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getBusCount (true), 1);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getMainBusNumOutputChannels(), 2);
}

TEST (VardexAudioProcessor, StateBlobCarriesTheEditorSizeAndIsStable)
{
    juce::MemoryBlock first, second, third;
    {
        VardexAudioProcessor processor;
        processor.editorWidth = 1200;
        processor.editorHeight = 720;
        processor.getStateInformation (first);
        // Saving twice in a row must give the same bytes, so writing the state may not change it
        // or add anything that varies between calls.
        processor.getStateInformation (second);
    }
    EXPECT_TRUE (first == second);

    VardexAudioProcessor restored;
    restored.setStateInformation (first.getData(), (int) first.getSize());
    EXPECT_EQ (restored.editorWidth, 1200);
    EXPECT_EQ (restored.editorHeight, 720);
    // Saving again from the restored processor closes the round trip: a value lost or reformatted
    // on the way in would make this blob differ from the first.
    restored.getStateInformation (third);
    EXPECT_TRUE (first == third);
}

TEST (VardexAudioProcessor, AnyHostBlockSizeRendersFiniteSilence)
{
    VardexAudioProcessor processor;
    // The same processor is prepared again for each size, so going from 1 sample up to 16384 also
    // checks that buffers are resized properly.
    for (int blockSize : { 1, 7, 64, 4096, 4097, 8192, 16384 })
    {
        processor.prepareToPlay (48000.0, blockSize);
        juce::AudioBuffer<float> buffer (2, blockSize);
        buffer.clear();
        buffer.setSample (0, 0, 1.0f); // input audio is discarded
        juce::MidiBuffer midi;
        // The note sits on the last valid sample of the block, the position where an off-by-one in
        // event handling would show; for a block of 1 that is sample 0.
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), blockSize - 1);
        processor.processBlock (buffer, midi);
        // Input and output share this buffer, so the 1.0 written above must be gone and the
        // magnitude must be exactly zero, not just small.
        EXPECT_EQ (buffer.getMagnitude (0, blockSize), 0.0f) << blockSize;
        // The events are consumed by processBlock, which agrees with producesMidi() being false;
        // otherwise the note would remain in the buffer as output.
        EXPECT_TRUE (midi.isEmpty());
    }
}

TEST (VardexAudioProcessor, ConstructionLeavesTheStateSetUp)
{
    VardexAudioProcessor processor;
    auto& state = processor.getPluginState();

    EXPECT_EQ ((int) state.getProperty ("centerTab"), 2);
    EXPECT_EQ ((int) state.getProperty ("bottomTab"), 0);
    EXPECT_DOUBLE_EQ ((double) state.getProperty ("mainEnvZoom"), 2.0);
    EXPECT_DOUBLE_EQ ((double) state.getProperty ("uiRatio"), 1.0);
    EXPECT_EQ (state.getProperty ("upage").toString(), "all");
    EXPECT_EQ (state.getBankName(), "Halvern Sound");
    EXPECT_EQ (state.getPresetName(), "Init");
    EXPECT_EQ (state.presetVersionToWrite, 1);
    EXPECT_EQ (state.getProductName(), "Vardex");
    EXPECT_EQ (state.getPresetExtension(), "vardexPreset");
    EXPECT_EQ (state.getPresetFolder(), state.getDataFolder().getChildFile ("Expansions"));
    EXPECT_NE (dynamic_cast<VardexLookAndFeel*> (state.getLookAndFeel()), nullptr);
    EXPECT_EQ (state.getLevelMeter ("Meter"), processor.getLevelMeter());
    // Needed beside the comparison above, which would also pass if both pointers were null.
    EXPECT_NE (processor.getLevelMeter(), nullptr);
    EXPECT_TRUE (processor.getOutputLimiter().isEnabled());
    // The rack sources follow their parameters from construction on: "Filter 1 + 2" and "None".
    EXPECT_EQ (processor.rack1Source.load(), 1);
    EXPECT_EQ (processor.rack2Source.load(), 1);

    // Asserted rather than expected because the entries are indexed next. Index i holds the name
    // numbered i + 1, so index 47 is "r48Am".
    ASSERT_EQ (processor.modulationAmountIds.size(), 48);
    EXPECT_EQ (processor.modulationAmountIds[0], "r1Am");
    EXPECT_EQ (processor.modulationAmountIds[47], "r48Am");
    EXPECT_EQ (processor.rack2Sources, juce::StringArray ({ "None", "Filter 1 + 2", "Filter 1", "Filter 2", "Effect Rack 1" }));
    EXPECT_EQ (processor.filterTypes.size(), 7);
}

TEST (VardexAudioProcessor, StateBlobIsJuceBinaryXmlWithEmptyEditorSizeUntilOneIsKnown)
{
    juce::MemoryBlock blob;
    {
        VardexAudioProcessor processor;
        processor.getStateInformation (blob);
    }

    // Nine bytes are the fixed cost: 4 for the marker, 4 for the length and 1 for the closing
    // zero. Anything larger has at least one byte of text, and the reads below stay inside the
    // blob.
    ASSERT_GT (blob.getSize(), 9u);
    const auto* bytes = static_cast<const char*> (blob.getData());
    EXPECT_EQ (juce::String (bytes, 4), "VC2!");
    // The length counts the text alone, without header or closing zero. With 300 bytes of text the
    // blob is 8 + 300 + 1 = 309 bytes and the zero sits at index 308.
    const auto count = (size_t) juce::ByteOrder::littleEndianInt (bytes + 4);
    ASSERT_EQ (blob.getSize(), 8 + count + 1);
    EXPECT_EQ (bytes[8 + count], 0);
    const auto text = juce::String::fromUTF8 (bytes + 8, (int) count);
    EXPECT_FALSE (text.containsChar ('\n'));
    // A size that was not set is written as an empty attribute, not as 0 and not left out.
    EXPECT_TRUE (text.contains ("UIWidth=\"\""));
    EXPECT_TRUE (text.contains ("UIHeight=\"\""));

    VardexAudioProcessor restored;
    restored.editorWidth = 640;
    restored.editorHeight = 480;
    restored.setStateInformation (blob.getData(), (int) blob.getSize());
    // The empty attributes read back as 0 and replace the 640 x 480 set above, so restoring
    // overwrites the size even when the blob holds none.
    EXPECT_EQ (restored.editorWidth, 0);
    EXPECT_EQ (restored.editorHeight, 0);

    // A blob that cannot be read leaves the editor size as the stored values say.
    restored.editorWidth = 640;
    // The values stored by the previous blob are still the empty ones, so the width returns to 0
    // although nothing was read from these four bytes.
    restored.setStateInformation ("junk", 4);
    EXPECT_EQ (restored.editorWidth, 0);
}

TEST (VardexAudioProcessor, InitPresetIsLoadedOnceConstructionHasFinished)
{
    const auto home = vardextest::makeTemporaryFolder ("init-home");
    const auto previousHome = juce::SystemStats::getEnvironmentVariable ("HOME", {});
    // Has to happen before the first processor is constructed, since construction is when the
    // folders are looked up.
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

    const auto data = home.getChildFile (".config").getChildFile ("CalvetVST").getChildFile ("Vardex");
    // File::create also makes missing parent folders, so this one call builds the whole path down
    // to the data folder.
    data.getChildFile ("Settings.txt").create();
    const auto expansions = data.getChildFile ("Expansions");
    expansions.createDirectory();

    {
        // The Init preset is written by a processor that sees the same folders.
        VardexAudioProcessor writer;
        // The size and the rack order act as markers: finding them in the second processor shows
        // that the file was read, which the name "Init" alone would not, as it is also reported
        // without a file.
        writer.getPluginState().setStringParameter ("UIWidth", "1200");
        writer.getPluginState().setStringParameter ("UIHeight", "720");
        if (auto* order = writer.getPluginState().getEffectRackOrder ("efRa"))
            order->setFromString ("8,7,6,5,4,3,2,1,0");
        // Name, extension and folder must match what the state reports for its presets, or the
        // next processor would not find the file. The writer itself was constructed before the
        // file existed.
        ASSERT_TRUE (writer.getPluginState().savePresetFile (expansions.getChildFile ("Init.vardexPreset")));
    }

    // Nothing is loaded explicitly from here on, so the markers can only arrive through
    // construction.
    VardexAudioProcessor processor;
    auto& state = processor.getPluginState();
    EXPECT_FALSE (state.isDataFolderMissing());
    EXPECT_EQ (state.getPresetName(), "Init");
    EXPECT_EQ (state.getStringParameter ("UIWidth"), "1200");
    if (auto* order = state.getEffectRackOrder ("efRa"))
    {
        EXPECT_EQ (order->toString(), "8,7,6,5,4,3,2,1,0");
    }
    // Loading must not leave processing suspended, or the host would get no sound from the new
    // instance.
    EXPECT_FALSE (processor.isSuspended());

    setenv ("HOME", previousHome.toRawUTF8(), 1);
}

TEST (VardexAudioProcessor, WorksWithoutAnyContentFolder)
{
    const auto home = vardextest::makeTemporaryFolder ("empty-home");
    const auto previousHome = juce::SystemStats::getEnvironmentVariable ("HOME", {});
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

    {
        VardexAudioProcessor processor;
        auto& state = processor.getPluginState();
        EXPECT_TRUE (state.isDataFolderMissing());
        EXPECT_EQ (state.getPresetName(), "Init");

        // Without content files each of these wavetables must still exist and hold data, as
        // rendering below depends on it. The pointer is asserted first because it is dereferenced
        // next.
        for (auto* id : { "o1Tab", "o2Tab", "l1Wa", "l4Wa" })
        {
            auto* wave = state.getWavetable (id);
            ASSERT_NE (wave, nullptr) << id;
            EXPECT_NE (wave->getData(), nullptr) << id;
        }

        processor.prepareToPlay (44100.0, 256);
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 90), 0);
        // The note is in the first block only, because processBlock empties the MIDI buffer; the
        // other seven let it sound on. Together they cover 8 x 256 = 2048 samples, about 46 ms at
        // 44.1 kHz.
        for (int block = 0; block < 8; ++block)
        {
            processor.processBlock (buffer, midi);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 256; ++i)
                    ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i)));
        }

        // Nothing was written into the missing content folder.
        EXPECT_FALSE (state.getDataFolder().exists());
    }

    setenv ("HOME", previousHome.toRawUTF8(), 1);
}
