/*
 * Computes the Factory pack's sounds from formulas and saves them as WAV files, along with impulse
 * responses and a tile image. Each table builder samples shapes over one cycle, in most cases
 * levels them with normalised, and returns frames in play order, some of them blended between key
 * shapes by morph. writeFactoryPack then walks the tables, LFO shapes, responses and tile,
 * stopping at the first failure. Existing files are counted and left alone, so a changed formula
 * reaches disk only where the old file has been removed.
 */
#include "tools/vardex-content/FactoryPack.h"
#include "tools/vardex-content/FactorySkin.h"
#include "tools/vardex-content/ImpulseResponseGenerator.h"
#include "tools/vardex-content/SkinArt.h"
#include <juce_audio_formats/juce_audio_formats.h>
#include <cmath>

namespace vardexcontent
{
namespace
{
constexpr double twoPi = 2.0 * juce::MathConstants<double>::pi;

// Samples shape at phases i / 2048, so sample 512 gets 0.25 and phase 1.0 is never asked for; it
// would repeat sample 0 when the cycle loops.
Cycle makeCycle (const std::function<double (double)>& shape)
{
    Cycle cycle ((size_t) factoryCycleLength);
    for (int i = 0; i < factoryCycleLength; ++i)
        cycle[(size_t) i] = (float) shape ((double) i / factoryCycleLength);
    return cycle;
}

/** Removes the mean and scales the peak to 0.95, so frames of different shapes play at
    comparable levels and none carries a constant offset into the mix. */
Cycle normalised (Cycle cycle)
{
    // The mean goes first because removing it moves the peak. A pulse 5% wide has a mean near
    // -0.9, which turns 1 and -1 into about 1.9 and -0.1, then 0.95 and -0.05 after scaling. A
    // silent cycle has peak 0 and skips the scaling, avoiding a division by zero.
    double mean = 0.0;
    for (float s : cycle)
        mean += s;
    mean /= (double) cycle.size();

    float peak = 0.0f;
    for (float& s : cycle)
    {
        s = (float) (s - mean);
        peak = std::max (peak, std::abs (s));
    }
    if (peak > 0.0f)
        for (float& s : cycle)
            s *= 0.95f / peak;
    return cycle;
}

// Both cycles must have the same length, since b is read with a's index. Mix 0 gives a and mix 1
// gives b.
Cycle crossfade (const Cycle& a, const Cycle& b, double mix)
{
    Cycle result (a.size());
    for (size_t i = 0; i < a.size(); ++i)
        result[i] = (float) ((1.0 - mix) * a[i] + mix * b[i]);
    return result;
}

/** Sum of cosine-phase harmonics with the given amplitude per harmonic (1-based). */
Cycle additive (int numHarmonics, const std::function<double (int)>& amplitude)
{
    // Summed in double so that rounding does not build up over many harmonics. The result is not
    // levelled here and can exceed 1; callers pass it through normalised.
    std::vector<double> sum ((size_t) factoryCycleLength, 0.0);
    for (int h = 1; h <= numHarmonics; ++h)
    {
        const double a = amplitude (h);
        if (a == 0.0)
            continue;
        for (int i = 0; i < factoryCycleLength; ++i)
            sum[(size_t) i] += a * std::sin (twoPi * h * i / factoryCycleLength);
    }
    Cycle cycle (sum.size());
    for (size_t i = 0; i < sum.size(); ++i)
        cycle[i] = (float) sum[i];
    return cycle;
}

// Starts at 0 and peaks at a quarter, like a sine, so morphing between the two does not shift the
// phase: 0.25 gives 1, 0.5 gives 0 and 0.75 gives -1.
double triangle (double p) { return p < 0.25 ? 4.0 * p : (p < 0.75 ? 2.0 - 4.0 * p : 4.0 * p - 4.0); }
double sawUp (double p) { return 2.0 * p - 1.0; }
double square (double p) { return p < 0.5 ? 1.0 : -1.0; }

/** A small deterministic generator, so the "random" shapes are the same on every machine. */
struct SeededSequence
{
    explicit SeededSequence (juce::uint32 seed) : state (seed) {}
    double next() // 0..1
    {
        // Relies on unsigned 32-bit wrap-around. The top 24 bits become the result, which can be 0
        // but never reaches 1. Changing a constant or the seed changes the generated shape.
        state = state * 1664525u + 1013904223u;
        return (double) (state >> 8) / (double) (1u << 24);
    }
    juce::uint32 state;
};

// Gives (keys - 1) * stepsBetween + 1 frames, with key k at index k * stepsBetween. The blend
// never reaches mix 1, so the last key is added on its own. keys must not be empty.
std::vector<Cycle> morph (const std::vector<Cycle>& keys, int stepsBetween)
{
    std::vector<Cycle> frames;
    for (size_t k = 0; k + 1 < keys.size(); ++k)
        for (int s = 0; s < stepsBetween; ++s)
            frames.push_back (crossfade (keys[k], keys[k + 1], (double) s / stepsBetween));
    frames.push_back (keys.back());
    return frames;
}

FactoryWavetable basicAnalog()
{
    // Sine, triangle, saw and square, four steps apart.
    const std::vector<Cycle> keys = {
        makeCycle ([] (double p) { return std::sin (twoPi * p); }),
        makeCycle (triangle), makeCycle (sawUp), makeCycle (square)
    };
    // Four keys give 13 frames: sine at index 0, triangle at 4, saw at 8 and square at 12. They
    // skip normalised and keep their full -1 to 1 range.
    std::vector<Cycle> frames;
    for (auto& frame : morph (keys, 4))
        frames.push_back (frame);
    return { "Basic Analog", frames };
}

FactoryWavetable pulseWidthSweep()
{
    std::vector<Cycle> frames;
    for (int f = 0; f < 16; ++f)
    {
        // Falls evenly from 0.5 in the first frame to 0.05 in the last; frame 5 has 0.35.
        const double width = 0.5 - 0.45 * f / 15.0;
        frames.push_back (normalised (makeCycle ([width] (double p) { return p < width ? 1.0 : -1.0; })));
    }
    return { "Pulse Width Sweep", frames };
}

FactoryWavetable harmonicSeries()
{
    // Frame f holds harmonics 1..2f+1, each at 1/sqrt(h): brighter and brighter organ-like tones.
    std::vector<Cycle> frames;
    // Runs from a single harmonic to 31. Levelling each frame keeps the sweep from growing louder
    // as harmonics are added.
    for (int f = 0; f < 16; ++f)
        frames.push_back (normalised (additive (2 * f + 1, [] (int h) { return 1.0 / std::sqrt ((double) h); })));
    return { "Harmonic Series", frames };
}

FactoryWavetable formantVowels()
{
    // A 110 Hz voice through the first three formants of five vowels, morphing a-e-i-o-u.
    struct Vowel { double f1, f2, f3; };
    const Vowel vowels[] = { { 800, 1150, 2900 }, { 400, 1600, 2700 }, { 300, 2300, 3000 },
                             { 450, 800, 2830 }, { 325, 700, 2700 } };
    // With 180 harmonics the top one lies at 19800 Hz, under half of the 44.1 kHz file rate when
    // the cycle plays at 110 Hz.
    constexpr double fundamental = 110.0;

    std::vector<Cycle> keys;
    for (const auto& v : vowels)
    {
        keys.push_back (normalised (additive (180, [&v] (int h)
        {
            const double f = fundamental * h;
            // A resonance curve that gives the full gain at its centre and half of it one width
            // away. For the first vowel, harmonic 7 is 770 Hz, 30 Hz below the 800 Hz peak, and
            // gets about 0.88 from it.
            auto peak = [f] (double centre, double width, double gain)
            { return gain / (1.0 + std::pow ((f - centre) / width, 2.0)); };
            return (peak (v.f1, 80.0, 1.0) + peak (v.f2, 100.0, 0.6) + peak (v.f3, 140.0, 0.3)) / std::sqrt ((double) h);
        })));
    }
    // Five vowels give 17 frames. The blends need no second levelling, since a weighted mean of
    // two cycles within 0.95 stays within 0.95.
    return { "Formant Vowels", morph (keys, 4) };
}

FactoryWavetable syncSweep()
{
    // A saw hard-synced to the cycle, its own rate rising from 1 to 8 times the cycle's.
    std::vector<Cycle> frames;
    for (int f = 0; f < 16; ++f)
    {
        const double ratio = 1.0 + 7.0 * f / 15.0;
        frames.push_back (normalised (makeCycle ([ratio] (double p)
        {
            // Only the fraction is kept, so the saw restarts at each whole number and again when
            // the cycle loops. In frame 1 the ratio is about 1.47, so one full saw is followed by
            // a second cut off just under halfway.
            const double slave = ratio * p;
            return sawUp (slave - std::floor (slave));
        })));
    }
    return { "Sync Sweep", frames };
}

FactoryWavetable fmRatios()
{
    // Two-operator FM: modulator at whole ratios 1..8, each at a low and a high index.
    std::vector<Cycle> frames;
    // Whole ratios make the modulator finish where it began, so the cycle loops without a jump.
    // The low and high index alternate, putting ratio r at frames 2(r - 1) and 2(r - 1) + 1.
    for (int ratio = 1; ratio <= 8; ++ratio)
        for (double index : { 1.0, 3.0 })
            frames.push_back (normalised (makeCycle ([ratio, index] (double p)
            {
                return std::sin (twoPi * p + index * std::sin (twoPi * ratio * p));
            })));
    return { "FM Ratios", frames };
}

FactoryWavetable bitReduced()
{
    // A sine-saw blend quantised to fewer and fewer levels (8 bits down to 1) and held
    // over longer and longer runs of samples.
    std::vector<Cycle> frames;
    for (int f = 0; f < 16; ++f)
    {
        // Levels go from 256 to 2 and are mostly fractional in between. They never drop below 2,
        // so the division by levels - 1 is always defined.
        const double bits = 8.0 - 7.0 * f / 15.0;
        const double levels = std::pow (2.0, bits);
        // Integer division doubles the run every four frames: 1, 2, 4, then 8 samples.
        const int hold = 1 << (f / 4);
        Cycle cycle ((size_t) factoryCycleLength);
        for (int i = 0; i < factoryCycleLength; ++i)
        {
            // Rounds the index down to the start of its run: with hold 8, sample 13 reads the
            // phase of sample 8.
            const double p = (double) ((i / hold) * hold) / factoryCycleLength;
            const double x = 0.6 * std::sin (twoPi * p) + 0.4 * sawUp (p);
            // Maps -1..1 to 0..levels - 1, rounds, and maps back. In the last frame x = 0.2
            // becomes 0.6, rounds to 1 and comes out as 1.
            cycle[(size_t) i] = (float) (std::round ((x + 1.0) * 0.5 * (levels - 1.0)) / (levels - 1.0) * 2.0 - 1.0);
        }
        frames.push_back (normalised (cycle));
    }
    return { "Bit Reduced", frames };
}

Cycle smoothRandomSteps()
{
    // Sixteen seeded levels joined by raised-cosine slopes that take a quarter of each step.
    constexpr int steps = 16;
    SeededSequence random (0x5eed1234u);
    double levels[steps];
    for (auto& level : levels)
        level = random.next() * 2.0 - 1.0;

    // Capturing levels by reference works because makeCycle calls the shape only before it
    // returns.
    return makeCycle ([&levels] (double p)
    {
        // At p = 0.26 the position is 4.16: step 4, 0.16 of the way in, still on the slope, with
        // about 71% of the move from level 3 done.
        const double position = p * steps;
        const int step = (int) position;
        const double within = position - step;
        // Step 0 takes level 15 as its predecessor, so the end of the cycle joins its start
        // smoothly. Adding steps first keeps the index from going negative.
        const double previous = levels[(step + steps - 1) % steps];
        if (within >= 0.25)
            return levels[step];
        const double t = 0.5 - 0.5 * std::cos (juce::MathConstants<double>::pi * within / 0.25);
        return previous + (levels[step] - previous) * t;
    });
}

// Returns true for a kept file as well as a written one; false means a real failure, with error
// set. The counters are only added to.
bool writeCycle (const juce::File& target, const Cycle& cycle, juce::String& error, int& written, int& kept)
{
    if (target.exists())
    {
        ++kept; // a user's file, or one written before: never replaced
        return true;
    }

    if (! target.getParentDirectory().createDirectory())
    {
        error = "cannot create " + target.getParentDirectory().getFullPathName();
        return false;
    }

    juce::TemporaryFile temp (target);
    {
        juce::WavAudioFormat wav;
        auto stream = temp.getFile().createOutputStream();
        if (stream == nullptr)
        {
            error = "cannot write " + target.getFullPathName();
            return false;
        }

        // The writer takes over the stream only if it is created, so until then the smart pointer
        // keeps ownership and frees it on failure. The enclosing block destroys the writer before
        // the move, which completes the WAV header and closes the file.
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), 44100.0, 1, 24, {}, 0));
        if (writer == nullptr)
        {
            error = "cannot write " + target.getFullPathName();
            return false;
        }
        stream.release(); // the writer owns the stream now

