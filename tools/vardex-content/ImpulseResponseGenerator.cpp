#include "tools/vardex-content/ImpulseResponseGenerator.h"
#include <cmath>
#include <vector>

namespace vardexcontent
{

namespace
{
constexpr int sampleRate = 44100;
constexpr int numFrames = 264600; // 6.0 s

/** xorshift64*: fixed arithmetic, so the response is the same on every platform. */
struct NoiseSource
{
    juce::uint64 state;
    double next() noexcept
    {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        const auto r = state * 2685821657736338717ULL;
        return (double) (r >> 11) * (1.0 / 9007199254740992.0) * 2.0 - 1.0;
    }
};

/** Two one-pole lowpasses in series. */
struct Smoother
{
    double c, a = 0.0, b = 0.0;
    explicit Smoother (double cutoffHz) : c (std::exp (-2.0 * juce::MathConstants<double>::pi * cutoffHz / sampleRate)) {}
    double process (double x) noexcept
    {
        a = (1.0 - c) * x + c * a;
        b = (1.0 - c) * a + c * b;
        return b;
    }
};

std::vector<double> synthesiseHall()
{
    NoiseSource noise { 0x5eedba11u };
    Smoother lowSplit (350.0), highSplit (3200.0), air (9000.0);
    std::vector<double> out ((size_t) numFrames, 0.0);

    // Decay per band: the lows ring longest, the highs die first, as in a large hall.
    const double rtLow = 3.4, rtMid = 2.7, rtHigh = 1.5;
    const double k = std::log (1000.0); // 60 dB
    const double predelay = 0.012;

    for (int i = 0; i < numFrames; ++i)
    {
        const double t = (double) i / sampleRate;
        const double n = noise.next();
        const double low = lowSplit.process (n);
        const double belowHigh = highSplit.process (n);
        const double mid = belowHigh - low;
        const double high = n - belowHigh;

        const double tt = juce::jmax (0.0, t - predelay);
        const double buildUp = 1.0 - std::exp (-tt / 0.025); // diffusion builds up over ~25 ms
        const double gate = t < predelay ? 0.0 : 1.0;
        const double shaped = 2.2 * low * std::exp (-k * tt / rtLow)
                            + 1.0 * mid * std::exp (-k * tt / rtMid)
                            + 0.35 * high * std::exp (-k * tt / rtHigh);
        out[(size_t) i] = air.process (shaped * buildUp * gate);
    }

    // Early reflections: a direct spike and a dozen sparse echoes in the first 90 ms.
    out[(size_t) (predelay * sampleRate)] += 0.9;
    for (int r = 0; r < 12; ++r)
    {
        const double time = predelay + 0.006 + 0.08 * (0.5 * (noise.next() + 1.0));
        const double gain = 0.55 * std::exp (-(time - predelay) / 0.05) * (noise.next() > 0.0 ? 1.0 : -1.0);
        out[(size_t) (time * sampleRate)] += gain;
    }

    // Fade the last 100 ms to silence so the file ends without a step.
    const int fade = sampleRate / 10;
    for (int i = 0; i < fade; ++i)
        out[(size_t) (numFrames - fade + i)] *= 0.5 * (1.0 + std::cos (juce::MathConstants<double>::pi * i / fade));

    double peak = 0.0;
    for (auto v : out)
        peak = juce::jmax (peak, std::abs (v));
    for (auto& v : out)
        v *= 0.89 / peak;

    return out;
}

void writeLittleEndian (juce::MemoryOutputStream& out, juce::uint32 value, int bytes)
{
    for (int b = 0; b < bytes; ++b)
        out.writeByte ((char) ((value >> (8 * b)) & 0xff));
}
} // namespace

juce::MemoryBlock makeBuiltInImpulseResponse()
{
    const auto samples = synthesiseHall();
    constexpr juce::uint32 dataBytes = (juce::uint32) numFrames * 3;

    // LIST chunk: "INFO" + one ISFT entry of 42 bytes = 54 bytes of payload.
    juce::MemoryBlock info;
    {
        juce::MemoryOutputStream s (info, false);
        s.write ("INFO", 4);
        s.write ("ISFT", 4);
        writeLittleEndian (s, 42, 4);
        char text[42] = {};
        const char* name = "Vardex Synth built-in hall response";
        std::memcpy (text, name, std::strlen (name));
        s.write (text, sizeof (text));
    }

    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    const juce::uint32 riffSize = 4 + (8 + 16) + (8 + dataBytes) + (8 + (juce::uint32) info.getSize());
    out.write ("RIFF", 4);
    writeLittleEndian (out, riffSize, 4);
    out.write ("WAVE", 4);

    out.write ("fmt ", 4);
    writeLittleEndian (out, 16, 4);
    writeLittleEndian (out, 1, 2);              // PCM
    writeLittleEndian (out, 1, 2);              // mono
    writeLittleEndian (out, sampleRate, 4);
    writeLittleEndian (out, sampleRate * 3, 4); // bytes per second
    writeLittleEndian (out, 3, 2);              // block align
    writeLittleEndian (out, 24, 2);

    out.write ("data", 4);
    writeLittleEndian (out, dataBytes, 4);
    for (auto v : samples)
    {
        const auto q = (juce::int32) std::lround (juce::jlimit (-1.0, 1.0, v) * 8388607.0);
        writeLittleEndian (out, (juce::uint32) q, 3);
    }

    out.write ("LIST", 4);
    writeLittleEndian (out, (juce::uint32) info.getSize(), 4);
    out.write (info.getData(), info.getSize());
    out.flush();
    return block;
}

bool writeBuiltInImpulseResponse (const juce::File& target, juce::String& error)
{
    const auto data = makeBuiltInImpulseResponse();
    target.getParentDirectory().createDirectory();
    if (! target.replaceWithData (data.getData(), data.getSize()))
    {
        error = "cannot write " + target.getFullPathName();
        return false;
    }
    return true;
}

} // namespace vardexcontent
