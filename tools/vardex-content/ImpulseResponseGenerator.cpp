#include "tools/vardex-content/ImpulseResponseGenerator.h"
#include <cmath>
#include <vector>

namespace vardexcontent
{

namespace
{
constexpr int sampleRate = 44100;
constexpr int cathedralFrames = 264600; // 6.0 s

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

/** Fades the last 100 ms to silence, so the file ends without a step, and brings the peak
    to 0.89. */
void fadeOutAndNormalise (std::vector<double>& out)
{
    const int fade = sampleRate / 10;
    const auto frames = (int) out.size();
    for (int i = 0; i < fade; ++i)
        out[(size_t) (frames - fade + i)] *= 0.5 * (1.0 + std::cos (juce::MathConstants<double>::pi * i / fade));

    double peak = 0.0;
    for (auto v : out)
        peak = juce::jmax (peak, std::abs (v));
    for (auto& v : out)
        v *= 0.89 / peak;
}

std::vector<double> synthesiseHall()
{
    NoiseSource noise { 0x5eedba11u };
    Smoother lowSplit (350.0), highSplit (3200.0), air (9000.0);
    std::vector<double> out ((size_t) cathedralFrames, 0.0);

    // Decay per band: the lows ring longest, the highs die first, as in a large hall.
    const double rtLow = 3.4, rtMid = 2.7, rtHigh = 1.5;
    const double k = std::log (1000.0); // 60 dB
    const double predelay = 0.012;

    for (int i = 0; i < cathedralFrames; ++i)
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

    fadeOutAndNormalise (out);
    return out;
}

/** A space the factory responses are drawn from: a shoebox room heard from one seat (its
    image sources give the early reflections), a diffuse tail whose echo density grows with
    the square of time as in a real room of that volume, and a decay time that changes
    with frequency. A plate has no room: no direct sound, no early reflections, a tail dense
    from the first millisecond. */
struct Space
{
    const char* name;
    const char* description;           // the WAV file's ISFT text
    juce::uint64 seed;
    double seconds;                    // length of the file
    double size[3];                    // metres; all 0 for a plate
    double source[3], listener[3];     // metres from one corner
    double wallReflection;             // pressure reflection of the walls, all bands alike
    double scattering;                 // how many each reflection splits into (seats, balconies, ornament)
    double earlyEnd;                   // seconds after the direct sound by which the tail has taken over
    double rtLow, rtMid, rtHigh;       // reverberation time (60 dB) at 125 Hz, 1 kHz and 8 kHz
    double levelLow, levelMid, levelHigh; // the tail's level at those frequencies
    double airHz;                      // final lowpass: air and the walls take the top off
    double buildUpSeconds;             // how fast a plate's tail reaches full level

    bool isRoom() const noexcept { return size[0] > 0.0; }
    double volume() const noexcept { return size[0] * size[1] * size[2]; }
};

std::vector<Space> factorySpaces()
{
    return {
        // A living room: strong early reflections from close walls, lows ringing a little
        // longer than the mids, dull highs; 0.45 s at 1 kHz.
        { "Room", "Vardex Synth room response", 0x0f0f5eedu, 1.2,
          { 5.2, 4.1, 2.7 }, { 1.3, 1.1, 1.4 }, { 3.7, 2.9, 1.2 }, 0.88, 1.0, 0.06,
          0.6, 0.45, 0.28, 1.3, 1.0, 0.5, 9000.0, 0.0 },
        // A shoebox concert hall heard from the stalls near a side wall: the first lateral
        // reflection some 14 ms after the direct sound, a tail that builds up over a hundred
        // milliseconds and rings 2.1 s at 1 kHz, warm lows, soft highs.
        { "Hall", "Vardex Synth hall response", 0x4a11bead5u, 4.0,
          { 42.0, 20.0, 17.0 }, { 6.0, 9.0, 1.5 }, { 24.0, 5.5, 1.2 }, 0.84, 3.0, 0.15,
          2.6, 2.1, 1.3, 1.4, 1.0, 0.45, 8000.0, 0.0 },
        // A plate: dense at once, bright (the highs ring nearly as long as the mids), light in
        // the lows, 2.3 s at 1 kHz.
        { "Plate", "Vardex Synth plate response", 0x91a7e5eedu, 4.0,
          { 0.0, 0.0, 0.0 }, { 0.0, 0.0, 0.0 }, { 0.0, 0.0, 0.0 }, 0.0, 0.0, 0.0,
          1.4, 2.3, 2.0, 0.45, 1.0, 0.9, 13000.0, 0.004 },
    };
}

/** A value given at 125 Hz, 1 kHz and 8 kHz, interpolated on octaves between them and held
    beyond them. */
double acrossOctaves (double hz, double low, double mid, double high) noexcept
{
    const double position = juce::jlimit (0.0, 2.0, std::log2 (hz / 125.0) / 3.0);
    return position < 1.0 ? low + (mid - low) * position : mid + (high - mid) * (position - 1.0);
}

/** Direct-form biquad lowpass (the usual bilinear design). */
struct Lowpass
{
    double b0, b1, b2, a1, a2, x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;

