// Hostile files in the content folder, met through the built VST3 as a DAW meets them: the
// host survives, the patch plays, and the editor paints a state whose names are megabytes.
#include "core/VardexAudioProcessor.h"
#include "engine/wavetable/Wavetable.h"
#include "core/InputLimits.h"
#include "content/SampleLocation.h"
#include "engine/wavetable/WaveFileFixtures.h"
#include "support/AudioFixtures.h"
#include "support/HeldNoteRender.h"
#include "support/TestEnvironment.h"
#include <gtest/gtest.h>

using vardextest::readWav;

namespace
{
/** A mono 16-bit WAV of the samples at a rate. */
juce::MemoryBlock waveBytes (const std::vector<float>& samples, double rate)
{
    juce::MemoryBlock bytes;
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::MemoryOutputStream (bytes, false), rate, 1, 16, {}, 0));
        const float* channels[] = { samples.data() };
        writer->writeFromFloatArrays (channels, 1, (int) samples.size());
    }
    return bytes;
}

} // namespace

TEST (HostileContentRender, TinyRatesManyFramesAndShortFramesLeaveThePatchPlaying)
{
    const auto content = vardextest::installFactoryContent();
    ASSERT_TRUE (content.isDirectory());
    const auto factory = content.getChildFile ("Expansions/Factory");

    // An impulse response whose header says 1 Hz: at 48 kHz its 48000 samples would stretch
    // to 2.3 billion.
    const auto response = factory.getChildFile ("Impulse Responses/Tiny Rate.wav");
    ASSERT_TRUE (response.getParentDirectory().createDirectory());
    {
        auto decay = vardextest::sineCycle (48000, 997, 0.8f);
        for (size_t i = 0; i < decay.size(); ++i)
            decay[i] *= std::exp (-(float) i / 4000.0f);
        const auto bytes = waveBytes (decay, 1.0);
        ASSERT_TRUE (response.replaceWithData (bytes.getData(), bytes.getSize()));
    }

    // More frames than a table takes (the same cheap frame, shared), and a table whose only
    // frame's audio chunk claims twice what the file holds.
    const auto many = factory.getChildFile ("Wavetables/Many Frames.wt");
    const auto shortFrames = factory.getChildFile ("Wavetables/Short Frame.wt");
    // The hostile files leave the Factory pack with the case, so no later case of the same
    // run finds them among the factory content.
    struct RemovedAtEnd
    {
        juce::Array<juce::File> files;
        ~RemovedAtEnd() { for (auto& f : files) f.deleteRecursively(); }
    } removedAtEnd { { response, many, shortFrames } };
    ASSERT_TRUE (many.createDirectory() && shortFrames.createDirectory());
    {
        const auto frame = waveBytes (vardextest::sineCycle (1024, 1, 0.8f), 44100.0);
        for (int i = 1; i <= calvet::inputlimits::maxWavetableFrames + 50; ++i)
            ASSERT_TRUE (many.getChildFile (juce::String (i) + ".wav").replaceWithData (frame.getData(), frame.getSize()));

        auto cut = waveBytes (vardextest::sineCycle (2048, 2, 0.8f), 44100.0);
        cut.setSize (cut.getSize() - 2048); // half the cycle is missing
        ASSERT_TRUE (shortFrames.getChildFile ("1.wav").replaceWithData (cut.getData(), cut.getSize()));
    }

    const auto folder = vardextest::makeTemporaryFolder ("hostile-render");
    const auto stateFile = folder.getChildFile ("state.bin");
    {
        VardexAudioProcessor processor;
        auto& state = processor.getPluginState();
        state.setStringParameter ("efRavIRNa", "Tiny Rate");
        auto* o1 = state.getWavetable ("o1Tab");
        auto* o2 = state.getWavetable ("o2Tab");
        ASSERT_TRUE (o1 != nullptr && o2 != nullptr);
        o1->loadFromFile (many, false);
        o2->loadFromFile (shortFrames, false);
        EXPECT_EQ (o1->getNumFrames(), calvet::inputlimits::maxWavetableFrames);
        EXPECT_EQ (o2->getNumFrames(), 1);
        ASSERT_TRUE (vardextest::writeStateFile (processor, stateFile));
    }

    const auto out = folder.getChildFile ("hostile.wav");
    juce::String output;
    ASSERT_EQ (vardextest::runProcess ({ VARDEX_RENDER_PATH, "--plugin", VARDEX_VST3_PATH, "--state-in", stateFile.getFullPathName(),
                                         "--notes", "48,60,67", "--seconds", "1", "--sample-rate", "48000",
                                         "--param", "efRareOn=On", "--param", "efRaverbAlgo=Convolution",
                                         "--out", out.getFullPathName() }, output), 0) << output;
    const auto audio = readWav (out);
    ASSERT_GT (audio.getNumSamples(), 0);
    EXPECT_TRUE (vardextest::allFinite (audio));
    EXPECT_GT (audio.getRMSLevel (0, 0, audio.getNumSamples()), 1.0e-3f) << "the patch plays";

    // The editor opens on the same state, the reverb's page shown.
    ASSERT_EQ (vardextest::runProcess ({ VARDEX_SNAPSHOT_PATH, "--state-in", stateFile.getFullPathName(), "--page", "centre:Effects",
                                         "--out", folder.getChildFile ("editor.png").getFullPathName() }, output), 0) << output;
}

