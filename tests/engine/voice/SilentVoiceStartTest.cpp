// A note that starts on a silent voice plays the settings as they are now: the first note
// after a change made while nothing sounded renders as the same project does after it is
// saved and reopened.
#include "core/VardexAudioProcessor.h"
#include "core/QuixAudioParameter.h"
#include <gtest/gtest.h>
#include <cmath>

namespace SilentVoiceStartTests
{

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 256;

/** The normalised value whose real value lies nearest to real. */
float normalisedFor (calvet::QuixAudioParameter& parameter, float real)
{
    float best = 0.0f, bestDistance = std::numeric_limits<float>::max();
    for (int i = 0; i <= 10000; ++i)
    {
        const float v = (float) i / 10000.0f;
        const float distance = std::abs (parameter.getRealValueFor (v) - real);
        if (distance < bestDistance)
        {
            bestDistance = distance;
            best = v;
        }
    }
    return best;
}

void set (VardexAudioProcessor& processor, const char* id, float real)
{
    auto* parameter = processor.getPluginState().getParameter (id);
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (normalisedFor (*parameter, real));
}

/** Renders seconds of audio (left channel), with an optional MIDI message at its start. */
std::vector<float> render (VardexAudioProcessor& processor, double seconds, const juce::MidiMessage* message = nullptr)
{
    std::vector<float> out;
    const int total = (int) (seconds * rate);
    juce::AudioBuffer<float> buffer (2, blockSize);
    for (int done = 0; done < total; done += blockSize)
    {
        buffer.clear();
        juce::MidiBuffer midi;
        if (message != nullptr && done == 0)
            midi.addEvent (*message, 0);
        processor.processBlock (buffer, midi);
        out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
    }
    return out;
}

void shapePatch (VardexAudioProcessor& processor, int filterType)
{
    set (processor, "fTyp", (float) filterType);
    set (processor, "osRt", 1.0f); // oscillator phases restart with each note: nothing free-runs
}

double maxDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    double worst = 0.0;
    for (size_t i = 0; i < std::min (a.size(), b.size()); ++i)
        worst = std::max (worst, (double) std::abs (a[i] - b[i]));
    return worst;
}

double rms (const std::vector<float>& x)
{
    double sum = 0.0;
    for (float v : x)
        sum += (double) v * v;
    return std::sqrt (sum / (double) juce::jmax ((size_t) 1, x.size()));
}
} // namespace

TEST (SilentVoiceStart, FirstNoteAfterAChangeMatchesTheReopenedProject)
{
    const auto noteOn = juce::MidiMessage::noteOn (1, 48, (juce::uint8) 100);
    const auto noteOff = juce::MidiMessage::noteOff (1, 48);

    // Types: 1 state-variable lowpass, 5 ladder lowpass.
    for (int filterType : { 1, 5 })
    {
        SCOPED_TRACE (filterType);

        // Played live: a note at a dark cutoff ends, the host opens the cutoff while nothing
        // sounds, then the next note starts.
        VardexAudioProcessor live;
        live.prepareToPlay (rate, blockSize);
        shapePatch (live, filterType);
        set (live, "cut", 200.0f);
        render (live, 0.3, &noteOn);
        render (live, 4.0, &noteOff);
        set (live, "cut", 6000.0f);
        const auto played = render (live, 0.2, &noteOn);

        // The same settings saved and reopened in a new instance.
        juce::MemoryBlock saved;
        live.getStateInformation (saved);
        VardexAudioProcessor reopened;
        reopened.setStateInformation (saved.getData(), (int) saved.getSize());
        reopened.prepareToPlay (rate, blockSize);
        const auto replayed = render (reopened, 0.2, &noteOn);

        ASSERT_GT (rms (played), 1.0e-3);
        EXPECT_LT (maxDifference (played, replayed), 1.0e-4 * juce::jmax (1.0, rms (played) * 10.0));
    }
}

} // namespace SilentVoiceStartTests
