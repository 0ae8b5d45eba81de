// A host restores a project while it plays (the tables load in the background); a bounce
// restores the same state offline (the tables load at once). Both must play the table the
// state names, and the state the host saves next must name it too. A table folder holding an
// entry "BandLimited" beside its frame files once kept the previous table playing, shown and
// saved after a host restore, while the bounce played the named one.
#include <gtest/gtest.h>
#include "core/VardexAudioProcessor.h"
#include "engine/wavetable/WaveFileFixtures.h"
#include "support/AudioFixtures.h"
#include "support/DrawnWaves.h"
#include "support/TableLoads.h"
#include "support/TestEnvironment.h"
#include <cmath>
#include <cstring>

namespace BackgroundRestoreRenderTests
{
namespace
{
bool sameBytes (const juce::MemoryBlock& a, const juce::MemoryBlock& b)
{
    return a.getSize() == b.getSize() && std::memcmp (a.getData(), b.getData(), a.getSize()) == 0;
}

/** The RMS of the difference between two renders, relative to the RMS of the second. */
double relativeDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& reference)
{
    if (a.getNumSamples() != reference.getNumSamples() || a.getNumChannels() != reference.getNumChannels()
        || reference.getNumSamples() == 0)
        return 1.0e9;
    double difference = 0.0, level = 0.0;
    for (int ch = 0; ch < reference.getNumChannels(); ++ch)
        for (int i = 0; i < reference.getNumSamples(); ++i)
        {
            const double d = (double) a.getSample (ch, i) - reference.getSample (ch, i);
            difference += d * d;
            level += (double) reference.getSample (ch, i) * reference.getSample (ch, i);
        }
    return std::sqrt (difference / std::max (level, 1.0e-18));
}

/** A held note rendered offline from a state file through the built VST3, as a DAW bounces. */
juce::AudioBuffer<float> bounce (const juce::File& state)
{
    const auto out = state.withFileExtension (".wav");
    juce::String output;
    EXPECT_EQ (vardextest::runProcess ({ VARDEX_RENDER_PATH, "--plugin", VARDEX_VST3_PATH, "--state-in",
                                         state.getFullPathName(), "--notes", "48,60", "--seconds", "0.5",
                                         "--sample-rate", "48000", "--out", out.getFullPathName() }, output),
               0) << output;
    return vardextest::readWav (out);
}

/** The two tables a state names, to show what differs. */
juce::String tablesOf (const juce::MemoryBlock& blob)
{
    const auto xml = vardextest::stateOfBlob (blob);
    return xml == nullptr ? juce::String ("no state")
                          : "o1Tab=\"" + xml->getStringAttribute ("o1Tab") + "\" o2Tab=\"" + xml->getStringAttribute ("o2Tab") + "\"";
}

juce::File writeBlob (const juce::MemoryBlock& blob, const juce::File& file)
{
    EXPECT_TRUE (file.replaceWithData (blob.getData(), blob.getSize()));
    return file;
}
} // namespace

TEST (BackgroundRestoreRender, AHostRestorePlaysAndSavesTheTableABounceDoes)
{
    const auto content = vardextest::installFactoryContent();
    const auto wavetables = content.getChildFile ("Expansions/Own Pack/Wavetables");
    const auto folder = vardextest::makeTemporaryFolder ("background-restore");

    // Two tables unlike every factory one, each with a "BandLimited" entry beside its frames:
    // a folder in one, a file in the other.
    const juce::File tables[] = { wavetables.getChildFile ("Marked.wt"), wavetables.getChildFile ("Noted.wt") };
    for (int t = 0; t < 2; ++t)
        for (int f = 0; f < 3; ++f)
            ASSERT_TRUE (vardextest::writeWave (tables[t].getChildFile (juce::String (f + 1) + ".wav"),
                                                vardextest::sineCycle (2048, 3 + 4 * t + f, 0.8f)));
    ASSERT_TRUE (tables[0].getChildFile ("BandLimited").createDirectory());
    ASSERT_TRUE (tables[1].getChildFile ("BandLimited").replaceWithText ("cache"));
    const char* const ids[] = { "o1Tab", "o2Tab" };

    juce::MemoryBlock patch, fresh;
    {
        VardexAudioProcessor processor;
        processor.getStateInformation (fresh);
        for (int t = 0; t < 2; ++t)
            processor.getPluginState().getWavetable (ids[t])->loadFromFile (tables[t], false);
        processor.getStateInformation (patch);
    }
    const auto patchXml = vardextest::stateOfBlob (patch);
    ASSERT_NE (patchXml, nullptr);
    ASSERT_EQ (patchXml->getStringAttribute ("o1Tab"), "Own Pack\\Wavetables\\Marked.wt");
    ASSERT_EQ (patchXml->getStringAttribute ("o2Tab"), "Own Pack\\Wavetables\\Noted.wt");

    // The host's instance already plays its default tables when the project's state arrives.
    juce::MemoryBlock saved;
    {
        VardexAudioProcessor processor;
        ASSERT_FALSE (processor.isNonRealtime());
        processor.setStateInformation (patch.getData(), (int) patch.getSize());
        ASSERT_TRUE (vardextest::waitForTableLoads (processor));
        for (int t = 0; t < 2; ++t)
        {
            auto* table = processor.getPluginState().getWavetable (ids[t]);
            EXPECT_EQ (table->getDisplayName(), tables[t].getFileNameWithoutExtension()) << ids[t];
            EXPECT_TRUE (vardextest::playedSamples (*table) == vardextest::samplesOfFile (tables[t], true))
                << ids[t] << " plays the frames of the table the state names";
        }
        processor.getStateInformation (saved);
    }
    EXPECT_TRUE (sameBytes (saved, patch)) << "saved " << tablesOf (saved);

    // Bounced: the project as the host saved it sounds as the project it opened, and not as
    // the tables the instance played before.
    const auto bouncedPatch = bounce (writeBlob (patch, folder.getChildFile ("patch.state")));
    const auto bouncedSave = bounce (writeBlob (saved, folder.getChildFile ("saved.state")));
    const auto bouncedFresh = bounce (writeBlob (fresh, folder.getChildFile ("fresh.state")));
    ASSERT_GT (bouncedPatch.getNumSamples(), 0);
    EXPECT_GT (bouncedPatch.getRMSLevel (0, 0, bouncedPatch.getNumSamples()), 1.0e-3f);
    EXPECT_LT (relativeDifference (bouncedSave, bouncedPatch), 1.0e-4) << "the saved project sounds as the one opened";
    EXPECT_GT (relativeDifference (bouncedFresh, bouncedPatch), 0.1) << "the tables are heard";
}

} // namespace BackgroundRestoreRenderTests
