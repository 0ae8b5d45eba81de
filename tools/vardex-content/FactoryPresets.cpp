// The factory presets, written through the plug-in's own state: each patch is set up on
// a real processor and saved with the same preset writer the editor uses.
#include "tools/vardex-content/FactoryPresets.h"
#include "core/VardexAudioProcessor.h"
#include "core/QuixAudioParameter.h"
#include "engine/modulation/ModulationMatrixState.h"
#include "engine/modulation/ModulationNames.h"
#include "tools/common/ParameterByValue.h"

namespace vardexcontent
{
namespace
{
namespace S = calvet::ModulationSource;
namespace D = calvet::ModulationDestination;

struct Setting { const char* id; float value; };
struct Route { int source; int destination; float amount; };

struct Preset
{
    const char* category;
    const char* name;
    std::vector<Setting> settings;
    std::vector<Route> routes;
};

// Filter types as the "fTyp" list numbers them: 1 Off, 2 Lowpass, 3 Highpass, 4 Bandpass,
// 5 Notch, 6 Analog Lowpass, 7 Analog Highpass; slopes 1 "12", 2 "24".
const std::vector<Preset>& presets()
{
    static const std::vector<Preset> all {
        { "BASS", "Round Sub Bass",
          { { "o1On", 1 }, { "o1Vo", 3 }, { "o1De", 0.08f }, { "o1Sp", 0.3f }, { "suOn", 1 }, { "suLe", -6 },
            { "fTyp", 2 }, { "fSl", 2 }, { "cut", 380 }, { "fRes", 0.3f }, { "fEAm", 0.25f }, { "fDecay", 0.35f }, { "fSus", 0.0f },
            { "fTyp2", 6 }, { "cut2", 900 }, { "fDr2", 0.3f }, { "spa2", 0.6f }, { "moPo", 1 }, { "porta", 0.04f } },
          { { S::modEnvelope1, D::filter1Cutoff, 0.2f } } },
        { "BASS", "Grind Bass",
          { { "o1On", 1 }, { "o1Vo", 5 }, { "o1De", 0.15f }, { "o2On", 1 }, { "o2Vo", 3 }, { "o2pit", -12 }, { "o2Mamt", 0.3f },
            { "fTyp", 6 }, { "fSl", 2 }, { "cut", 700 }, { "fRes", 0.5f }, { "fDr", 0.6f },
            { "fTyp2", 4 }, { "cut2", 1200 }, { "fRes2", 0.4f }, { "spa2", 0.3f } },
          { { S::lfo1, D::oscAWavetable, 0.6f }, { S::adsr1, D::filter1Cutoff, 0.25f } } },
        { "LEAD", "Bright Saw Lead",
          { { "o1On", 1 }, { "o1Vo", 7 }, { "o1De", 0.15f }, { "o1Sp", 0.7f },
            { "fTyp", 2 }, { "fSl", 1 }, { "cut", 3200 }, { "fRes", 0.35f },
            { "fTyp2", 3 }, { "cut2", 180 }, { "spa2", 1.0f }, { "l1Sp", 5.5f } },
          { { S::lfo1, D::oscAPitch, 0.12f }, { S::expression1, D::filter1Cutoff, 0.2f } } },
        { "LEAD", "Hollow Sync Lead",
          { { "o1On", 1 }, { "o1Vo", 2 }, { "o1De", 0.05f }, { "o2On", 1 }, { "o2Vo", 4 }, { "o2De", 0.1f }, { "o2Mamt", 0.6f },
            { "fTyp", 6 }, { "fSl", 1 }, { "cut", 2400 }, { "fRes", 0.6f }, { "fDr", 0.3f },
            { "fTyp2", 2 }, { "fSl2", 2 }, { "cut2", 5000 }, { "spa2", 0.5f }, { "moPo", 1 }, { "leg", 1 }, { "porta", 0.08f } },
          { { S::modEnvelope1, D::oscBFmAmount, 0.4f }, { S::lfo2, D::filter1Cutoff, 0.1f } } },
        { "PAD", "Wide Unison Pad",
          { { "o1On", 1 }, { "o1Vo", 16 }, { "o1De", 0.25f }, { "o1Sp", 1.0f }, { "o2On", 1 }, { "o2Vo", 8 }, { "o2De", 0.2f }, { "o2pit", 12 },
            { "fTyp", 2 }, { "fSl", 2 }, { "cut", 1500 }, { "fRes", 0.25f }, { "fEAm", 0.3f }, { "fAtt", 1.5f }, { "fDecay", 2.0f }, { "fSus", 0.5f },
            { "fTyp2", 6 }, { "cut2", 2500 }, { "spa2", 0.5f }, { "l1Sp", 0.2f }, { "vol", -14 } },
          { { S::lfo1, D::filter1Cutoff, 0.15f }, { S::lfo2, D::oscADetune, 0.1f } } },
        { "PAD", "Glass Choir Pad",
          { { "o1On", 1 }, { "o1Vo", 9 }, { "o1De", 0.12f }, { "o1Sp", 0.8f }, { "o2On", 1 }, { "o2Vo", 6 }, { "o2pit", 7 },
            { "fTyp", 2 }, { "cut", 2600 }, { "fRes", 0.5f },
            { "fTyp2", 7 }, { "cut2", 200 }, { "spa2", 0.4f }, { "l1Sp", 0.15f }, { "vol", -10 } },
          { { S::lfo1, D::oscAWavetable, 0.4f }, { S::modEnvelope1, D::filter1Cutoff, 0.15f } } },
        { "PLUCK", "Soft Pluck Keys",
          { { "o1On", 1 }, { "o1Vo", 4 }, { "o1De", 0.1f }, { "o1Sp", 0.5f },
            { "fTyp", 2 }, { "fSl", 2 }, { "cut", 300 }, { "fRes", 0.3f }, { "fEAm", 0.6f }, { "fAtt", 0.001f }, { "fDecay", 0.25f }, { "fSus", 0.0f },
            { "fTyp2", 6 }, { "cut2", 4000 }, { "spa2", 0.6f } },
          { { S::adsr1, D::filter2Cutoff, 0.3f } } },
        { "PLUCK", "Bell Pluck",
          { { "o1On", 1 }, { "o1Vo", 3 }, { "o1De", 0.05f }, { "o2On", 1 }, { "o2Vo", 2 }, { "o2pit", 19 }, { "o2Mamt", 0.45f },
            { "fTyp", 3 }, { "cut", 150 }, { "fEAm", 0.4f }, { "fDecay", 0.4f }, { "fSus", 0.1f },
            { "fTyp2", 2 }, { "fSl2", 1 }, { "cut2", 6000 }, { "spa2", 0.5f } },
          { { S::modEnvelope1, D::oscBFmAmount, 0.3f }, { S::lfo1, D::oscBPan, 0.2f } } },
    };
    return all;
}
} // namespace

int writeFactoryPresets (const juce::File& presetsFolder, juce::StringArray& written, juce::String& error)
{
    for (const auto& preset : presets())
    {
        VardexAudioProcessor processor;

        for (const auto& setting : preset.settings)
            if (! vardextools::setReal (processor, setting.id, setting.value))
            {
                error = juce::String ("unknown parameter ") + setting.id + " in preset " + preset.name;
                return 1;
            }

        auto& matrix = *processor.getPluginState().getModulationMatrixState();
        int row = matrix.findFreeRow (36, 47);
        for (const auto& r : preset.routes)
        {
            if (row < 0)
                break;
            matrix.setRow (row, r.source, r.destination, matrix.getSourceNames()[r.source],
                           matrix.getDestinationNames()[r.destination]);
            matrix.setRowEnabled (row, true);
            vardextools::setReal (processor, "r" + juce::String (row + 1) + "Am", r.amount);
            row = matrix.findFreeRow (row + 1, 47);
        }

        const auto file = presetsFolder.getChildFile (preset.category)
                              .getChildFile (juce::String (preset.name) + ".vardexPreset");
        file.getParentDirectory().createDirectory();
        if (! processor.getPluginState().savePresetFile (file))
        {
            error = "cannot write " + file.getFullPathName();
            return 1;
        }
        written.add (file.getFullPathName());
    }
    return 0;
}

} // namespace vardexcontent
