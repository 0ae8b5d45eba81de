// Single-cycle and band-limited waves: the FFT, the spectra of the band-limited tables,
// and what loads leave behind for missing, unreadable and out-of-place files.
#include <gtest/gtest.h>
#include "engine/wavetable/BandlimitedWavetable.h"
#include "support/TestEnvironment.h"
#include "WaveFileFixtures.h"
#include <complex>
#include <numeric>

namespace WavetableTests
{

using namespace calvet;

double noteFrequency (int note) { return 440.0 * std::pow (2.0, (note - 69) / 12.0); }

struct CountingListener : Wavetable::Listener
{
    void wavetableChanged (Wavetable*) override { ++changes; }
    int changes = 0;
};

TEST (PerformComplexFFT, MatchesDirectTransform)
{
    for (int n : { 2, 8, 64, 1024 })
    {
        juce::Random random (n);
        std::vector<double> re ((size_t) n), im ((size_t) n);
        for (int i = 0; i < n; ++i)
        {
            re[(size_t) i] = random.nextDouble() * 2.0 - 1.0;
            im[(size_t) i] = random.nextDouble() * 2.0 - 1.0;
        }

        std::vector<std::complex<double>> expected ((size_t) n);
        for (int k = 0; k < n; ++k)
            for (int j = 0; j < n; ++j)
                expected[(size_t) k] += std::complex<double> (re[(size_t) j], im[(size_t) j])
                                        * std::polar (1.0, -2.0 * juce::MathConstants<double>::pi * j * k / n);

        performComplexFFT (n, re.data(), im.data());
        for (int k = 0; k < n; ++k)
        {
            EXPECT_NEAR (re[(size_t) k], expected[(size_t) k].real(), 1e-9 * n) << "n " << n << " bin " << k;
            EXPECT_NEAR (im[(size_t) k], expected[(size_t) k].imag(), 1e-9 * n) << "n " << n << " bin " << k;
        }
    }
}

TEST (BandlimitedWavetable, EveryTableStaysBelowNyquistOfItsNote)
{
    BandlimitedWavetable wave ("l1Wa", 4096);
    const float offset = 0.25f;
    const auto saw = vardextest::sawCycle (4096, offset);
    wave.setData (saw.data(), 4096);
    const double inputMean = std::accumulate (saw.begin(), saw.end(), 0.0) / 4096.0;

    for (int t = 0; t < BandlimitedWavetable::numBandlimitedTables; ++t)
    {
        const int note = 24 + 2 * t;
        const double gain = note <= 60 ? 1.0 : std::pow (10.0, -(note - 60) / 6.0 / 20.0);
        const auto magnitudes = vardextest::harmonicMagnitudes (wave.getTable (t), 4096);
        const double f0 = noteFrequency (note);

        int highestKept = 0;
        for (int h = 1; h < 2048; ++h)
        {
            if (h * f0 >= 22050.0)
                EXPECT_LT (magnitudes[(size_t) h], 1e-4) << "table " << t << " harmonic " << h;
            else if (magnitudes[(size_t) h] > 1e-4)
                highestKept = h;
        }

        // The saw's harmonics below the limit survive at 2 / (pi h), times the table's gain.
        EXPECT_NEAR (magnitudes[1], 2.0 / juce::MathConstants<double>::pi * gain, 1e-3) << "table " << t;
        EXPECT_EQ (highestKept, juce::jmin (2047, juce::jmax (1, (int) (22050.0 / f0) - 1))) << "table " << t;
        EXPECT_NEAR (magnitudes[0], inputMean * gain, 1e-5) << "table " << t;
        EXPECT_EQ (wave.getTable (t)[4096], wave.getTable (t)[0]) << "guard sample of table " << t;
    }

    // The highest table is the fundamental alone, 9.67 dB down.
    EXPECT_NEAR (juce::Decibels::gainToDecibels (vardextest::harmonicMagnitudes (wave.getTable (47), 4096)[1]
                                                 / (2.0 / juce::MathConstants<double>::pi)),
                 -9.67, 0.01);
}

TEST (BandlimitedWavetable, ShortCyclesFillTheWholeTableAndOddLengthsAreIgnored)
{
    BandlimitedWavetable wave (4096, BandlimitedWavetable::numBandlimitedTables);
    const auto sine1024 = vardextest::sineCycle (1024, 3);
    wave.setData (sine1024.data(), 1024);

    const auto magnitudes = vardextest::harmonicMagnitudes (wave.getTable (0), 4096);
    EXPECT_NEAR (magnitudes[3], 1.0, 1e-4);
    for (int h = 4; h < 2048; ++h)
        ASSERT_LT (magnitudes[(size_t) h], 1e-5) << h;

    const std::vector<float> before (wave.getData(), wave.getData() + 4097);
    const auto odd = vardextest::sawCycle (3000);
    wave.setData (odd.data(), 3000);
    EXPECT_TRUE (std::equal (before.begin(), before.end(), wave.getData()));

    // Storage never moves: oscillators keep pointers into it.
    const float* storage = wave.getData();
    const auto saw = vardextest::sawCycle (2048);
    wave.setData (saw.data(), 2048);
    EXPECT_EQ (storage, wave.getData());
    EXPECT_EQ (wave.getStorageBytes(), (48u * 4097u + 4u) * sizeof (float));
    EXPECT_EQ (BandlimitedWavetable (4096).getStorageBytes(),
               (54u * 4097u + 4u) * sizeof (float));
}

TEST (Wavetable, ResampleKeepsTheHarmonicsThatFit)
{
    Wavetable wave;
    const auto source = vardextest::sineCycle (4096, 5, 0.5f);
    std::vector<float> destination (2048, 9.0f);
    wave.resample (destination.data(), 2048, source.data(), 4096);

    // Sample k is the source at phase k / 2048, not a sample later.
    const auto expected = vardextest::sineCycle (2048, 5, 0.5f);
    for (size_t i = 0; i < destination.size(); ++i)
        ASSERT_NEAR (destination[i], expected[i], 1e-5) << i;

    std::vector<float> untouched (1000, 9.0f);
    wave.resample (untouched.data(), 1000, source.data(), 4096);
    EXPECT_EQ (untouched[0], 9.0f);

    // Equal lengths copy: nothing is lost, not even the highest harmonics.
    const auto shape = vardextest::asymmetricCycle (2048);
    std::vector<float> copy (2048);
    wave.resample (copy.data(), 2048, shape.data(), 2048);
    EXPECT_EQ (copy, shape);
}

// What an oscillator plays and what the editors read back from a wave keep the phase of the
// cycle the wave was made from; a read-back takes that cycle itself where the wave knows it,
// so harmonics the band-limiting left out come back too. The cycle has content up to its
// highest harmonic and a shape that a shift or a cut would change.
TEST (BandlimitedWavetable, TablesAndReadBacksKeepTheCyclesPhase)
{
    const auto shape = vardextest::asymmetricCycle (2048);
    const int highestKept = BandlimitedWavetable::binsKeptForNote (24, 4096) - 1;
    ASSERT_EQ (highestKept, 673);

    BandlimitedWavetable privateWave ("l1Wa", 4096);
    BandlimitedWavetable sharedFrame (4096, BandlimitedWavetable::numBandlimitedTables, true);
    for (auto* wave : { &privateWave, &sharedFrame })
    {
        SCOPED_TRACE (wave->hasSharedTables() ? "shared tables" : "private tables");
        wave->setData (shape.data(), 2048);

        // The lowest table: each harmonic it keeps at the source's phase.
        for (int h : { 1, 7, 100, 673 })
        {
            const auto source = vardextest::harmonicAt (shape.data(), 2048, h);
            const auto table = vardextest::harmonicAt (wave->getTable (0), 4096, h);
            EXPECT_NEAR (std::abs (table), std::abs (source), 1e-4) << h;
            EXPECT_NEAR (std::arg (table / source), 0.0, 1e-3) << "harmonic " << h;
        }

        std::vector<float> readBack (2048, 9.0f);
        wave->readCycle (readBack.data(), 2048);
        EXPECT_EQ (readBack, shape) << "the cycle the tables were made from, exactly";
    }

    // Tables of unknown origin read back their lowest table: cut where it is cut, unshifted.
    BandlimitedWavetable copied (4096, BandlimitedWavetable::numBandlimitedTables, true);
    copied.copyFrom (privateWave);
    std::vector<float> readBack (2048);
    copied.readCycle (readBack.data(), 2048);
    for (int h : { 1, 7, 100, 673 })
        EXPECT_NEAR (std::arg (vardextest::harmonicAt (readBack.data(), 2048, h) / vardextest::harmonicAt (shape.data(), 2048, h)),
                     0.0, 1e-3) << "harmonic " << h;
    EXPECT_LT (std::abs (vardextest::harmonicAt (readBack.data(), 2048, 1023)), 1e-5);
    EXPECT_GT (std::abs (vardextest::harmonicAt (shape.data(), 2048, 1023)), 0.01);
}

//==============================================================================
class WaveLoadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = vardextest::makeTemporaryFolder ("waves");
        wave.setFolder (folder.getFullPathName());
        wave.addListener (&listener);
        good = folder.getChildFile ("Factory/LFOs/Good.wav");
        ASSERT_TRUE (vardextest::writeWave (good, vardextest::sineCycle (2048)));
        wave.loadFromFile (good);
        ASSERT_EQ (wave.getDisplayName(), "Good");
        listener.changes = 0;
    }

    std::vector<float> table0() const { return { wave.getData(), wave.getData() + 4097 }; }

    juce::File folder, good;
    BandlimitedWavetable wave { "l1Wa", 4096, BandlimitedWavetable::lfoTableCount };
    CountingListener listener;
};

