// Every factory preset played through the built VST3 as a musician would first hear it:
// a C major chord (48, 55, 60, 64) held 2 s, released, 5 s in all, plus one note at 96 kHz;
// and apart, C2 and C4 alone. Each category must sound like what it is called, at a level
// that sits with the others.
#include "core/VardexAudioProcessor.h"
#include "support/AudioFixtures.h"
#include "support/TestEnvironment.h"
#include <gtest/gtest.h>
#include <cmath>
#include <functional>
#include <future>
#include <map>

namespace FactoryPresetsRenderTests
{

namespace
{
struct Audio
{
    std::vector<float> left, right;
    double rate = 0.0;
    size_t size() const { return left.size(); }
};

Audio readWav (const juce::File& file)
{
    Audio audio;
    std::unique_ptr<juce::AudioFormatReader> reader (vardextest::openWav (file));
    if (reader == nullptr)
        return audio;
    audio.rate = reader->sampleRate;
    juce::AudioBuffer<float> buffer (2, (int) reader->lengthInSamples);
    reader->read (&buffer, 0, (int) reader->lengthInSamples, 0, true, true);
    audio.left.assign (buffer.getReadPointer (0), buffer.getReadPointer (0) + buffer.getNumSamples());
    audio.right.assign (buffer.getReadPointer (1), buffer.getReadPointer (1) + buffer.getNumSamples());
    return audio;
}

double toDb (double x) { return 20.0 * std::log10 (std::max (x, 1.0e-12)); }

/** RMS over both channels of [from, to) seconds. */
double rms (const Audio& a, double from, double to)
{
    const auto begin = (size_t) std::max (0.0, from * a.rate), end = std::min (a.size(), (size_t) (to * a.rate));
    double sum = 0.0;
    for (size_t i = begin; i < end; ++i)
        sum += 0.5 * ((double) a.left[i] * a.left[i] + (double) a.right[i] * a.right[i]);
    return end > begin ? std::sqrt (sum / (double) (end - begin)) : 0.0;
}

double peak (const Audio& a, double from, double to)
{
    const auto begin = (size_t) std::max (0.0, from * a.rate), end = std::min (a.size(), (size_t) (to * a.rate));
    double p = 0.0;
    for (size_t i = begin; i < end; ++i)
        p = std::max ({ p, (double) std::abs (a.left[i]), (double) std::abs (a.right[i]) });
    return p;
}

/** The level a listener hears while the keys are down: the loudest 300 ms of the held part. */
double heldLevel (const Audio& a)
{
    double best = 0.0;
    for (double t = 0.0; t + 0.3 <= 2.0; t += 0.05)
        best = std::max (best, rms (a, t, t + 0.3));
    return best;
}

/** Magnitude spectrum (mono, Hann window) of the 2^order samples from 'from' seconds. */
std::vector<float> spectrum (const Audio& a, double from, int order)
{
    const int n = 1 << order;
    std::vector<float> data ((size_t) (2 * n), 0.0f);
    const auto start = (size_t) (from * a.rate);
    for (int i = 0; i < n && start + (size_t) i < a.size(); ++i)
    {
        const double w = 0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * i / n);
        data[(size_t) i] = (float) (w * 0.5 * (a.left[start + (size_t) i] + a.right[start + (size_t) i]));
    }
    juce::dsp::FFT fft (order);
    fft.performFrequencyOnlyForwardTransform (data.data());
    data.resize ((size_t) (n / 2));
    return data;
}

/** Spectral centroid (Hz) of a magnitude spectrum of 2^order samples at that rate. */
double centroidOf (const std::vector<double>& bins, double rate, int order)
{
    double weighted = 0.0, total = 0.0;
    for (size_t k = 1; k < bins.size(); ++k)
    {
        weighted += bins[k] * (double) k;
        total += bins[k];
    }
    return total > 0.0 ? weighted / total * rate / (1 << order) : 0.0;
}

double centroidHz (const Audio& a, double from)
{
    const int order = 15;
    const auto bins = spectrum (a, from, order);
    return centroidOf ({ bins.begin(), bins.end() }, a.rate, order);
}

/** Spectral centroid (Hz) of [from, to) seconds: the magnitude spectra of 4096-sample
    windows, half a window apart, summed. Short windows follow a sweep. */
double centroidHz (const Audio& a, double from, double to)
{
    const int order = 12;
    const double window = (double) (1 << order) / a.rate;
    std::vector<double> sum ((size_t) (1 << (order - 1)), 0.0);
    for (double t = from; t + window <= to; t += 0.5 * window)
    {
        const auto bins = spectrum (a, t, order);
        for (size_t k = 0; k < bins.size(); ++k)
            sum[k] += bins[k];
    }
    return centroidOf (sum, a.rate, order);
}

double energyShareBelow (const Audio& a, double from, double hz)
{
    const int order = 15;
    const auto bins = spectrum (a, from, order);
    double below = 0.0, total = 0.0;
    for (size_t k = 1; k < bins.size(); ++k)
    {
        const double e = (double) bins[k] * bins[k];
        total += e;
        if ((double) k * a.rate / (1 << order) < hz)
            below += e;
    }
    return total > 0.0 ? below / total : 0.0;
}

/** How far apart the spectral shapes of two one-second spans are: the mean absolute
    difference in dB over third-octave bands, each span scaled to the same total energy. */
double spectralChangeDb (const Audio& a, double firstFrom, double secondFrom)
{
    auto bands = [&a] (double from)
    {
        const int order = 15;
        const auto bins = spectrum (a, from, order);
        std::vector<double> energy;
        double total = 0.0;
        for (double low = 50.0; low < 12000.0; low *= std::pow (2.0, 1.0 / 3.0))
        {
            double e = 0.0;
            for (size_t k = 1; k < bins.size(); ++k)
            {
                const double f = (double) k * a.rate / (1 << order);
                if (f >= low && f < low * std::pow (2.0, 1.0 / 3.0))
                    e += (double) bins[k] * bins[k];
            }
            energy.push_back (e);
            total += e;
        }
        for (auto& e : energy)
            e /= std::max (total, 1.0e-30);
        return energy;
    };
    const auto a1 = bands (firstFrom), a2 = bands (secondFrom);
    double sum = 0.0;
    int counted = 0;
    for (size_t b = 0; b < a1.size(); ++b)
        if (std::max (a1[b], a2[b]) > 1.0e-4) // bands that carry at least -40 dB of the energy
        {
            sum += std::abs (10.0 * std::log10 (std::max (a1[b], 1.0e-9) / std::max (a2[b], 1.0e-9)));
            ++counted;
        }
    return counted > 0 ? sum / counted : 0.0;
}

/** Onsets a second in [from, to): rises of the 5 ms envelope to twice the lowest level
    of the 20 ms before, within 30 dB of the loudest, at least 20 ms apart. */
double onsetsPerSecond (const Audio& a, double from, double to)
{
    const double hop = 0.005;
    std::vector<double> envelope;
    for (double t = from; t + hop <= to; t += hop)
        envelope.push_back (rms (a, t, t + hop));
    const double loudest = *std::max_element (envelope.begin(), envelope.end());
    int onsets = 0;
    int lastOnset = -1000;
    for (int i = 4; i < (int) envelope.size(); ++i)
        if (envelope[(size_t) i] > 2.0 * *std::min_element (envelope.begin() + i - 4, envelope.begin() + i)
            && envelope[(size_t) i] > loudest * 0.03 && i - lastOnset >= 4)
        {
            ++onsets;
            lastOnset = i;
        }
    return onsets / (to - from);
}

/** Seconds from the start of the span until the 20 ms level first falls 'drop' dB below
    the level at the start of the span (or the span length when it never does). */
double secondsToFall (const Audio& a, double from, double to, double drop)
{
    const double reference = toDb (rms (a, from, from + 0.02));
    for (double t = from; t + 0.02 <= to; t += 0.01)
        if (toDb (rms (a, t, t + 0.02)) < reference - drop)
            return t - from;
    return to - from;
}

int renderTo (const juce::StringArray& extra, const juce::File& out, juce::String& output)
{
    juce::StringArray args { VARDEX_RENDER_PATH, "--plugin", VARDEX_VST3_PATH, "--out", out.getFullPathName(), "--json" };
    args.addArray (extra);
    return vardextest::runProcess (args, output, 300000);
}

juce::File writeChordMidi (const juce::File& folder)
{
    juce::MidiMessageSequence track;
    track.addEvent (juce::MidiMessage::tempoMetaEvent (500000), 0.0);
    for (int note : { 48, 55, 60, 64 })
    {
        track.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0.0);
        track.addEvent (juce::MidiMessage::noteOff (1, note), 4.0 * 480); // 2 s at 120 BPM
    }
    track.updateMatchedPairs();
    const auto file = folder.getChildFile ("chord.mid");
    vardextest::writeMidiFile (file, track, 480);
    return file;
}

