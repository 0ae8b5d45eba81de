// The real-output inverse transform that builds the band-limited tables, checked against the
// complex transform, and the tables it builds: the same as the complex-transform build, and
// the same whether frames are built one by one or many at once.
#include <gtest/gtest.h>
#include "engine/wavetable/RealInverseFFT.h"
#include "engine/wavetable/MultiBandlimitedWavetable.h"
#include "WaveFileFixtures.h"
#include <cmath>

using namespace calvet;

namespace
{
/** The tables as the complex transform of the whole length builds them: bins below the
    table's count kept, transformed, read backwards, scaled, offset by the mean, attenuated. */
std::vector<float> tablesByComplexTransform (const std::vector<float>& cycle, int n)
{
    const int count = (int) cycle.size();
    double mean = 0.0;
    // The mean is summed and divided in single precision and only then widened, so it carries
    // float rounding even though the transform works in double.
    float floatSum = 0.0f;
    for (float s : cycle)
        floatSum += s;
    mean = (double) (floatSum / (float) count);

    std::vector<double> inRe (cycle.begin(), cycle.end()), inIm ((size_t) count, 0.0);
    performComplexFFT (count, inRe.data(), inIm.data());
    // The mean is added back separately for each table. Left in, bin 0 would hold count times the
    // mean and, after division by count / 2, add it twice more.
    inRe[0] = inIm[0] = 0.0;
    // The bound matters for cycles shorter than half the table: with n = 4096 the index is 2047,
    // past the end of a 1024-sample cycle.
    if (n / 2 - 1 < count)
        inRe[(size_t) (n / 2 - 1)] = inIm[(size_t) (n / 2 - 1)] = 0.0;

    // Each table takes n + 1 floats, the last repeating the first so that the cycle closes on
    // itself.
    std::vector<float> tables ((size_t) (48 * (n + 1)));
    for (int t = 0; t < 48; ++t)
    {
        const int note = 24 + 2 * t;
        // A cycle has no usable bins above half its own length, so 1024 samples give at most 512
        // bins whatever the note allows.
        const int bins = std::min (BandlimitedWavetable::binsKeptForNote (note, n), std::min (count, n) / 2);
        std::vector<double> re ((size_t) n, 0.0), im ((size_t) n, 0.0);
        // Only the lower half of the spectrum is filled. The missing mirror half is made up for by
        // dividing by count / 2 instead of count.
        std::copy (inRe.begin(), inRe.begin() + bins, re.begin());
        std::copy (inIm.begin(), inIm.begin() + bins, im.begin());
        performComplexFFT (n, re.data(), im.data());
        // Applying the same transform twice gives the signal reversed in time, hence the backward
        // read: k = 0 takes sample 0, k = 1 takes sample n - 1.
        for (int k = 0; k < n; ++k)
            tables[(size_t) (t * (n + 1) + k)] = (float) ((re[(size_t) ((n - k) % n)] / (count / 2) + mean) * BandlimitedWavetable::gainForNote (note));
        tables[(size_t) (t * (n + 1) + n)] = tables[(size_t) (t * (n + 1))];
    }
    return tables;
}
}

TEST (RealInverseFFT, EqualsTheComplexTransformOfTheOneSidedSpectrum)
{
    struct Case { int n, bins; };
    // The bin counts run from none at all up to the full n / 2, for the smallest and the largest
    // size alike.
    const Case cases[] = { { 4, 0 }, { 4, 1 }, { 4, 2 }, { 8, 3 }, { 64, 1 }, { 64, 17 }, { 64, 32 },
                           { 4096, 2 }, { 4096, 674 }, { 4096, 2047 }, { 4096, 2048 } };
    for (const auto& c : cases)
    {
        juce::Random random (c.n * 31 + c.bins);
        std::vector<double> re ((size_t) c.n, 0.0), im ((size_t) c.n, 0.0);
        for (int j = 0; j < c.bins; ++j)
        {
            re[(size_t) j] = random.nextDouble() * 2.0 - 1.0;
            im[(size_t) j] = random.nextDouble() * 2.0 - 1.0;
        }

        RealInverseFFT inverse (c.n);
        // The filler shows up samples that were never written; with 0 bins the expected output is
        // all zeros.
        std::vector<double> out ((size_t) c.n, 99.0);
        inverse.synthesise (re.data(), im.data(), c.bins, out.data());

        // This overwrites re and im in place, so it has to come after synthesise has read them.
        performComplexFFT (c.n, re.data(), im.data());
        for (int m = 0; m < c.n; ++m)
            ASSERT_NEAR (out[(size_t) m], re[(size_t) m], 1e-12 * c.n) << "n " << c.n << " bins " << c.bins << " sample " << m;
    }
}

TEST (RealInverseFFT, BandLimitedTablesEqualThoseOfTheComplexTransform)
{
    juce::Random random (7);
    std::vector<float> noise (4096);
    for (auto& s : noise)
        s = random.nextFloat() * 2.0f - 1.0f;

    const std::pair<const char*, std::vector<float>> cycles[] = {
        { "saw 2048", vardextest::sawCycle (2048, 0.1f) },
        { "noise 4096", noise },
        { "sine 1024", vardextest::sineCycle (1024, 3) },
    };
    for (const auto& [name, cycle] : cycles)
    {
        BandlimitedWavetable wave (4096, 48);
        wave.setData (cycle.data(), (int) cycle.size());
        const auto expected = tablesByComplexTransform (cycle, 4096);
        float worst = 0.0f;
        // Keeping just the largest difference gives one failure per cycle instead of up to
        // 196,656.
        for (size_t i = 0; i < expected.size(); ++i)
            worst = std::max (worst, std::abs (wave.getData()[i] - expected[i]));
        EXPECT_LT (worst, 2.0e-6f) << name;
    }
}

TEST (RealInverseFFT, FramesBuiltTogetherEqualFramesBuiltAlone)
{
    std::vector<std::vector<float>> arrays;
    for (int i = 0; i < 24; ++i)
    {
        // Sine and saw arguments both change with i, so frames stored in the wrong order would not
        // match.
        auto cycle = vardextest::sineCycle (2048, 1 + i, 0.5f);
        const auto saw = vardextest::sawCycle (2048, 0.01f * (float) i);
        for (size_t k = 0; k < cycle.size(); ++k)
            cycle[k] += 0.5f * saw[k];
        arrays.push_back (std::move (cycle));
    }

    for (bool async : { false, true })
    {
        MultiBandlimitedWavetable table ("o1Tab");
        table.setFromFrameArrays (arrays, async);
        // Running the message loop in short slices lets messages posted to this thread arrive
        // while the test waits.
        while (table.isLoading())
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        ASSERT_EQ (table.getNumFrames(), (int) arrays.size());

        for (size_t i = 0; i < arrays.size(); ++i)
        {
            BandlimitedWavetable alone (4096, 48);
            alone.setData (arrays[i].data(), 2048);
            // The comparison is exact over all 48 * 4097 floats, with no tolerance.
            EXPECT_TRUE (std::equal (alone.getData(), alone.getData() + 48 * 4097, table.getFrame ((int) i)->getData()))
                << "frame " << i << (async ? " in the background" : "");
        }
    }
}