TEST_F (WaveLoadTest, UnreadableFramesBecomeTheSquareWaveAndKeepTheName)
{
    BandlimitedWavetable square (4096);
    float squareSamples[2048];
    Wavetable::fillFallbackSquare (squareSamples);
    square.setData (squareSamples, 2048);
    const std::vector<float> expected (square.getData(), square.getData() + 4097);

    struct Case { const char* name; std::function<void (const juce::File&)> write; };
    const Case cases[] = {
        { "3000 samples", [] (const juce::File& f) { vardextest::writeWave (f, vardextest::sawCycle (3000)); } },
        { "8192 samples", [] (const juce::File& f) { vardextest::writeWave (f, vardextest::sawCycle (8192)); } },
        { "512 samples", [] (const juce::File& f) { vardextest::writeWave (f, vardextest::sawCycle (512)); } },
        { "not a WAV", [] (const juce::File& f) { f.replaceWithText ("RIFF....WAVEfmt garbage"); } },
        { "empty file", [] (const juce::File& f) { f.replaceWithText (""); } },
    };

    for (const auto& c : cases)
    {
        auto file = folder.getChildFile (juce::String ("Bad ") + c.name + ".wav");
        c.write (file);
        listener.changes = 0;
        wave.loadFromFile (file);
        EXPECT_EQ (table0(), expected) << c.name;
        EXPECT_EQ (wave.getDisplayName(), "Good") << c.name;
        EXPECT_FALSE (wave.isMissing()) << c.name;
        EXPECT_EQ (listener.changes, 1) << c.name;
        EXPECT_EQ (wave.getRelativePath(), "Bad " + juce::String (c.name) + ".wav") << c.name;
    }
}