        const float* channels[] = { cycle.data() };
        if (! writer->writeFromFloatArrays (channels, 1, (int) cycle.size()))
        {
            error = "cannot write " + target.getFullPathName();
            return false;
        }
    }

    // Checks again because moveFileTo replaces an existing file: one that appeared while the
    // temporary was being written is kept and counted as such.
    if (target.exists() || ! temp.getFile().moveFileTo (target))
    {
        if (target.exists())
        {
            ++kept;
            return true;
        }
        error = "cannot write " + target.getFullPathName();
        return false;
    }

    ++written;
    return true;
}
} // namespace

// The names become folder names, and the factory presets refer to tables by them, so renaming one
// here means changing the presets too.
std::vector<FactoryWavetable> makeFactoryWavetables()
{
    return { basicAnalog(), pulseWidthSweep(), harmonicSeries(), formantVowels(),
             syncSweep(), fmRatios(), bitReduced() };
}

// Presets also name these shapes, with CLEAN-SINE as the fallback for LFO 1 and the fixed choice
// for the other LFOs.
std::vector<FactoryLfo> makeFactoryLfos()
{
    return {
        { "CLEAN-SINE", makeCycle ([] (double p) { return std::sin (twoPi * p); }) },
        { "TRIANGLE", makeCycle (triangle) },
        { "SAW-UP", makeCycle (sawUp) },
        { "SAW-DOWN", makeCycle ([] (double p) { return -sawUp (p); }) },
        { "SQUARE", makeCycle (square) },
        { "SMOOTH-RANDOM", smoothRandomSteps() },
    };
}