TEST (HostileContentRender, TheEditorPaintsAStateWhoseNamesAreMegabytes)
{
    vardextest::installFactoryContent();
    const auto folder = vardextest::makeTemporaryFolder ("long-names");
    const auto stateFile = folder.getChildFile ("state.bin");
    {
        VardexAudioProcessor processor;
        auto& state = processor.getPluginState();
        const auto huge = juce::String::repeatedString ("Long Name ", 1024 * 1024); // 10 MB
        for (auto* id : { "samNa", "efRavIRNa", "efRa2vIRNa" })
            state.setStringParameter (id, huge);
        ASSERT_TRUE (vardextest::writeStateFile (processor, stateFile));
    }

    // A home of its own whose settings name a skin of 10 MB.
    const auto home = vardextest::makeTemporaryFolder ("long-names-home");
    const auto content = home.getChildFile (".config/CalvetVST/Vardex");
    juce::String output;
    ASSERT_EQ (vardextest::runProcess ({ VARDEX_CONTENT_TOOL_PATH, "install", content.getFullPathName() }, output), 0) << output;
    {
        const auto settingsFile = content.getChildFile ("Settings.txt");
        auto settings = juce::parseXML (settingsFile.loadFileAsString());
        ASSERT_NE (settings, nullptr);
        settings->setAttribute ("SkinName", juce::String::repeatedString ("Long Skin ", 1024 * 1024));
        ASSERT_TRUE (settings->writeTo (settingsFile));
    }

    for (auto* page : { "centre:Effects", "centre:Settings" })
    {
        ASSERT_EQ (vardextest::runProcess ({ "/usr/bin/time", "-f", "peak %M", "/usr/bin/env", "HOME=" + home.getFullPathName(),
                                             VARDEX_SNAPSHOT_PATH, "--state-in", stateFile.getFullPathName(), "--page", page,
                                             "--out", folder.getChildFile ("names.png").getFullPathName() }, output, 60000), 0) << output;
        // Laying out the whole names took gigabytes (and seconds a paint).
        const auto peakKilobytes = output.fromLastOccurrenceOf ("peak ", false, false).getLargeIntValue();
        ASSERT_GT (peakKilobytes, 0) << output;
        EXPECT_LT (peakKilobytes, 600 * 1024) << page;
    }
}

TEST (HostileContentRender, AnInstrumentPresetWithNonNumbersStillPlays)
{
    const auto content = vardextest::installFactoryContent();
    ASSERT_TRUE (content.isDirectory());
    const auto multisamples = content.getChildFile ("Expansions/Factory/Multisamples");
    const auto zones = multisamples.getChildFile ("instruments/Hostile Keys");
    ASSERT_TRUE (zones.createDirectory());
    for (int i = 1; i <= 3; ++i)
        ASSERT_TRUE (vardextest::writeSampleFile (zones.getChildFile (juce::String (i) + ".calvetx"), 1, 48000, 48000.0));

    const auto folder = vardextest::makeTemporaryFolder ("nan-instrument");
    const auto stateFile = folder.getChildFile ("state.bin");
    {
        VardexAudioProcessor processor;
        // The key field is not a number: the instrument maps from its default, key 0, 12 keys a zone.
        juce::XmlElement xml ("Instrument");
        xml.setAttribute ("stno", "nan");
        xml.setAttribute ("sran", "1");
        xml.setAttribute ("intr", SampleLocation::descrambleText ("Hostile Keys", processor.getInstrumentScrambleKey()));
        const auto preset = multisamples.getChildFile ("Hostile.multipreset");
        ASSERT_TRUE (preset.replaceWithText (xml.toString()));
        processor.loadInstrumentPreset (preset, true);
        ASSERT_TRUE (processor.getSampleSource().waitForLoads (10000));
        ASSERT_TRUE (vardextest::writeStateFile (processor, stateFile));
    }

    // Only the sample section sounds; the restore reads the preset again.
    const auto out = folder.getChildFile ("instrument.wav");
    juce::String output;
    ASSERT_EQ (vardextest::runProcess ({ VARDEX_RENDER_PATH, "--plugin", VARDEX_VST3_PATH, "--state-in", stateFile.getFullPathName(),
                                         "--notes", "24", "--seconds", "0.5", "--param", "o1On=Off", "--param", "o2On=Off",
                                         "--param", "suOn=Off", "--param", "noOn=On", "--out", out.getFullPathName() }, output), 0) << output;
    const auto audio = readWav (out);
    ASSERT_GT (audio.getNumSamples(), 0);
    EXPECT_TRUE (vardextest::allFinite (audio));
    EXPECT_GT (audio.getRMSLevel (0, 0, audio.getNumSamples()), 1.0e-3f) << "the instrument is not silenced";
}
