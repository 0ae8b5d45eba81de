// Routes set through the modulation pages, saved and rendered through the built VST3 the
// way a host plays them: every row 0..79 moves its destination, and a drawn LFO shape is
// what the LFO plays.
#include "../gui/synth/PageRowsFixture.h"
#include "../gui/synth/MenuWalk.h"
#include "../gui/synth/MouseEvents.h"
#include "support/AudioFixtures.h"
#include "support/TestEnvironment.h"
#include <gtest/gtest.h>
#include <cmath>
#include <thread>

namespace ModulationPagesRenderTests
{

namespace
{
// The renders are made at this rate, and the tests turn seconds and autocorrelation lags into
// samples with it, so both follow one value.
constexpr double rate = 48000.0;

// Writes the processor's state as it is at this moment, so later edits to the same processor leave
// the file as it was. Returning the file lets a call sit inside a list of states.
juce::File saveState (VardexAudioProcessor& processor, const juce::File& file)
{
    juce::MemoryBlock blob;
    processor.getStateInformation (blob);
    file.replaceWithData (blob.getData(), blob.getSize());
    return file;
}

// Runs the renderer as a separate process and keeps the left channel only. A non-zero exit code is
// recorded as a failure without stopping, and a WAV with no channels gives an empty vector.
std::vector<float> renderState (const juce::File& state, const juce::File& out)
{
    juce::String output;
    const int code = vardextest::runProcess ({ VARDEX_RENDER_PATH, "--plugin", VARDEX_VST3_PATH, "--state-in",
                                               state.getFullPathName(), "--out", out.getFullPathName(), "--notes", "57",
                                               "--seconds", "0.6", "--sample-rate", juce::String (rate) },
                                             output);
    EXPECT_EQ (code, 0) << output;
    const auto buffer = vardextest::readWav (out);
    if (buffer.getNumChannels() == 0)
        return {};
    return { buffer.getReadPointer (0), buffer.getReadPointer (0) + buffer.getNumSamples() };
}

/** Renders every state, four at a time. */
std::vector<std::vector<float>> renderAll (const std::vector<juce::File>& states)
{
    // Sized before the threads start, so each worker writes to its own element and the vector
    // never reallocates under them.
    std::vector<std::vector<float>> results (states.size());
    std::atomic<size_t> next { 0 };
    std::vector<std::thread> workers;
    for (int w = 0; w < 4; ++w)
        workers.emplace_back ([&]
        {
            // The atomic increment hands each index to one worker; an index at or past the size
            // ends that worker's loop. Each WAV takes its state's name, so the states need
            // different base names.
            for (size_t i; (i = next++) < states.size();)
                results[i] = renderState (states[i], states[i].withFileExtension ("wav"));
        });
    // The workers hold references to the locals of this function, so it must not return before
    // they end.
    for (auto& w : workers)
        w.join();
    return results;
}

// Compares only the length both signals share. If either is empty the result is 0, which a caller
// sees as no difference.
double rmsDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    double sum = 0.0;
    const size_t n = std::min (a.size(), b.size());
    for (size_t i = 0; i < n; ++i)
        sum += ((double) a[i] - b[i]) * ((double) a[i] - b[i]);
    return n > 0 ? std::sqrt (sum / (double) n) : 0.0;
}

// The level of a signal is its difference from silence of the same length.
double rms (const std::vector<float>& a) { return rmsDifference (a, std::vector<float> (a.size(), 0.0f)); }

/** The fundamental of a stretch of the note, by normalised autocorrelation. */
double fundamental (const std::vector<float>& x, size_t from, size_t length)
{
    double bestScore = -1.0;
    int bestLag = 0;
    // At 48 kHz the lags run from 24 to 799 samples, which covers pitches from 2000 Hz down to
    // just above 60 Hz.
    for (int lag = (int) (rate / 2000.0); lag < (int) (rate / 60.0); ++lag)
    {
        double xy = 0.0, xx = 0.0, yy = 0.0;
        for (size_t i = from; i < from + length && i + (size_t) lag < x.size(); ++i)
        {
            xy += (double) x[i] * x[i + (size_t) lag];
            xx += (double) x[i] * x[i];
            yy += (double) x[i + (size_t) lag] * x[i + (size_t) lag];
        }
        // Dividing by the energy of both stretches keeps a decaying note from favouring short
        // lags. The tiny term keeps the division finite on silence.
        const double score = xy / std::sqrt (xx * yy + 1.0e-30);
        // A later lag must win by a clear margin, so equal scores at multiples of the period keep
        // the shortest one. For note 57, 220 Hz, the period is about 218.2 samples, and lag 218
        // gives 220.2 Hz.
        if (score > bestScore + 1.0e-9)
        {
            bestScore = score;
            bestLag = lag;
        }
    }
    return bestLag > 0 ? rate / bestLag : 0.0;
}

/** Routes the row through its page to "Osc A Pitch" at the knob's largest amount. */
void routeToPitch (const pagerows::RowControls& c)
{
    menuwalk::ScopedChoice choice ({ "Oscillator A", "Osc A Pitch" });
    c.click (c.destination);
    // Synchronous notification runs the knob's listeners before this returns, so a state saved
    // next can hold the new amount. Rows without an amount knob set only the destination.
    if (c.amount != nullptr)
        c.amount->setValue (c.amount->getMaximum(), juce::sendNotificationSync);
}

// Puts only the destination back and does not touch the amount knob. Called between rows so that
// each saved state carries one route.
void clearRoute (const pagerows::RowControls& c)
{
    menuwalk::ScopedChoice none ({ "---" });
    c.click (c.destination);
}
} // namespace

