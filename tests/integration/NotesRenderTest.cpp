// Notes through the built VST3 as a host plays them, with the Factory content installed
// in the (temporary) home folder, and the factory presets the content tool writes.
#include "core/VardexAudioProcessor.h"
#include "core/QuixAudioParameter.h"
#include "engine/filters/StereoTptFilter.h"
#include "engine/modulation/ModulationMatrixState.h"
#include "support/TestEnvironment.h"
#include <gtest/gtest.h>
#include "support/AudioFixtures.h"

namespace NotesRenderTests
{

namespace
{
/** Installs the Factory pack where the plug-in looks for its content. */
void installFactoryContent()
{
    const auto content = vardextest::temporaryHome().getChildFile (".config/CalvetVST/Vardex");
    content.createDirectory();
    content.getChildFile ("Settings.txt").create();
    juce::String output;
    // A fatal assertion leaves only this helper, so the calling test carries on after a failure.
    ASSERT_EQ (vardextest::runProcess ({ VARDEX_CONTENT_TOOL_PATH, "factory-pack", content.getFullPathName() }, output), 0) << output;
}

// Returns the renderer's exit code and leaves its printed text in output, so the calling test can
// assert on one and show the other.
int render (const juce::StringArray& extra, const juce::File& out, juce::String& output)
{
    juce::StringArray args { VARDEX_RENDER_PATH, "--plugin", VARDEX_VST3_PATH, "--out", out.getFullPathName() };
    args.addArray (extra);
    return vardextest::runProcess (args, output);
}

// The rate is written only when the file opens; on failure the caller keeps its own starting value
// and gets an empty vector.
std::vector<float> readLeft (const juce::File& file, double& rate)
{
    std::unique_ptr<juce::AudioFormatReader> reader (vardextest::openWav (file));
    if (reader == nullptr)
        return {};
    rate = reader->sampleRate;
    juce::AudioBuffer<float> buffer ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&buffer, 0, (int) reader->lengthInSamples, 0, true, true);
    return { buffer.getReadPointer (0), buffer.getReadPointer (0) + buffer.getNumSamples() };
}

/** Band-pass around the expected pitch, then interpolated rising zero crossings. */
double measurePitch (const std::vector<float>& x, double rate, double expectedHz, size_t from, size_t to)
{
    calvet::StereoTptFilter band;
    band.setSampleRate (rate);
    band.mode = 3;
    band.cascade = 1;
    band.setResonanceFactor (2.0);
    // Centring the band on the expected pitch weakens the harmonics, which could otherwise add
    // zero crossings within one period.
    band.setCutoff (expectedHz);

    double first = -1.0, last = -1.0, previous = 0.0;
    int crossings = 0;
    // Filtering starts at sample 0, not at the start of the measured range, so the filter has
    // settled by the time crossings are counted.
    for (size_t i = 0; i < std::min (to, x.size()); ++i)
    {
        float l = x[i], r = x[i];
        band.process (l, r);
        // A sample of exactly zero ends a rise but cannot begin one, so each crossing is counted
        // once.
        if (i > from && previous < 0.0 && l >= 0.0f)
        {
            // Places the crossing between the two samples by a straight line. With -0.2 at sample
            // 100 and 0.6 at 101, it falls at 100 + 0.2 / 0.8 = 100.25. The divisor is positive,
            // as previous is below zero and l is not.
            const double t = (double) (i - 1) + -previous / ((double) l - previous);
            if (first < 0.0) first = t;
            last = t;
            ++crossings;
        }
        previous = l;
    }
    // A run of n crossings spans n - 1 periods: 11 crossings over 1090.9 samples at 48 kHz give
    // 440 Hz. With fewer than two there is no span to divide by, and the result is 0.
    return crossings < 2 ? 0.0 : (crossings - 1) * rate / (last - first);
}
} // namespace