TEST_F (WaveLoadTest, MissingMisnamedAndOutsideFilesKeepTheSamples)
{
    const auto before = table0();
    auto upperCase = folder.getChildFile ("Loud.WAV");
    ASSERT_TRUE (vardextest::writeWave (upperCase, vardextest::sawCycle (2048)));
    auto outside = folder.getParentDirectory().getChildFile ("Outside.wav");
    ASSERT_TRUE (vardextest::writeWave (outside, vardextest::sawCycle (2048)));

    // A link whose name holds a "\" is a link all the same.
    const auto backslashLink = folder.getChildFile ("Factory/LFOs/a\\1.wav");
    ASSERT_TRUE (outside.createSymbolicLink (backslashLink, true));

    // A file below the folder is still the one a save names, so the patch gets it back once
    // it is there; one outside has no stored form, and the wave keeps the name it had.
    const juce::String kept ("Factory\\LFOs\\Good.wav");
    struct Case { juce::File file; juce::String expectedName, expectedPath; };
    const Case cases[] = {
        { folder.getChildFile ("Factory/LFOs/Nowhere.wav"), "Nowhere-MISSING", "Factory\\LFOs\\Nowhere.wav" },
        { upperCase, "Loud-MISSING", "Loud.WAV" },
        { outside, "Outside-MISSING", kept },
        { juce::File (folder.getFullPathName() + "/Factory/../../Outside.wav"), "Outside-MISSING", kept },
        { backslashLink, "a\\1-MISSING", "Factory\\LFOs\\a\\1.wav" },
    };

    for (const auto& c : cases)
    {
        wave.loadFromFile (good);
        ASSERT_EQ (wave.getRelativePath(), kept);
        listener.changes = 0;
        wave.loadFromFile (c.file);
        EXPECT_EQ (wave.getDisplayName(), c.expectedName);
        EXPECT_TRUE (wave.isMissing()) << c.expectedName;
        EXPECT_EQ (table0(), before) << c.expectedName;
        EXPECT_EQ (listener.changes, 1) << c.expectedName;
        EXPECT_EQ (wave.getRelativePath(), c.expectedPath) << c.expectedName;
    }

    // One so named that stays inside is read.
    const auto insideLink = folder.getChildFile ("Factory/LFOs/b\\2.wav");
    ASSERT_TRUE (vardextest::writeWave (upperCase.getSiblingFile ("Saw.wav"), vardextest::sawCycle (2048)));
    ASSERT_TRUE (upperCase.getSiblingFile ("Saw.wav").createSymbolicLink (insideLink, true));
    wave.loadFromFile (insideLink);
    EXPECT_EQ (wave.getDisplayName(), "b\\2");
    EXPECT_FALSE (wave.isMissing());
    EXPECT_NE (table0(), before);

    // A folder is no wave and is not shown as a missing one: the samples, the name and the
    // listeners are left alone. A save names a folder below as it names a missing file; the
    // wave's folder itself has no stored form.
    const auto pathBefore = wave.getRelativePath();
    const auto samplesBefore = table0();
    listener.changes = 0;
    wave.loadFromFile (folder);
    EXPECT_EQ (wave.getRelativePath(), pathBefore);
    wave.loadFromFile (folder.getChildFile ("Factory"));
    EXPECT_EQ (wave.getRelativePath(), "Factory");
    EXPECT_EQ (listener.changes, 0);
    EXPECT_EQ (wave.getDisplayName(), "b\\2");
    EXPECT_EQ (table0(), samplesBefore);
}