    Lowpass (double hz, double q)
    {
        const double w = 2.0 * juce::MathConstants<double>::pi * hz / sampleRate;
        const double alpha = std::sin (w) / (2.0 * q), a0 = 1.0 + alpha;
        b0 = b2 = (1.0 - std::cos (w)) / 2.0 / a0;
        b1 = (1.0 - std::cos (w)) / a0;
        a1 = -2.0 * std::cos (w) / a0;
        a2 = (1.0 - alpha) / a0;
    }

    double process (double x) noexcept
    {
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

/** Fourth-order Butterworth lowpass: 24 dB an octave, so neighbouring bands barely overlap. */
struct SteepLowpass
{
    Lowpass first, second;
    explicit SteepLowpass (double hz) : first (hz, 0.5412), second (hz, 1.3066) {}
    double process (double x) noexcept { return second.process (first.process (x)); }
};

/** One-pole lowpass: the walls' and the air's dulling. */
struct OnePole
{
    double c, state = 0.0;
    explicit OnePole (double cutoffHz) : c (std::exp (-2.0 * juce::MathConstants<double>::pi * cutoffHz / sampleRate)) {}
    double process (double x) noexcept { return state = (1.0 - c) * x + c * state; }
};

/** The room's reflections up to earlyEnd after the direct sound, by the image-source method:
    each image of the source in the walls arrives after its distance over the speed of sound,
    at 1 / distance, weakened by the wall reflection once per wall it bounced off. The direct
    sound is at 1.0, 'start' seconds into the file. */
std::vector<double> earlyReflections (const Space& space, int numFrames, double start)
{
    constexpr double speedOfSound = 343.0;
    std::vector<double> out ((size_t) numFrames, 0.0);

    double directDistance = 0.0;
    for (int axis = 0; axis < 3; ++axis)
        directDistance += juce::square (space.source[axis] - space.listener[axis]);
    directDistance = std::sqrt (directDistance);

    const double longest = directDistance + speedOfSound * space.earlyEnd;
    auto range = [longest] (double length) { return (int) std::ceil (longest / (2.0 * length)) + 1; };
    const int qx = range (space.size[0]), qy = range (space.size[1]), qz = range (space.size[2]);

    auto add = [&] (double distance, double gain)
    {
        // Split between the two nearest samples, so the gaps between reflections are exact.
        const double position = (start + (distance - directDistance) / speedOfSound) * sampleRate;
        const int index = (int) position;
        const double fraction = position - index;
        if (index >= 0 && index + 1 < numFrames)
        {
            out[(size_t) index] += gain * (1.0 - fraction);
            out[(size_t) index + 1] += gain * fraction;
        }
    };

    // An image coordinate is 2 q L + s or 2 q L - s; the second has bounced off the wall once
    // more: |2q| walls for the first, |2q - 1| for the second.
    for (int x = -qx; x <= qx; ++x)
        for (int y = -qy; y <= qy; ++y)
            for (int z = -qz; z <= qz; ++z)
                for (int mirror = 0; mirror < 8; ++mirror)
                {
                    const int q[3] = { x, y, z };
                    double distance = 0.0;
                    int bounces = 0;
                    for (int axis = 0; axis < 3; ++axis)
                    {
                        const bool flipped = (mirror >> axis) & 1;
                        const double image = 2.0 * q[axis] * space.size[axis] + (flipped ? -space.source[axis] : space.source[axis]);
                        distance += juce::square (image - space.listener[axis]);
                        bounces += std::abs (2 * q[axis] - (flipped ? 1 : 0));
                    }
                    distance = std::sqrt (distance);
                    if (distance > longest)
                        continue;
                    add (distance, std::pow (space.wallReflection, bounces) * directDistance / distance);
                }

    // Every bounce takes some of the top off.
    OnePole walls (6000.0);
    const int direct = (int) (start * sampleRate);
    for (int i = direct + 2; i < numFrames; ++i)
        out[(size_t) i] = walls.process (out[(size_t) i]);
    return out;
}

/** x through a steep lowpass forwards and then backwards: no phase shift, so the difference
    of two of them keeps only what lies between their cutoffs. */
std::vector<double> zeroPhaseLowpass (std::vector<double> x, double hz)
{
    SteepLowpass forwards (hz), backwards (hz);
    for (auto& v : x)
        v = forwards.process (v);
    for (auto v = x.rbegin(); v != x.rend(); ++v)
        *v = backwards.process (*v);
    return x;
}

/** The diffuse tail, at unit level: pulses of random sign and size whose rate grows as
    4 pi c^3 t^2 / V (the reflections a room of volume V brings per second, t after the sound
    left its source), times the scattering, until they fill every sample, each as loud as its
    share of the time; split into nine octave bands (differences of zero-phase lowpasses, so
    the bands add up to the input exactly) that each die away at their own rate. A plate's
    pulses fill every sample from the start. */
std::vector<double> diffuseTail (const Space& space, int frames, double start, double travelTime)
{
    constexpr double speedOfSound = 343.0;
    NoiseSource noise { space.seed };
    std::vector<double> pulses ((size_t) frames, 0.0);

    const double growth = space.isRoom()
                        ? space.scattering * 4.0 * juce::MathConstants<double>::pi * std::pow (speedOfSound, 3.0) / space.volume()
                        : 0.0;
    for (int i = 0; i < frames; ++i)
    {
        const double t = (double) i / sampleRate - start;
        if (t <= 0.0)
            continue;
        const double sinceEmission = t + travelTime;
        const double chance = space.isRoom() ? juce::jmin (1.0, growth * sinceEmission * sinceEmission / sampleRate) : 1.0;
        const double draw = 0.5 * (noise.next() + 1.0);
        // Near-normal sizes: four uniform draws added (variance 4/3, scaled to 1).
        const double size = (noise.next() + noise.next() + noise.next() + noise.next()) * 0.8660254037844386;
        if (draw < chance)
            pulses[(size_t) i] = size / std::sqrt (chance);
        if (space.buildUpSeconds > 0.0)
            pulses[(size_t) i] *= 1.0 - std::exp (-t / space.buildUpSeconds);
    }

    // Band b is centred on 62.5 Hz x 2^b; its edges lie half an octave either side.
    constexpr int numBands = 9;
    const double k = std::log (1000.0); // 60 dB
    std::vector<double> out ((size_t) frames, 0.0), below ((size_t) frames, 0.0);
    for (int band = 0; band < numBands; ++band)
    {
        const double centre = 62.5 * std::pow (2.0, band);
        const double level = acrossOctaves (centre, space.levelLow, space.levelMid, space.levelHigh);
        const double rate = k / acrossOctaves (centre, space.rtLow, space.rtMid, space.rtHigh);
        auto upTo = band + 1 < numBands ? zeroPhaseLowpass (pulses, centre * std::sqrt (2.0)) : pulses;
        for (int i = 0; i < frames; ++i)
        {
            const double t = juce::jmax (0.0, (double) i / sampleRate - start);
            out[(size_t) i] += level * std::exp (-rate * t) * (upTo[(size_t) i] - below[(size_t) i]);
        }
        below = std::move (upTo);
    }
    return out;
}

double energy (const std::vector<double>& x, int from, int to)
{
    double sum = 0.0;
    for (int i = juce::jmax (0, from); i < juce::jmin ((int) x.size(), to); ++i)
        sum += x[(size_t) i] * x[(size_t) i];
    return sum;
}

std::vector<double> synthesiseSpace (const Space& space)
{
    const int numFrames = (int) std::lround (space.seconds * sampleRate);
    constexpr double start = 100.0 / sampleRate; // the direct sound, on a sample just after the file starts
    std::vector<double> out;

    if (space.isRoom())
    {
        double directDistance = 0.0;
        for (int axis = 0; axis < 3; ++axis)
            directDistance += juce::square (space.source[axis] - space.listener[axis]);
        const double travelTime = std::sqrt (directDistance) / 343.0;

        out = earlyReflections (space, numFrames, start);
        auto tail = diffuseTail (space, numFrames, start, travelTime);

        // The tail rises from the direct sound to full level at earlyEnd, filling the gaps
        // between the first reflections as a real room's diffusing surfaces do; the images fade
        // out over the second half of that time. Levelled so both carry the same energy there,
        // the hand-over is seamless.
        const int direct = (int) (start * sampleRate);
        const int fadeFrom = (int) ((start + 0.5 * space.earlyEnd) * sampleRate);
        const int fadeTo = (int) ((start + space.earlyEnd) * sampleRate);
        const double level = std::sqrt (energy (out, fadeFrom, fadeTo) / energy (tail, fadeFrom, fadeTo));
        auto rise = [] (double x) { return 0.5 - 0.5 * std::cos (juce::MathConstants<double>::pi * juce::jlimit (0.0, 1.0, x)); };
        for (int i = 0; i < numFrames; ++i)
        {
            const double images = 1.0 - rise ((double) (i - fadeFrom) / (fadeTo - fadeFrom));
            const double diffuse = rise ((double) (i - direct) / (fadeTo - direct));
            out[(size_t) i] = images * out[(size_t) i] + level * diffuse * tail[(size_t) i];
        }
    }
    else
    {
        out = diffuseTail (space, numFrames, 0.0, 0.0);
    }

    OnePole air (space.airHz);
    for (auto& v : out)
        v = air.process (v);

    fadeOutAndNormalise (out);
    return out;
}

void writeLittleEndian (juce::MemoryOutputStream& out, juce::uint32 value, int bytes)
{
    for (int b = 0; b < bytes; ++b)
        out.writeByte ((char) ((value >> (8 * b)) & 0xff));
}
/** A complete RIFF/WAVE file: PCM, mono, 44100 Hz, 24-bit, with a LIST/INFO chunk whose
    ISFT entry (42 bytes) names what wrote it. */
juce::MemoryBlock wavFile (const std::vector<double>& samples, const char* description)
{
    const juce::uint32 dataBytes = (juce::uint32) samples.size() * 3;

    // LIST chunk: "INFO" + one ISFT entry of 42 bytes = 54 bytes of payload.
    juce::MemoryBlock info;
    {
        juce::MemoryOutputStream s (info, false);
        s.write ("INFO", 4);
        s.write ("ISFT", 4);
        writeLittleEndian (s, 42, 4);
        char text[42] = {};
        std::memcpy (text, description, juce::jmin (sizeof (text) - 1, std::strlen (description)));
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
} // namespace

juce::MemoryBlock makeBuiltInImpulseResponse()
{
    return wavFile (synthesiseHall(), "Vardex Synth built-in hall response");
}

std::vector<FactoryImpulseResponse> makeFactoryImpulseResponses()
{
    std::vector<FactoryImpulseResponse> responses;
    // "Cathedral" is the built-in response, byte for byte: choosing it from the menu gives
    // back exactly the sound a new patch starts with.
    responses.push_back ({ "Cathedral", makeBuiltInImpulseResponse() });
    for (const auto& space : factorySpaces())
        responses.push_back ({ space.name, wavFile (synthesiseSpace (space), space.description) });
    return responses;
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