struct Rendered
{
    juce::String category, name;
    Audio chord, note, lowC, middleC;
    int status = 0;
    int nonFinite = 0; // samples the render tool found not finite, over all its renders
    juce::String output;

    /** Renders the preset with these settings into a WAV beside it and reads it back;
        after a failed render, nothing more is rendered. */
    Audio render (const juce::File& preset, const juce::StringArray& settings, const char* extension)
    {
        if (status != 0)
            return {};
        const auto wav = preset.withFileExtension (extension);
        juce::StringArray args { "--preset", preset.getFullPathName() };
        args.addArray (settings);
        juce::String out;
        status = renderTo (args, wav, out);
        nonFinite += nonFiniteCount (out);
        output += out;
        return status == 0 ? readWav (wav) : Audio {};
    }

    static int nonFiniteCount (const juce::String& renderOutput)
    {
        const auto json = juce::JSON::parse (renderOutput.fromFirstOccurrenceOf ("{", true, false));
        return json.hasProperty ("nonFinite") ? (int) json["nonFinite"] : -1;
    }
};

/** The Factory pack in the test's home and the factory presets in a folder of their own,
    both written by the content tool. */
juce::File writeFactoryPresets (const char* folderName)
{
    const auto content = vardextest::temporaryHome().getChildFile (".config/CalvetVST/Vardex");
    content.createDirectory();
    content.getChildFile ("Settings.txt").create();
    juce::String output;
    EXPECT_EQ (vardextest::runProcess ({ VARDEX_CONTENT_TOOL_PATH, "factory-pack", content.getFullPathName() }, output), 0) << output;

    const auto folder = vardextest::makeTemporaryFolder (folderName);
    EXPECT_EQ (vardextest::runProcess ({ VARDEX_CONTENT_TOOL_PATH, "factory-presets", folder.getFullPathName() }, output), 0) << output;
    return folder;
}

