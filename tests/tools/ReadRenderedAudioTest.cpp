// Reading what a render wrote: a render that left no file fails the case with a message that
// names the file, and the test program goes on (JUCE's reader, handed the missing file's null
// stream, would end it).
#include "support/AudioFixtures.h"
#include "support/TestEnvironment.h"
#include <gtest/gtest.h>
#include <gtest/gtest-spi.h>

namespace
{
const juce::File& missingRender()
{
    static const auto file = vardextest::makeTemporaryFolder ("no-render").getChildFile ("never written.wav");
    return file;
}
} // namespace

TEST (ReadRenderedAudio, AMissingFileFailsTheCaseNamingIt)
{
    ASSERT_FALSE (missingRender().exists());
    const std::string message = "there is no file to read at " + missingRender().getFullPathName().toStdString();

    EXPECT_NONFATAL_FAILURE (EXPECT_EQ (vardextest::readWav (missingRender()).getNumSamples(), 0), message);
    EXPECT_NONFATAL_FAILURE (EXPECT_EQ (vardextest::openWav (missingRender()), nullptr), message);
    EXPECT_NONFATAL_FAILURE (EXPECT_EQ (vardextest::openWav (missingRender().getParentDirectory()), nullptr),
                             "there is no file to read at");
}

TEST (ReadRenderedAudio, AFileThatIsNoWaveReadsAsNothingAndAWaveReadsWhole)
{
    const auto folder = vardextest::makeTemporaryFolder ("renders");
    const auto text = folder.getChildFile ("text.wav");
    ASSERT_TRUE (text.replaceWithText ("not a wave"));
    EXPECT_EQ (vardextest::openWav (text), nullptr);
    EXPECT_EQ (vardextest::readWav (text).getNumSamples(), 0);

    const auto wave = folder.getChildFile ("wave.wav");
    ASSERT_TRUE (vardextest::writeSampleFile (wave, 2, 300, 48000.0));
    const auto audio = vardextest::readWav (wave);
    ASSERT_EQ (audio.getNumChannels(), 2);
    ASSERT_EQ (audio.getNumSamples(), 300);
    EXPECT_EQ (audio.getSample (1, 123), vardextest::fixtureValue (1, 123));
}