TEST (NotesRender, DefaultPatchPlaysA4At440HzThroughTheVst3)
{
    installFactoryContent();
    const auto out = vardextest::makeTemporaryFolder ("a4").getChildFile ("a4.wav");
    juce::String output;
    ASSERT_EQ (render ({ "--notes", "69", "--seconds", "2", "--sample-rate", "48000" }, out, output), 0) << output;

    double rate = 0.0;
    const auto left = readLeft (out, rate);
    // The sample positions below are fixed for 48 kHz: 12000 is 0.25 s and 70000 about 1.46 s,
    // just before the release at 72000.
    ASSERT_EQ (rate, 48000.0);
    // The note is held for the first 1.5 s; measure its settled middle.
    EXPECT_NEAR (measurePitch (left, rate, 440.0, 12000, 70000), 440.0, 0.1);
    // Released at 1.5 s, the default envelope ends the note well before 2 s.
    float tail = 0.0f;
    // Sample 93000 is about 1.94 s, so the envelope has had some 0.44 s to fall silent.
    for (size_t i = 93000; i < left.size(); ++i)
        tail = std::max (tail, std::abs (left[i]));
    EXPECT_LT (tail, 1.0e-4f);
}

TEST (NotesRender, FactoryPresetsUseUnisonBothFiltersAndModulationAndSound)
{
    installFactoryContent();
    const auto folder = vardextest::makeTemporaryFolder ("presets");
    juce::String output;
    ASSERT_EQ (vardextest::runProcess ({ VARDEX_CONTENT_TOOL_PATH, "factory-presets", folder.getFullPathName() }, output), 0) << output;

    // The search covers subfolders, while the category check below looks only at files directly
    // inside each category folder.
    const auto presets = folder.findChildFiles (juce::File::findFiles, true, "*.vardexPreset");
    EXPECT_GE (presets.size(), 8);
    for (auto* category : { "BASS", "LEAD", "PAD", "PLUCK" })
        EXPECT_GE (folder.getChildFile (category).findChildFiles (juce::File::findFiles, false, "*.vardexPreset").size(), 2) << category;

    for (const auto& file : presets)
    {
        // Read back through the real state format.
        VardexAudioProcessor processor;
        // Each preset gets a new processor, so a value left by the one before cannot satisfy the
        // checks.
        auto& state = processor.getPluginState();
        ASSERT_TRUE (state.loadPresetFile (file)) << file.getFullPathName();
        auto real = [&state] (const char* id) { return state.getParameter (id)->getRealValue(); };
        // The voice counts are read as floats, and a limit of 1.5 separates one voice from two
        // without an exact comparison. Either oscillator is enough.
        EXPECT_TRUE (real ("o1Vo") > 1.5f || real ("o2Vo") > 1.5f) << file.getFileName();
        EXPECT_NE (std::lround (real ("fTyp")), 1) << file.getFileName();
        EXPECT_NE (std::lround (real ("fTyp2")), 1) << file.getFileName();
        int routes = 0;
        auto& matrix = *state.getModulationMatrixState();
        // A row counts only when it is both routed and enabled, so a route that is switched off
        // does not pass for modulation.
        for (int r = 0; r < matrix.getRowCount(); ++r)
            routes += matrix.getRow (r)->isRouted() && matrix.getRow (r)->isEnabled() ? 1 : 0;
        EXPECT_GE (routes, 1) << file.getFileName();

        // The WAV goes beside the category folders. The preset list was taken before and matches
        // another extension, so these files do not join the loop.
        const auto out = folder.getChildFile (file.getFileNameWithoutExtension() + ".wav");
        ASSERT_EQ (render ({ "--preset", file.getFullPathName(), "--notes", "48,60,64", "--seconds", "1" }, out, output), 0) << output;
        double rate = 0.0;
        const auto left = readLeft (out, rate);
        // An unreadable or empty WAV leaves the peak at 0 and fails the check, just as a silent
        // one does.
        float peak = 0.0f;
        for (float x : left)
            peak = std::max (peak, std::abs (x));
        EXPECT_GT (peak, 0.01f) << file.getFileName();
    }
}

} // namespace NotesRenderTests