/** Every preset in the folder, rendered by renderOne. */
std::vector<Rendered> renderEveryPreset (const juce::File& folder, const std::function<void (Rendered&, const juce::File&)>& renderOne)
{
    std::vector<Rendered> results;
    std::vector<std::future<Rendered>> jobs;
    std::atomic<int> running { 0 };
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, true, "*.vardexPreset"))
    {
        // Four presets at a time: each render is one process that loads the VST3.
        while (running.load() >= 4)
            juce::Thread::sleep (20);
        ++running;
        jobs.push_back (std::async (std::launch::async, [file, &renderOne, &running]
        {
            Rendered r;
            r.category = file.getParentDirectory().getFileName();
            r.name = file.getFileNameWithoutExtension();
            renderOne (r, file);
            --running;
            return r;
        }));
    }
    for (auto& job : jobs)
        results.push_back (job.get());
    return results;
}

class FactoryPresetsRender : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        folder = new juce::File (writeFactoryPresets ("factory-presets"));
        const auto midi = writeChordMidi (*folder);
        results = new std::vector<Rendered> (renderEveryPreset (*folder, [midi] (Rendered& r, const juce::File& preset)
        {
            r.chord = r.render (preset, { "--midi", midi.getFullPathName(), "--seconds", "5", "--sample-rate", "44100" }, "chord.wav");
            r.note = r.render (preset, { "--notes", r.category == "BASS" ? "48" : "60", "--seconds", "2", "--sample-rate", "96000" },
                               "note.wav");
        }));
    }

    static void TearDownTestSuite()
    {
        delete results;
        results = nullptr;
        delete folder;
        folder = nullptr;
    }

    static std::vector<Rendered>* results;
    static juce::File* folder;
};

std::vector<Rendered>* FactoryPresetsRender::results = nullptr;
juce::File* FactoryPresetsRender::folder = nullptr;

/** C2 and C4 alone at the render tool's own rate: what a musician hears stepping through the
    presets with one key. A suite of its own, so the chord cases do not render them too. */
class FactoryPresetsSingleNotes : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        results = new std::vector<Rendered> (renderEveryPreset (writeFactoryPresets ("factory-single-notes"),
                                                                [] (Rendered& r, const juce::File& preset)
        {
            r.lowC = r.render (preset, { "--notes", "36", "--seconds", "2" }, "c2.wav");
            r.middleC = r.render (preset, { "--notes", "60", "--seconds", "2" }, "c4.wav");
        }));
    }

    static void TearDownTestSuite()
    {
        delete results;
        results = nullptr;
    }

    static std::vector<Rendered>* results;
};

std::vector<Rendered>* FactoryPresetsSingleNotes::results = nullptr;