bool writeFactoryPack (const juce::File& contentFolder, juce::String& error, int& filesWritten, int& filesKept)
{
    // Resets the caller's totals, so call this before any writer that adds to the same counters.
    filesWritten = filesKept = 0;
    const auto pack = contentFolder.getChildFile ("Expansions").getChildFile ("Factory");

    for (const auto& table : makeFactoryWavetables())
    {
        // Frame files are numbered from 1: the third frame of Basic Analog is "Basic Analog 3.wav"
        // inside "Basic Analog.wt".
        const auto folder = pack.getChildFile ("Wavetables").getChildFile (table.name + ".wt");
        for (size_t i = 0; i < table.frames.size(); ++i)
            if (! writeCycle (folder.getChildFile (table.name + " " + juce::String ((int) i + 1) + ".wav"),
                              table.frames[i], error, filesWritten, filesKept))
                return false;
    }

    for (const auto& lfo : makeFactoryLfos())
        if (! writeCycle (pack.getChildFile ("LFOs").getChildFile (lfo.name + ".wav"), lfo.cycle, error, filesWritten, filesKept))
            return false;

    // The convolution reverb's menu lists every pack's "Impulse Responses" folder.
    for (const auto& response : makeFactoryImpulseResponses())
        if (! writeNewFile (pack.getChildFile ("Impulse Responses").getChildFile (response.name + ".wav"), response.wav, error,
                            filesWritten, filesKept))
            return false;

    // The pack's tile on the "Expansions" page, named after the pack's folder as every pack's is.
    return writeNewFile (pack.getChildFile ("Factory.png"), encodePng (skinart::drawFactoryPackTile()), error,
                         filesWritten, filesKept);
}

} // namespace vardexcontent