// What a restore asks for is what the next save names, whether or not it loads: a shape that
// is missing now (its pack not installed yet, renamed, on a drive not mounted) comes back with
// the patch once its file is there. Only a shape read from its file plays something new.
TEST_F (WaveLoadTest, StoredPathsAreSavedBackWhetherOrNotTheyLoad)
{
    const auto before = table0();
    ASSERT_TRUE (vardextest::writeWave (folder.getChildFile ("Factory/LFOs/Saw.wav"), vardextest::sawCycle (2048)));
    ASSERT_TRUE (vardextest::writeWave (folder.getChildFile ("Factory/LFOs/Loud.WAV"), vardextest::sawCycle (2048)));

    struct Case { const char* stored; const char* expectedName; const char* expectedPath; };
    const Case cases[] = {
        { "Factory\\LFOs\\Gone.wav", "Gone-MISSING", "Factory\\LFOs\\Gone.wav" },
        { "Factory/LFOs/Gone.wav", "Gone-MISSING", "Factory\\LFOs\\Gone.wav" },
        { "Elsewhere\\LFOs\\Good.wav", "Good-MISSING", "Elsewhere\\LFOs\\Good.wav" },
        { "Factory\\LFOs\\Loud.WAV", "Loud-MISSING", "Factory\\LFOs\\Loud.WAV" },
        { "..\\Secret.wav", "Secret-MISSING", "..\\Secret.wav" },
        { "Factory/../../Secret.wav", "Secret-MISSING", "Factory\\..\\..\\Secret.wav" },
        { "/etc/Secret.wav", "Secret-MISSING", "\\etc\\Secret.wav" },
        { "C:\\Shapes\\Secret.wav", "Secret-MISSING", "C:\\Shapes\\Secret.wav" },
        // A folder is no shape and is not shown as a missing one, but its path is the patch's.
        { "Factory\\LFOs", "Good", "Factory\\LFOs" },
        { "", "Good", "" },
    };
    for (const auto& c : cases)
    {
        wave.loadFromFile (good);
        ASSERT_EQ (wave.getRelativePath(), "Factory\\LFOs\\Good.wav");
        wave.loadFromStoredPath (c.stored, false);
        EXPECT_EQ (wave.getDisplayName(), c.expectedName) << c.stored;
        EXPECT_EQ (table0(), before) << c.stored;
        EXPECT_EQ (wave.getRelativePath(), c.expectedPath) << c.stored;
    }

    // A shape that loads is saved under the file it was read from.
    wave.loadFromStoredPath ("Factory/LFOs/Saw.wav", false);
    EXPECT_EQ (wave.getDisplayName(), "Saw");
    EXPECT_NE (table0(), before);
    EXPECT_EQ (wave.getRelativePath(), "Factory\\LFOs\\Saw.wav");

    // With no content folder at all, nothing resolves, and every path is kept as it came.
    BandlimitedWavetable homeless ("l2Wa", 4096);
    homeless.setFolder (folder.getChildFile ("Not Installed").getFullPathName());
    homeless.loadFromStoredPath ("Factory\\LFOs\\Good.wav", false);
    EXPECT_EQ (homeless.getDisplayName(), "Good-MISSING");
    EXPECT_EQ (homeless.getRelativePath(), "Factory\\LFOs\\Good.wav");
    homeless.loadFromStoredPath ("", false);
    EXPECT_EQ (homeless.getRelativePath(), "");
}