TEST_F (FactoryPresetsSingleNotes, EveryPresetSitsWithinFiveDbOfTheOthersWithoutTheLimiter)
{
    // A patch's level is what one key sounds like where it is played: the loudest 300 ms of
    // C2 and of C4 (as for the chords below), the two taken together as one power, so a preset
    // loud at one end and quiet at the other counts as both.
    ASSERT_NE (results, nullptr);
    EXPECT_GE (results->size(), 24u);
    double loudest = -200.0, quietest = 200.0;
    juce::String loudestName, quietestName;
    for (auto& r : *results)
    {
        ASSERT_EQ (r.status, 0) << r.name << ": " << r.output;
        EXPECT_EQ (r.nonFinite, 0) << r.name << ": " << r.output;
        const double low = heldLevel (r.lowC), middle = heldLevel (r.middleC);
        const double levelDb = toDb (std::sqrt (0.5 * (low * low + middle * middle)));
        std::cout << r.category << " / " << r.name << ": single notes " << juce::String (levelDb, 2) << " dBFS RMS (C2 "
                  << juce::String (toDb (low), 1) << ", C4 " << juce::String (toDb (middle), 1) << ")" << std::endl;
        if (levelDb > loudest) { loudest = levelDb; loudestName = r.name; }
        if (levelDb < quietest) { quietest = levelDb; quietestName = r.name; }
        EXPECT_LT (toDb (std::max (peak (r.lowC, 0.0, 2.0), peak (r.middleC, 0.0, 2.0))), -1.0) << r.name;
    }
    std::cout << "single notes span " << juce::String (loudest - quietest, 2) << " dB: " << loudestName << " against "
              << quietestName << std::endl;
    EXPECT_LT (loudest - quietest, 5.0) << loudestName << " against " << quietestName;
}

TEST_F (FactoryPresetsRender, EveryCategoryHasThreePresetsAndEveryPresetRendersFiniteAudio)
{
    ASSERT_NE (results, nullptr);
    std::map<juce::String, int> perCategory;
    for (auto& r : *results)
        ++perCategory[r.category];
    EXPECT_GE (results->size(), 24u);
    for (auto* category : { "BASS", "LEAD", "PAD", "PLUCK", "KEYS", "ARP", "FX", "TEXTURE" })
        EXPECT_GE (perCategory[category], 3) << category;

    for (auto& r : *results)
    {
        ASSERT_EQ (r.status, 0) << r.name << ": " << r.output;
        EXPECT_EQ (r.chord.rate, 44100.0) << r.name;
        EXPECT_EQ (r.note.rate, 96000.0) << r.name;
        // The render tool counts (and zeroes) every sample that is not finite.
        EXPECT_EQ (r.nonFinite, 0) << r.name << ": " << r.output;
    }
}

TEST_F (FactoryPresetsRender, LevelsSitTogetherWithoutTheLimiterAndWithoutOnsetBurstOrDc)
{
    ASSERT_NE (results, nullptr);
    std::map<juce::String, std::vector<double>> levels;
    double loudestNote = -200.0, quietestNote = 200.0;
    juce::String loudestName, quietestName;
    for (auto& r : *results)
    {
        const double chordDb = toDb (heldLevel (r.chord));
        const double peakDb = toDb (peak (r.chord, 0.0, 5.0));
        const double noteDb = toDb (heldLevel (r.note));
        levels[r.category].push_back (chordDb);
        std::cout << r.category << " / " << r.name << ": chord " << juce::String (chordDb, 1) << " dBFS RMS, peak "
                  << juce::String (peakDb, 1) << " dBFS, single note " << juce::String (noteDb, 1) << " dBFS RMS" << std::endl;

        // An arpeggio plays the chord one note at a time, so its chord sits near its single
        // notes, where the others sound four notes together.
        EXPECT_GE (chordDb, r.category == "ARP" ? -23.0 : -20.0) << r.name;
        EXPECT_LE (chordDb, -8.0) << r.name;
        EXPECT_LT (peakDb, -1.0) << r.name;
        if (noteDb > loudestNote) { loudestNote = noteDb; loudestName = r.name; }
        if (noteDb < quietestNote) { quietestNote = noteDb; quietestName = r.name; }

        // No spike at the onset: unison voices that start together would add up here.
        EXPECT_LE (toDb (peak (r.chord, 0.0, 0.05)), toDb (peak (r.chord, 0.05, 1.05)) + 6.0) << r.name;

        const double overall = rms (r.chord, 0.0, 5.0);
        for (auto* channel : { &r.chord.left, &r.chord.right })
        {
            double mean = 0.0;
            for (float x : *channel)
                mean += x;
            mean /= (double) std::max ((size_t) 1, channel->size());
            EXPECT_LT (std::abs (mean), 0.01 * overall) << r.name;
        }
    }
    EXPECT_LE (loudestNote - quietestNote, 6.0) << loudestName << " against " << quietestName;

    for (auto& [category, values] : levels)
    {
        double sum = 0.0;
        for (double v : values)
            sum += v;
        std::cout << category << ": mean chord level " << juce::String (sum / (double) values.size(), 1) << " dBFS RMS" << std::endl;
    }
}

