#pragma once

// A patch whose six waves (both oscillators' wavetables, the four LFO shapes) are all drawn,
// each on a table other than the factory arpeggios', and what a saved state says of its waves,
// for the tests that restore such a patch and save it again.
#include "core/FloatArrayParameter.h"
#include "core/MultiFloatArrayParameter.h"
#include "core/PluginState.h"
#include "core/VardexAudioProcessor.h"
#include "engine/wavetable/Wavetable.h"
#include "engine/wavetable/WaveFileFixtures.h"
#include <gtest/gtest.h>
#include <map>

namespace vardextest
{
struct DrawnWave { const char* wave; const char* editString; const char* array; const char* file; };

/** Every wave the editors draw on, with the factory file it is drawn over. */
inline const DrawnWave drawnWaves[] = {
    { "o1Tab", "o1Ed", "o1Ew", "Wavetables/Formant Vowels.wt" },
    { "o2Tab", "o2Ed", "o2Ew", "Wavetables/Harmonic Series.wt" },
    { "l1Wa", "l1WEdit", "l1Edit", "LFOs/SQUARE.wav" },
    { "l2Wa", "l2WEdit", "l2Edit", "LFOs/SAW-UP.wav" },
    { "l3Wa", "l3WEdit", "l3Edit", "LFOs/TRIANGLE.wav" },
    { "l4Wa", "l4WEdit", "l4Edit", "LFOs/SAW-DOWN.wav" },
};

/** A drawing of its own for every frame: the asymmetric cycle, content up to its highest
    harmonic, turned and scaled so that no two frames are alike. */
inline std::vector<float> drawing (int wave, int frame)
{
    auto cycle = asymmetricCycle (2048);
    std::rotate (cycle.begin(), cycle.begin() + (131 * (6 * wave + frame + 1)) % 2048, cycle.end());
    for (auto& s : cycle)
        s *= 1.0f - 0.04f * (float) frame;
    return cycle;
}

/** Loads each wave's factory file and draws on it, leaving the waves as the editors do: the
    edit string "1", the arrays holding the drawing, the wave playing it, the wave's
    load-block flag clear. The content folder is the processor's own. */
inline void drawEveryWave (VardexAudioProcessor& processor)
{
    auto& state = processor.getPluginState();
    const auto factory = state.getDataFolder().getChildFile ("Expansions/Factory");
    int index = 0;
    for (const auto& d : drawnWaves)
    {
        auto* wave = state.getWavetable (d.wave);
        ASSERT_NE (wave, nullptr);
        wave->loadFromFile (factory.getChildFile (d.file), false);
        ASSERT_FALSE (wave->isMissing()) << d.file;

        if (wave->isMultiFrame())
        {
            auto* arrays = state.getMultiFloatArrayParameter (d.array);
            ASSERT_NE (arrays, nullptr);
            arrays->setFromWavetable (*wave);
            ASSERT_GT (arrays->getNumFrames(), 1);
            for (int f = 0; f < arrays->getNumFrames(); ++f)
            {
                const auto cycle = drawing (index, f);
                std::copy (cycle.begin(), cycle.end(), arrays->getFrame (f)->values);
            }
            state.setStringParameter (d.editString, "1");
            wave->setFromWaves (*arrays, false);
        }
        else
        {
            auto* shape = state.getFloatArrayParameter (d.array);
            ASSERT_NE (shape, nullptr);
            const auto cycle = drawing (index, 0);
            std::copy (cycle.begin(), cycle.end(), shape->values);
            state.setStringParameter (d.editString, "1");
            wave->setData (shape->values, shape->length);
        }
        wave->setEdited (false);
        ++index;
    }
}

/** What a saved state says of each wave: its table name, its edit string and its drawing
    (an oscillator's frame-array element, an LFO's shape), as saved text. */
inline std::map<juce::String, juce::String> savedWaves (const juce::XmlElement& state)
{
    std::map<juce::String, juce::String> saved;
    for (const auto& d : drawnWaves)
    {
        saved[d.wave] = state.getStringAttribute (d.wave);
        saved[d.editString] = state.getStringAttribute (d.editString);
        if (auto* arrays = state.getChildByName (d.array))
            saved[d.array] = arrays->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
        else
            saved[d.array] = state.getStringAttribute (d.array);
    }
    return saved;
}

/** Expects the same table names, edit strings and drawings, naming each that differs
    (the drawings are too long to print). */
inline void expectSameWaves (const std::map<juce::String, juce::String>& actual,
                             const std::map<juce::String, juce::String>& expected, const juce::String& what)
{
    for (const auto& [key, value] : expected)
    {
        const auto found = actual.find (key);
        ASSERT_NE (found, actual.end()) << key;
        if (value.length() < 200)
            EXPECT_EQ (found->second, value) << key << " " << what;
        else
            EXPECT_TRUE (found->second == value) << key << " differs " << what;
    }
}

/** The state a blob of the plug-in holds (null when it holds none). */
inline std::unique_ptr<juce::XmlElement> stateOfBlob (const juce::MemoryBlock& blob)
{
    return juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
}
} // namespace vardextest