TEST (ModulationPagesRender, EveryRowRoutedFromItsPageMovesItsDestination)
{
    vardextest::installFactoryContent();
    const auto folder = vardextest::makeTemporaryFolder ("rows");

    VardexAudioProcessor processor;
    auto& state = processor.getPluginState();
    pagerows::Pages pages (state);
    const auto rows = pages.rows();
    // Fatal, because the loops below index rows 0 to 79 directly.
    ASSERT_EQ (rows.size(), 80u);

    // Sources that move on their own: an LFO for the matrix rows, velocity for the expressions.
    {
        menuwalk::ScopedChoice lfo ({ "LFO 1" });
        for (auto& button : pages.matrix.sourceButtons)
            pages.matrix.buttonClicked (&button);
    }
    for (auto& column : pages.xpress.columns)
    {
        // The selection is made silently and the handler called by hand, so it runs once and at
        // once instead of later from the message loop.
        column.selector.setSelectedId (2, juce::dontSendNotification);   // "Velocity"
        pages.xpress.comboBoxChanged (&column.selector);
    }

    // Saved after the sources are set but before any route, so a row's state differs from it by
    // that row's edit. It takes index 0, which puts row r at index r + 1.
    std::vector<juce::File> states { saveState (processor, folder.getChildFile ("base.state")) };
    for (int r = 0; r < 80; ++r)
    {
        routeToPitch (rows[(size_t) r]);
        states.push_back (saveState (processor, folder.getChildFile ("row" + juce::String (r) + ".state")));
        clearRoute (rows[(size_t) r]);
    }

    const auto audio = renderAll (states);
    const auto& base = audio[0];
    // A silent base would reduce the threshold below to zero, so it ends the test here.
    ASSERT_GT (rms (base), 0.01);
    // The change must exceed 5 % of the base level: with a base RMS of 0.1, more than 0.005. A row
    // whose render came back empty differs by 0 and fails too.
    for (int r = 0; r < 80; ++r)
        EXPECT_GT (rmsDifference (audio[(size_t) r + 1], base), 0.05 * rms (base))
            << rows[(size_t) r].page << " row " << r << " is not heard";
}

TEST (ModulationPagesRender, ADrawnLfoShapeIsWhatTheLfoPlays)
{
    vardextest::installFactoryContent();
    const auto folder = vardextest::makeTemporaryFolder ("drawn");

    VardexAudioProcessor processor;
    auto& state = processor.getPluginState();
    pagerows::Pages pages (state);
    auto& page = pages.lfo[0];
    page.setSize (1456, 312);
    routeToPitch (pages.rows()[20]);   // LFO 1's first row

    std::vector<juce::File> states { saveState (processor, folder.getChildFile ("plain.state")) };
    page.editRequested (&page.a.display);
    auto* editor = page.getEditor();
    ASSERT_NE (editor, nullptr);
    auto& surface = editor->surface;
    // With a single column, one click is expected to set the whole cycle: the check below reads
    // sample 1000, far from the click at x = 10.
    surface.gridColumns = 1;
    surface.gridRows = 8;
    surface.shapeSelected (WaveformDrawShapeSelector::level);
    for (float y : { 1.0f, (float) surface.getHeight() - 1.0f })   // top line (+1), then bottom line (-1)
    {
        surface.mouseDown (mouse::at (surface, 10.0f, y));
        surface.mouseUp (mouse::at (surface, 10.0f, y));
        EXPECT_EQ (state.getStringParameter ("l1WEdit"), "1");
        // The clicks land one pixel inside the edges, so the level is close to +1 or -1 but need
        // not be exact.
        EXPECT_NEAR (state.getWavetable ("l1Wa")->getData()[1000], y < 10.0f ? 1.0f : -1.0f, 0.05f);
        states.push_back (saveState (processor, folder.getChildFile (y < 10.0f ? "up.state" : "down.state")));
    }

    const auto audio = renderAll (states);
    // Starts 12000 samples in and spans about 85 ms, leaving the onset out.
    const size_t from = (size_t) (0.25 * rate), length = 4096;
    const double plain = fundamental (audio[0], from, length);
    const double up = fundamental (audio[1], from, length), down = fundamental (audio[2], from, length);
    // A held level shifts the pitch steadily, so the two are compared with each other rather than
    // with a fixed frequency. The 2 % margin is about a third of a semitone.
    EXPECT_GT (up, down * 1.02) << "plain " << plain << " up " << up << " down " << down;
    EXPECT_NE (rmsDifference (audio[1], audio[2]), 0.0);
}

} // namespace ModulationPagesRenderTests