TEST_F (FactoryPresetsRender, EachCategorySoundsLikeItsName)
{
    ASSERT_NE (results, nullptr);
    for (auto& r : *results)
    {
        const auto& a = r.chord;
        if (r.category == "PLUCK" || r.category == "KEYS")
        {
            // Falls 20 dB from its loudest moment within a second, with the keys still down.
            double loudestAt = 0.0, loudest = 0.0;
            for (double t = 0.0; t < 0.2; t += 0.005)
                if (rms (a, t, t + 0.02) > loudest) { loudest = rms (a, t, t + 0.02); loudestAt = t; }
            EXPECT_LT (toDb (rms (a, 1.0, 1.02)), toDb (loudest) - 20.0) << r.name;
            EXPECT_LT (loudestAt, 0.1) << r.name;
        }
        else if (r.category == "PAD")
        {
            // Swells in over at least 0.2 s, and still rings 1 s after the release, above 40 dB down.
            EXPECT_LT (rms (a, 0.0, 0.05), 0.5 * rms (a, 0.2, 0.25)) << r.name;
            EXPECT_GT (secondsToFall (a, 1.98, 5.0, 40.0), 1.0) << r.name;
        }
        else if (r.category == "LEAD")
        {
            EXPECT_GT (centroidHz (a, 0.5), 1500.0) << r.name;
            std::cout << r.name << ": spectral centroid " << juce::String (centroidHz (a, 0.5), 0) << " Hz" << std::endl;
        }
        else if (r.category == "BASS")
        {
            EXPECT_GE (energyShareBelow (r.note, 0.3, 250.0), 0.5) << r.name;
        }
        else if (r.category == "ARP")
        {
            EXPECT_GE (onsetsPerSecond (a, 0.0, 2.0), 4.0) << r.name;
            // Sixteenths at 120 BPM are eight a second; a pattern racing far past that is a wrong speed.
            EXPECT_LE (onsetsPerSecond (a, 0.0, 2.0), 12.0) << r.name;
            std::cout << r.name << ": " << juce::String (onsetsPerSecond (a, 0.0, 2.0), 1) << " onsets a second" << std::endl;
        }
        else if (r.category == "FX" || r.category == "TEXTURE")
        {
            const double change = spectralChangeDb (a, 0.1, 1.2);
            std::cout << r.name << ": spectral change " << juce::String (change, 1) << " dB" << std::endl;
            EXPECT_GT (change, 2.0) << r.name;
        }
    }
}

TEST_F (FactoryPresetsRender, PresetsNamedForARiseGetAnOctaveBrighterWhileTheChordIsHeld)
{
    // A sweep of an octave at least: the spectral centroid of the held chord's last moments
    // is twice that of its first ones.
    ASSERT_NE (results, nullptr);
    const juce::StringArray rising { "Rising Plate" };
    int found = 0;
    for (auto& r : *results)
    {
        const double early = centroidHz (r.chord, 0.05, 0.35), late = centroidHz (r.chord, 1.65, 1.95);
        std::cout << r.name << ": brightness " << juce::String (early, 0) << " Hz early, " << juce::String (late, 0)
                  << " Hz late in the held chord" << std::endl;
        if (! rising.contains (r.name))
            continue;
        ++found;
        EXPECT_GE (late, 2.0 * early) << r.name;
    }
    EXPECT_EQ (found, rising.size());
}

TEST_F (FactoryPresetsRender, EveryPresetSavesTheStateItLoaded)
{
    ASSERT_NE (folder, nullptr);
    for (const auto& file : folder->findChildFiles (juce::File::findFiles, true, "*.vardexPreset"))
    {
        VardexAudioProcessor first;
        ASSERT_TRUE (first.getPluginState().loadPresetFile (file)) << file.getFileName();
        juce::MemoryBlock saved, savedAgain;
        first.getStateInformation (saved);

        VardexAudioProcessor second;
        second.setStateInformation (saved.getData(), (int) saved.getSize());
        second.getStateInformation (savedAgain);
        EXPECT_TRUE (saved == savedAgain) << file.getFileName();
    }
}
} // namespace

} // namespace FactoryPresetsRenderTests
