// A wave the user edited belongs to the patch it was edited in. With an edit on one wave
// (left as the editors leave it), the built VST3 loads another preset and must play that
// preset's own wave, its named table or the edited frames it carries, exactly as a fresh
// load of the preset does; the state it then saves reloads to the same sound. Every wave the
// editors write is covered: both oscillators' wavetables and the four LFO shapes.
#include <gtest/gtest.h>
#include "core/FloatArrayParameter.h"
#include "core/MultiFloatArrayParameter.h"
#include "core/PluginState.h"
#include "core/VardexAudioProcessor.h"
#include "engine/modulation/ModulationMatrixState.h"
#include "engine/modulation/ModulationNames.h"
#include "engine/wavetable/Wavetable.h"
#include "support/AudioFixtures.h"
#include "support/DrawnWaves.h"
#include "support/HeldNoteRender.h"
#include "support/TestEnvironment.h"
#include "tools/common/ParameterByValue.h"

#include <cmath>
#include <functional>

namespace EditedWaveLoadRenderTests
{

namespace
{
using Shape = std::function<float (float)>; // one cycle, phase 0..1

const Shape userEdit = [] (float x)
{
    const float twoPi = juce::MathConstants<float>::twoPi;
    return x < 0.5f ? 0.9f : -0.9f + 0.05f * std::sin (twoPi * 7.0f * x);
};
const Shape presetsOwnEdit = [] (float x) { return 0.9f * std::sin (juce::MathConstants<float>::twoPi * 3.0f * x); };

struct EditString { const char* wave; const char* editString; const char* array; };
const EditString editStrings[] = {
    { "o1Tab", "o1Ed", "o1Ew" }, { "o2Tab", "o2Ed", "o2Ew" },
    { "l1Wa", "l1WEdit", "l1Edit" }, { "l2Wa", "l2WEdit", "l2Edit" },
    { "l3Wa", "l3WEdit", "l3Edit" }, { "l4Wa", "l4WEdit", "l4Edit" },
};

const EditString& editStringOf (const juce::String& wave)
{
    for (auto& e : editStrings)
        if (wave == e.wave)
            return e;
    return editStrings[0];
}

/** Edits a wave as the editors leave it: the edit string "1", the arrays holding the shape,
    the wave playing them, and the wave's load-block flag cleared again. An oscillator's
    frames are rewritten in place, as a drawing gesture does. */
void editWave (VardexAudioProcessor& processor, const juce::String& waveId, const Shape& shape)
{
    auto& state = processor.getPluginState();
    const auto& e = editStringOf (waveId);
    auto* wave = state.getWavetable (e.wave);
    ASSERT_NE (wave, nullptr);

    auto fill = [&shape] (calvet::FloatArrayParameter& array)
    {
        for (int k = 0; k < array.length; ++k)
            array.values[k] = shape ((float) k / (float) array.length);
    };

    if (wave->isMultiFrame())
    {
        auto* arrays = state.getMultiFloatArrayParameter (e.array);
        ASSERT_NE (arrays, nullptr);
        arrays->setFromWavetable (*wave);
        ASSERT_GT (arrays->getNumFrames(), 0);
        state.setStringParameter (e.editString, "1");
        for (int i = 0; i < arrays->getNumFrames(); ++i)
        {
            fill (*arrays->getFrame (i));
            wave->getFrame (i)->setData (arrays->getFrame (i)->values, arrays->getFrame (i)->length);
        }
    }
    else
    {
        auto* array = state.getFloatArrayParameter (e.array);
        ASSERT_NE (array, nullptr);
        fill (*array);
        state.setStringParameter (e.editString, "1");
        wave->setData (array->values, array->length);
    }
    wave->setEdited (false);
}

/** A processor whose loads finish before they return, as in a bounce. */
struct OfflineProcessor
{
    OfflineProcessor() { processor.setNonRealtime (true); }
    VardexAudioProcessor processor;
};

/** The factory preset, with LFO k routed to oscillator A's pitch by an octave so that its shape is heard. */
juce::File writePreset (const juce::File& factoryPreset, int lfo, const Shape* ownEdit, const juce::String& editedWave,
                        const juce::File& file)
{
    OfflineProcessor p;
    auto& state = p.processor.getPluginState();
    EXPECT_TRUE (state.loadPresetFile (factoryPreset)) << factoryPreset.getFullPathName();
    if (lfo > 0)
    {
        auto& matrix = *state.getModulationMatrixState();
        const int row = matrix.findFreeRow (36, 47);
        const int source = calvet::ModulationSource::lfo1 + lfo - 1;
        const int destination = calvet::ModulationDestination::oscAPitch;
        matrix.setRow (row, source, destination, matrix.getSourceNames()[source], matrix.getDestinationNames()[destination]);
        matrix.setRowEnabled (row, true);
        EXPECT_TRUE (vardextools::setReal (p.processor, "r" + juce::String (row + 1) + "Am", 12.0f));
    }
    if (ownEdit != nullptr)
        editWave (p.processor, editedWave, *ownEdit);
    EXPECT_TRUE (state.savePresetFile (file));
    return file;
}

struct Audio
{
    std::vector<float> samples; // left then right
    bool ok = false;
};

Audio render (const juce::StringArray& arguments, const juce::File& out)
{
    juce::StringArray args { VARDEX_RENDER_PATH, "--plugin", VARDEX_VST3_PATH, "--notes", "57,64", "--seconds", "1.5",
                             "--sample-rate", "44100", "--out", out.getFullPathName() };
    args.addArray (arguments);
    juce::String output;
    Audio audio;
    EXPECT_EQ (vardextest::runProcess (args, output), 0) << output;

    const auto buffer = vardextest::readWav (out); // the render tool writes stereo
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        audio.samples.insert (audio.samples.end(), buffer.getReadPointer (ch), buffer.getReadPointer (ch) + buffer.getNumSamples());
    audio.ok = ! audio.samples.empty();
    return audio;
}

double rms (const std::vector<float>& x)
{
    double sum = 0.0;
    for (float v : x)
        sum += (double) v * v;
    return x.empty() ? 0.0 : std::sqrt (sum / (double) x.size());
}

/** The RMS of the difference, relative to the RMS of the reference. */
double relativeDifference (const Audio& a, const Audio& reference)
{
    if (a.samples.size() != reference.samples.size())
        return 1.0e9;
    std::vector<float> difference (a.samples.size());
    for (size_t i = 0; i < difference.size(); ++i)
        difference[i] = a.samples[i] - reference.samples[i];
    return rms (difference) / std::max (rms (reference.samples), 1.0e-9);
}
} // namespace

TEST (EditedWaveLoadRender, AnotherPresetPlaysItsOwnWavesAfterAnEditAndSavesWhatIsHeard)
{
    const auto content = vardextest::installFactoryContent();
    const auto presets = content.getChildFile ("Expansions/Factory/Presets");
    const auto folder = vardextest::makeTemporaryFolder ("edited-wave-load");

    // Each wave with a factory preset in which it is heard: the preset names the same table
    // as a fresh instance does, so only a real reload replaces the edited frames.
    struct Case { const char* wave; const char* preset; int lfo; };
    const Case cases[] = {
        { "o1Tab", "ARP/Pulse Arp", 0 },
        { "o2Tab", "BASS/Grind Bass", 0 },
        { "l1Wa", "ARP/Pulse Arp", 1 },
        { "l2Wa", "ARP/Pulse Arp", 2 },
        { "l3Wa", "ARP/Pulse Arp", 3 },
        { "l4Wa", "ARP/Pulse Arp", 4 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.wave);
        const juce::String name (c.wave);
        const auto factoryPreset = presets.getChildFile (juce::String (c.preset) + ".vardexPreset");
        ASSERT_TRUE (factoryPreset.existsAsFile());

        // The user's edit, made on a fresh instance.
        OfflineProcessor edited;
        editWave (edited.processor, name, userEdit);
        const auto editedState = folder.getChildFile (name + "-edited.bin");
        vardextest::writeStateFile (edited.processor, editedState);

        // The preset as it is, what the edit would sound like in it, and the preset carrying its own edit.
        const auto named = writePreset (factoryPreset, c.lfo, nullptr, name, folder.getChildFile (name + "-named.vardexPreset"));
        const auto leaked = writePreset (factoryPreset, c.lfo, &userEdit, name, folder.getChildFile (name + "-leaked.vardexPreset"));
        const auto carried = writePreset (factoryPreset, c.lfo, &presetsOwnEdit, name, folder.getChildFile (name + "-carried.vardexPreset"));

        const auto freshNamed = render ({ "--preset", named.getFullPathName() }, folder.getChildFile (name + "-fresh-named.wav"));
        const auto freshLeaked = render ({ "--preset", leaked.getFullPathName() }, folder.getChildFile (name + "-fresh-leaked.wav"));
        const auto freshCarried = render ({ "--preset", carried.getFullPathName() }, folder.getChildFile (name + "-fresh-carried.wav"));
        ASSERT_TRUE (freshNamed.ok && freshLeaked.ok && freshCarried.ok);
        EXPECT_GT (rms (freshNamed.samples), 0.01);
        // A few per cent of the level at least: oscillator B sits 8 dB down under a closed filter in its preset.
        EXPECT_GT (relativeDifference (freshLeaked, freshNamed), 0.03) << "the edit is heard in this preset";
        EXPECT_GT (relativeDifference (freshCarried, freshNamed), 0.03) << "the preset's own edit is heard";

        for (const auto& [preset, fresh] : { std::pair { named, freshNamed }, std::pair { carried, freshCarried } })
        {
            SCOPED_TRACE (preset.getFileName());
            const auto savedState = folder.getChildFile (preset.getFileNameWithoutExtension() + "-saved.bin");
            const auto afterEdit = render ({ "--state-in", editedState.getFullPathName(), "--preset", preset.getFullPathName(),
                                             "--state-out", savedState.getFullPathName() },
                                           folder.getChildFile (preset.getFileNameWithoutExtension() + "-after-edit.wav"));
            ASSERT_TRUE (afterEdit.ok);
            EXPECT_LT (relativeDifference (afterEdit, fresh), 1.0e-4) << "the preset's own wave sounds";

            const auto reloaded = render ({ "--state-in", savedState.getFullPathName() },
                                          folder.getChildFile (preset.getFileNameWithoutExtension() + "-reloaded.wav"));
            ASSERT_TRUE (reloaded.ok);
            EXPECT_LT (relativeDifference (reloaded, afterEdit), 1.0e-4) << "what is saved is what was heard";
        }
    }
}

// A state of another patch restored, then a preset whose six waves are all drawn on tables of
// their own, and the state saved: the built VST3 saves exactly the drawings, edit strings and
// table names of the preset (the table names of the patch before once stayed), and saving
// the restored state again changes nothing.
TEST (EditedWaveLoadRender, DrawnWavesAreSavedAsTheyWereRestored)
{
    const auto content = vardextest::installFactoryContent();
    const auto presets = content.getChildFile ("Expansions/Factory/Presets");
    const auto folder = vardextest::makeTemporaryFolder ("drawn-render");

    const auto before = folder.getChildFile ("crystal.bin");
    {
        OfflineProcessor p;
        ASSERT_TRUE (p.processor.getPluginState().loadPresetFile (presets.getChildFile ("ARP/Crystal Arp.vardexPreset")));
        ASSERT_TRUE (vardextest::writeStateFile (p.processor, before));
    }
    const auto drawnPreset = folder.getChildFile ("My Drawn Arp.vardexPreset");
    {
        OfflineProcessor p;
        ASSERT_TRUE (p.processor.getPluginState().loadPresetFile (presets.getChildFile ("ARP/Pulse Arp.vardexPreset")));
        vardextest::drawEveryWave (p.processor);
        ASSERT_TRUE (p.processor.getPluginState().savePresetFile (drawnPreset));
    }
    const auto presetXml = juce::parseXML (drawnPreset.loadFileAsString());
    ASSERT_NE (presetXml, nullptr);
    const auto expected = vardextest::savedWaves (*presetXml);

    auto savedBy = [&] (const juce::StringArray& arguments, const juce::String& name)
    {
        const auto out = folder.getChildFile (name + ".bin");
        auto args = arguments;
        args.addArray ({ "--state-out", out.getFullPathName() });
        EXPECT_TRUE (render (args, folder.getChildFile (name + ".wav")).ok);
        juce::MemoryBlock blob;
        out.loadFileAsData (blob);
        return std::make_pair (out, vardextest::stateOfBlob (blob));
    };

    const auto [first, firstState] = savedBy ({ "--state-in", before.getFullPathName(), "--preset", drawnPreset.getFullPathName() }, "first");
    ASSERT_NE (firstState, nullptr);
    EXPECT_EQ (firstState->getStringAttribute ("o1Tab"), "Factory\\Wavetables\\Formant Vowels.wt");
    vardextest::expectSameWaves (vardextest::savedWaves (*firstState), expected, "after the preset");

    const auto [second, secondState] = savedBy ({ "--state-in", first.getFullPathName() }, "second");
    ASSERT_NE (secondState, nullptr);
    vardextest::expectSameWaves (vardextest::savedWaves (*secondState), expected, "after the saved state");
}

} // namespace EditedWaveLoadRenderTests
