// The voice's ladder must give exactly what JUCE's ladder gives for the same calls.
#include <gtest/gtest.h>
#include "engine/filters/VoiceLadderFilter.h"

#include <random>

namespace
{
// JUCE keeps these two functions protected; the using declarations make them public so the test
// can step the reference one sample at a time.
struct JuceLadder : juce::dsp::LadderFilter<float>
{
    using juce::dsp::LadderFilter<float>::processSample;
    using juce::dsp::LadderFilter<float>::updateSmoothers;
};
} // namespace

TEST (VoiceLadderFilter, SamplesEqualJucesLadder)
{
    using Mode = juce::dsp::LadderFilterMode;
    // A fixed seed makes a failure repeatable. The generator runs on through the loops, so each
    // combination gets different noise.
    std::mt19937 random (11);
    std::uniform_real_distribution<float> audio (-3.0f, 3.0f); // past the saturation table's ends

    for (auto mode : { Mode::LPF12, Mode::LPF24, Mode::HPF12, Mode::HPF24, Mode::BPF12, Mode::BPF24 })
        for (float drive : { 1.0f, 1.2f, 6.0f, 11.0f })
            for (bool pair : { false, true })
            {
                JuceLadder reference;
                calvet::VoiceLadderFilter ladder;
                reference.prepare ({ 48000.0, 4096, 2 });
                ladder.prepareForVoice (48000.0);
                reference.setMode (mode);
                ladder.switchMode (mode);
                reference.setDrive (drive);
                ladder.setDrive (drive);

                for (int n = 0; n < 6000; ++n)
                {
                    // Cutoff sweeps and jumps, resonance steps: the smoothers run all the while.
                    if (n % 500 == 0)
                    {
                        // Steps through 0, 0.25, 0.5, 0.75 and 1, then starts again at 0 from
                        // sample 2500.
                        const float resonance = (float) ((n / 500) % 5) * 0.25f;
                        reference.setResonance (resonance);
                        ladder.setResonance (resonance);
                    }
                    // The sweep climbs from 40 Hz to about 16 kHz over 3000 samples; after that
                    // the cutoff jumps between 300 Hz and 9 kHz every 500 samples.
                    const float cutoff = n < 3000 ? 40.0f * std::pow (1.002f, (float) n) : (n % 1000 < 500 ? 300.0f : 9000.0f);
                    reference.setCutoffFrequencyHz (cutoff);
                    ladder.setCutoffFrequencyHz (cutoff);
                    // Both advance exactly once per frame, before either channel; an extra step on
                    // one side would shift its ramps and break the exact comparison.
                    reference.updateSmoothers();
                    ladder.advanceSmoothers();

                    // The right channel falls silent for 350 of every 700 samples, so the decaying
                    // tail is compared too and the two channels can't be mixed up unnoticed.
                    const float l = audio (random), r = n % 700 < 350 ? audio (random) : 0.0f;
                    const float expectedLeft = reference.processSample (l, 0);
                    const float expectedRight = reference.processSample (r, 1);
                    float left = l, right = r;
                    if (pair)
                        ladder.processPair (left, right);
                    else
                    {
                        left = ladder.processChannel (l, 0);
                        right = ladder.processChannel (r, 1);
                    }
                    // Compared bit for bit, without a tolerance: reordering float operations in
                    // the voice's ladder can be enough to fail here.
                    ASSERT_EQ (expectedLeft, left) << (int) mode << " drive " << drive << " sample " << n;
                    ASSERT_EQ (expectedRight, right) << (int) mode << " drive " << drive << " sample " << n;
                }

                // A mode change clears the state in both.
                const auto other = mode == Mode::LPF12 ? Mode::HPF24 : Mode::LPF12;
                // The other mode is chosen to differ from the current one in every case, since
                // switching to the same mode keeps the state.
                reference.setMode (other);
                ladder.switchMode (other);
                reference.updateSmoothers();
                ladder.advanceSmoothers();
                EXPECT_EQ (reference.processSample (0.5f, 0), ladder.processChannel (0.5f, 0));
            }
}