TEST_F (WaveLoadTest, EditedWavesIgnoreLoads)
{
    const auto before = table0();
    auto other = folder.getChildFile ("Other.wav");
    ASSERT_TRUE (vardextest::writeWave (other, vardextest::sawCycle (2048)));

    wave.setEdited (true);
    wave.loadFromFile (other);
    wave.loadByName ("Other");
    EXPECT_EQ (table0(), before);
    EXPECT_EQ (wave.getDisplayName(), "Good");
    EXPECT_EQ (listener.changes, 0);

    wave.setEdited (false);
    wave.loadByName ("Other");
    EXPECT_EQ (wave.getDisplayName(), "Other");
    EXPECT_NE (table0(), before);
}

TEST (Wavetable, StoredPathsResolveOnlyInsideTheFolder)
{
    Wavetable wave;
    const auto folder = vardextest::makeTemporaryFolder ("Expansions");
    wave.setFolder (folder.getFullPathName());

    EXPECT_EQ (wave.setRelativePath (folder.getChildFile ("Factory/Wavetables/Basic Analog.wt").getFullPathName()),
               "Factory\\Wavetables\\Basic Analog.wt");

    struct Case { const char* stored; const char* expected; };
    const Case cases[] = {
        { "Factory\\Wavetables\\Basic Analog.wt", "Factory/Wavetables/Basic Analog.wt" },
        { "Factory/LFOs/CLEAN-SINE.wav", "Factory/LFOs/CLEAN-SINE.wav" },
        { "..\\..\\secret.wav", nullptr },
        { "Factory/../../secret.wav", nullptr },
        { "/etc/passwd", nullptr },
        { "\\\\server\\share.wav", nullptr },
        { "C:\\Users\\x.wav", nullptr },
        { ":\\Users\\x.wav", nullptr },
        { "", nullptr },
    };

    for (const auto& c : cases)
    {
        const auto resolved = wave.resolveStoredPath (c.stored);
        if (c.expected == nullptr)
            EXPECT_EQ (resolved, juce::File()) << c.stored;
        else
            EXPECT_EQ (resolved, folder.getChildFile (c.expected)) << c.stored;
    }
}

} // namespace WavetableTests
