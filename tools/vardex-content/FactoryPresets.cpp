// The factory presets, written through the plug-in's own state: each patch is set up on
// a real processor and saved with the same preset writer the editor uses.
#include "tools/vardex-content/FactoryPresets.h"
#include "core/VardexAudioProcessor.h"
#include "gui/synth/XpressComponent.h"
#include "core/QuixAudioParameter.h"
#include "engine/modulation/ModulationMatrixState.h"
#include "engine/modulation/ModulationNames.h"
#include "tools/common/ParameterByValue.h"
#include <cmath>

namespace vardexcontent
{
namespace
{
namespace S = calvet::ModulationSource;
namespace D = calvet::ModulationDestination;

struct Setting { const char* id; float value; };
struct Route { int source; int destination; float amount; };

/** The main envelope's five points: attack, hold and decay times (s) up to the sustain
    level, then the release time (s) back to 0. */
struct Amp { float attack, hold, decay, sustain, release; };

struct Preset
{
    const char* category;
    const char* name;
    Amp amp;
    const char* tableA;                 // factory wavetable of oscillator A ("" keeps Basic Analog)
    const char* tableB;
    std::vector<Setting> settings;
    std::vector<Route> routes;
    bool spreadPhases = true;           // unison voices start at spread phases, not all at 0
    int expressionInput = 0;            // input of "Expression 1": 1 velocity, 3 mod wheel, 4 key
    float modEnvelopeUnits = 0.0f;      // length of "Mod Env 1"'s fall in tempo units (0 keeps it)
    const char* lfo1Shape = "";         // factory LFO shape of LFO 1
    int arpStepsRows[16] {};            // grid row (24 = the held key) per step; 0 ends the pattern
};

// Filter types as the "fTyp" list numbers them: 1 Off, 2 Lowpass, 3 Highpass, 4 Bandpass,
// 5 Notch, 6 Analog Lowpass, 7 Analog Highpass; slopes 1 "12", 2 "24". "spa2" 1 runs filter 2
// after filter 1. "o2MTy" 2 is FM from A. "sqArp" 2 Up, 3 Down, 4 Up - Down.
// Effect switches and settings of rack 1 are named "efRa" + the effect's own suffix.
const std::vector<Preset>& presets()
{
    static const std::vector<Preset> all {
        // Basses: key tracking off, so the low end stays where it is set; a fixed highpass
        // after the lowpass clears the subsonic rumble.
        { "BASS", "Round Sub Bass", { 0.003f, 0.0f, 0.3f, 0.85f, 0.12f }, "Basic Analog", "",
          { { "vol", -13 }, { "o1Mor", 0.33f }, { "o1Vo", 2 }, { "o1De", 0.04f }, { "suOn", 1 }, { "suLe", -5 },
            { "fTyp", 2 }, { "fSl", 2 }, { "cut", 320 }, { "fRes", 0.25f }, { "fTra", 0.0f }, { "fEAm", 0.15f }, { "fAtt", 0.0f }, { "fDecay", 0.3f }, { "fSus", 0.0f },
            { "fTyp2", 7 }, { "cut2", 35 }, { "fTra2", 0.0f }, { "spa2", 1 }, { "porta", 0.03f } },
          { { S::expression1, D::filter1Cutoff, 0.1f }, { S::macro1, D::subLevel, 0.3f } }, true, 1 },
        { "BASS", "Grind Bass", { 0.002f, 0.0f, 0.4f, 0.8f, 0.1f }, "Sync Sweep", "Basic Analog",
          { { "vol", -8 }, { "o1Mor", 0.25f }, { "o1Vo", 3 }, { "o1De", 0.08f }, { "o2On", 1 }, { "o2Mor", 1.0f }, { "o2pit", -12 }, { "o2Le", -8 },
            { "fTyp", 6 }, { "fSl", 2 }, { "cut", 420 }, { "fRes", 0.45f }, { "fDr", 0.5f }, { "fTra", 0.0f }, { "fEAm", 0.2f }, { "fAtt", 0.0f }, { "fDecay", 0.25f }, { "fSus", 0.1f },
            { "fTyp2", 7 }, { "cut2", 40 }, { "fTra2", 0.0f }, { "spa2", 1 }, { "l1Sp", 0.5f }, { "mac1", 0.4f } },
          { { S::lfo1, D::oscAWavetable, 0.2f }, { S::macro1, D::filter1Drive, 0.3f } } },
        { "BASS", "Pulse Reese Bass", { 0.005f, 0.0f, 0.5f, 0.9f, 0.15f }, "Pulse Width Sweep", "Basic Analog",
          { { "vol", -10 }, { "o1Mor", 0.2f }, { "o1Vo", 4 }, { "o1De", 0.12f }, { "o1Sp", 0.3f }, { "o2On", 1 }, { "o2Mor", 0.67f }, { "o2pit", -12 }, { "o2Le", -6 },
            { "fTyp", 2 }, { "fSl", 2 }, { "cut", 300 }, { "fRes", 0.3f }, { "fTra", 0.0f },
            { "fTyp2", 7 }, { "cut2", 40 }, { "fTra2", 0.0f }, { "spa2", 1 }, { "l2Sp", 0.3f },
            { "e1At", 0.005f }, { "e1De", 0.5f }, { "e1Su", 0.2f } },
          { { S::lfo2, D::oscAWavetable, 0.3f }, { S::adsr1, D::filter1Cutoff, 0.12f } } },

        // Leads: bright tables, the lowpass well open and a fixed highpass after it, so the
        // harmonics carry the line.
        { "LEAD", "Bright Saw Lead", { 0.005f, 0.0f, 0.2f, 0.9f, 0.25f }, "Basic Analog", "Pulse Width Sweep",
          { { "vol", -2 }, { "o1Mor", 0.667f }, { "o1Vo", 5 }, { "o1De", 0.12f }, { "o1Sp", 0.6f }, { "o2On", 1 }, { "o2Mor", 0.7f }, { "o2pit", 12 }, { "o2Le", -9 },
            { "fTyp", 2 }, { "fSl", 1 }, { "cut", 6000 }, { "fRes", 0.3f }, { "fTra", 0.3f }, { "fEAm", 0.1f }, { "fAtt", 0.0f }, { "fDecay", 0.4f }, { "fSus", 0.5f },
            { "fTyp2", 3 }, { "cut2", 400 }, { "fTra2", 0.0f }, { "spa2", 1 }, { "l1Sp", 5.5f } },
          { { S::lfo1, D::oscAPitch, 0.01f }, { S::expression1, D::filter1Cutoff, 0.1f } }, true, 1 },
        { "LEAD", "Hollow Sync Lead", { 0.01f, 0.0f, 0.3f, 0.85f, 0.3f }, "Sync Sweep", "Harmonic Series",
          { { "vol", -5 }, { "o1Mor", 0.4f }, { "o1Vo", 3 }, { "o1De", 0.06f }, { "o2On", 1 }, { "o2Mor", 0.5f }, { "o2MTy", 2 }, { "o2Mamt", 0.25f },
            { "fTyp", 6 }, { "fSl", 1 }, { "cut", 7000 }, { "fRes", 0.4f }, { "fTra", 0.3f }, { "fDr", 0.2f },
            { "fTyp2", 3 }, { "cut2", 500 }, { "fTra2", 0.0f }, { "spa2", 1 }, { "l2Sp", 0.3f } },
          { { S::modEnvelope1, D::oscAWavetable, 0.35f }, { S::lfo2, D::oscBFmAmount, 0.1f } }, true, 0, 0.4f },
        { "LEAD", "Formant Scream Lead", { 0.01f, 0.0f, 0.2f, 0.9f, 0.3f }, "Formant Vowels", "Bit Reduced",
          { { "vol", -4 }, { "o1Mor", 0.3f }, { "o1Vo", 4 }, { "o1De", 0.1f }, { "o1Sp", 0.5f }, { "o2On", 1 }, { "o2Mor", 0.4f }, { "o2pit", 12 }, { "o2Le", -12 },
            { "fTyp", 2 }, { "fSl", 1 }, { "cut", 9000 }, { "fRes", 0.45f }, { "fTra", 0.2f }, { "fDr", 0.3f },
            { "fTyp2", 3 }, { "cut2", 700 }, { "fTra2", 0.0f }, { "spa2", 1 }, { "l1Sp", 1.5f }, { "mac1", 0.3f } },
          { { S::lfo1, D::oscAWavetable, 0.4f }, { S::macro1, D::filter1Resonance, 0.3f } } },

        // Pads: slow attack, long linear release, wide unison at spread phases.
        { "PAD", "Wide Unison Pad", { 1.0f, 0.0f, 1.0f, 0.85f, 3.0f }, "Basic Analog", "Harmonic Series",
          { { "vol", -1 }, { "o1Mor", 0.6f }, { "o1Vo", 8 }, { "o1De", 0.2f }, { "o1Sp", 1.0f }, { "o2On", 1 }, { "o2Mor", 0.4f }, { "o2Vo", 4 }, { "o2De", 0.15f }, { "o2pit", 12 }, { "o2Le", -8 }, { "o2Fm", 1.0f },
            { "fTyp", 2 }, { "fSl", 2 }, { "cut", 1800 }, { "fRes", 0.2f }, { "fTra", 0.3f },
            { "fTyp2", 6 }, { "cut2", 3000 }, { "fTra2", 0.2f }, { "spa2", 0 }, { "l1Sp", 0.2f },
            { "efRareOn", 1 }, { "efRaverbMix", 0.25f }, { "efRaverbSize", 0.7f } },
          { { S::lfo1, D::filter1Cutoff, 0.08f }, { S::macro1, D::oscADetune, 0.2f } } },
        { "PAD", "Glass Choir Pad", { 1.5f, 0.0f, 1.0f, 0.9f, 3.5f }, "Formant Vowels", "FM Ratios",
          { { "vol", -2 }, { "o1Mor", 0.5f }, { "o1Vo", 6 }, { "o1De", 0.1f }, { "o1Sp", 0.8f }, { "o2On", 1 }, { "o2Mor", 0.27f }, { "o2Vo", 3 }, { "o2De", 0.05f }, { "o2pit", 12 }, { "o2Le", -10 },
            { "fTyp", 2 }, { "fSl", 1 }, { "cut", 3000 }, { "fRes", 0.3f }, { "fTra", 0.2f },
            { "fTyp2", 7 }, { "cut2", 150 }, { "fTra2", 0.0f }, { "spa2", 1 }, { "l1Sp", 0.15f },
            { "efRachOn", 1 }, { "efRacmix", 0.4f } },
          { { S::lfo1, D::oscAWavetable, 0.3f }, { S::modEnvelope1, D::filter1Cutoff, -0.08f } }, true, 0, 1.0f },
        { "PAD", "Slow Drift Pad", { 2.0f, 0.0f, 1.0f, 0.9f, 4.0f }, "Pulse Width Sweep", "Basic Analog",
          { { "vol", -3 }, { "o1Mor", 0.3f }, { "o1Vo", 6 }, { "o1De", 0.15f }, { "o1Sp", 0.9f }, { "o2On", 1 }, { "o2Mor", 0.33f }, { "o2Vo", 4 }, { "o2De", 0.1f }, { "o2pit", -12 }, { "o2Le", -6 },
            { "fTyp", 2 }, { "fSl", 2 }, { "cut", 700 }, { "fRes", 0.25f }, { "fTra", 0.3f },
            { "fTyp2", 6 }, { "cut2", 4000 }, { "fTra2", 0.0f }, { "spa2", 1 }, { "l2Sp", 0.1f },
            { "e1At", 3.0f }, { "e1De", 1.0f }, { "e1Su", 0.8f }, { "e1Re", 3.0f }, { "mac2", 0.3f },
            { "efRareOn", 1 }, { "efRaverbMix", 0.3f }, { "efRaverbSize", 0.8f } },
          { { S::lfo2, D::oscAWavetable, 0.4f }, { S::adsr1, D::filter1Cutoff, 0.2f }, { S::macro2, D::oscADetune, 0.2f } } },

        // Plucks: the level falls to nothing while the key is held; the filter closes faster.
        { "PLUCK", "Soft Pluck Keys", { 0.002f, 0.0f, 0.9f, 0.0f, 0.3f }, "Basic Analog", "",
          { { "vol", 5.5f }, { "o1Mor", 0.5f }, { "o1Le", 0 }, { "o1Vo", 3 }, { "o1De", 0.05f }, { "o1Sp", 0.5f },
            { "fTyp", 2 }, { "fSl", 2 }, { "cut", 600 }, { "fRes", 0.3f }, { "fTra", 0.5f }, { "fEAm", 0.35f }, { "fAtt", 0.0f }, { "fDecay", 0.25f }, { "fSus", 0.0f },
            { "fTyp2", 6 }, { "cut2", 6000 }, { "fTra2", 0.0f }, { "spa2", 1 } },
          { { S::expression1, D::filter1Envelope, 0.15f } }, true, 1 },
        { "PLUCK", "Bell Pluck", { 0.001f, 0.0f, 0.9f, 0.0f, 0.6f }, "FM Ratios", "Harmonic Series",
          { { "vol", -2 }, { "o1Mor", 0.47f }, { "o1Vo", 2 }, { "o1De", 0.02f }, { "o2On", 1 }, { "o2Mor", 0.1f }, { "o2pit", 19 }, { "o2Le", -12 }, { "o2MTy", 2 }, { "o2Mamt", 0.15f },
            { "fTyp", 2 }, { "fSl", 1 }, { "cut", 8000 }, { "fTra", 0.0f },
            { "fTyp2", 7 }, { "cut2", 120 }, { "fTra2", 0.0f }, { "spa2", 1 } },
          { { S::modEnvelope1, D::oscBFmAmount, 0.2f }, { S::modEnvelope1, D::oscAWavetable, -0.1f } }, true, 0, 0.3f },
        { "PLUCK", "Nylon Pluck", { 0.002f, 0.0f, 0.9f, 0.0f, 0.25f }, "Pulse Width Sweep", "",
          { { "vol", -2 }, { "o1Mor", 0.3f }, { "o1Vo", 2 }, { "o1De", 0.03f }, { "o1Sp", 0.3f },
            { "fTyp", 2 }, { "fSl", 2 }, { "cut", 500 }, { "fRes", 0.2f }, { "fTra", 0.6f }, { "fEAm", 0.3f }, { "fAtt", 0.0f }, { "fDecay", 0.2f }, { "fSus", 0.0f },
            { "fTyp2", 7 }, { "cut2", 80 }, { "fTra2", 0.0f }, { "spa2", 1 }, { "l1Sp", 3.0f } },
          { { S::lfo1, D::oscAPan, 0.05f } } },

        // Keys: a struck attack and a decay over about a second.
        { "KEYS", "Tine Keys", { 0.002f, 0.02f, 0.9f, 0.0f, 0.4f }, "FM Ratios", "Harmonic Series",
          { { "vol", -6 }, { "o1Mor", 0.0667f }, { "o1Vo", 2 }, { "o1De", 0.02f }, { "o2On", 1 }, { "o2Mor", 0.1f }, { "o2pit", 12 }, { "o2Le", -12 },
            { "fTyp", 2 }, { "fSl", 1 }, { "cut", 5000 }, { "fTra", 0.0f },
            { "fTyp2", 7 }, { "cut2", 60 }, { "fTra2", 0.0f }, { "spa2", 1 },
            { "efRaphOn", 1 } },
          { { S::modEnvelope1, D::oscAWavetable, 0.0667f }, { S::expression1, D::oscBLevel, 0.2f } }, true, 1, 0.25f },
        { "KEYS", "Clav Keys", { 0.001f, 0.0f, 0.9f, 0.0f, 0.08f }, "Pulse Width Sweep", "",
          { { "vol", -2 }, { "o1Mor", 0.8f }, { "o1Vo", 2 }, { "o1De", 0.03f },
            { "fTyp", 2 }, { "fSl", 2 }, { "cut", 600 }, { "fRes", 0.4f }, { "fTra", 0.5f }, { "fEAm", 0.25f }, { "fAtt", 0.0f }, { "fDecay", 0.3f }, { "fSus", 0.1f },
            { "fTyp2", 7 }, { "cut2", 200 }, { "fTra2", 0.0f }, { "spa2", 1 } },
          { { S::expression1, D::filter1Cutoff, 0.15f } }, true, 1 },
        { "KEYS", "Mallet Keys", { 0.001f, 0.0f, 0.9f, 0.0f, 0.3f }, "Harmonic Series", "Basic Analog",
          { { "vol", -4.5f }, { "o1Mor", 0.2f }, { "o1Vo", 2 }, { "o1De", 0.02f }, { "o2On", 1 }, { "o2pit", 24 }, { "o2Le", -14 },
            { "fTyp", 2 }, { "fSl", 1 }, { "cut", 4000 }, { "fTra", 0.0f },
            { "fTyp2", 7 }, { "cut2", 100 }, { "fTra2", 0.0f }, { "spa2", 1 }, { "l1Sp", 5.0f } },
          { { S::lfo1, D::oscALevel, 0.05f }, { S::modEnvelope1, D::oscBLevel, 0.3f } }, true, 0, 0.1f },

        // Arpeggios: the sequencer at sixteenths over the held chord, short notes that keep some body.
        // One note sounds at a time, so a held chord is no louder than one key: their single notes
        // sit at the top of the others' range, not above it.
        { "ARP", "Pulse Arp", { 0.002f, 0.0f, 0.18f, 0.35f, 0.05f }, "Basic Analog", "",
          { { "vol", 1.0f }, { "o1Mor", 0.667f }, { "o1Vo", 2 }, { "o1De", 0.03f },
            { "fTyp", 2 }, { "fSl", 2 }, { "cut", 1500 }, { "fRes", 0.3f }, { "fTra", 0.0f }, { "fEAm", 0.25f }, { "fAtt", 0.0f }, { "fDecay", 0.1f }, { "fSus", 0.0f },
            { "fTyp2", 7 }, { "cut2", 100 }, { "fTra2", 0.0f }, { "spa2", 1 },
            { "sqOn", 1 }, { "sqArp", 2 }, { "sqSt", 16 }, { "nuVo", 12 } },
          { { S::lfo1, D::filter1Cutoff, 0.05f } }, true, 0, 0.0f, "",
          { 24, 12, 24, 24, 12, 24, 24, 12, 24, 12, 24, 24, 12, 24, 24, 12 } },
        { "ARP", "Crystal Arp", { 0.001f, 0.0f, 0.18f, 0.4f, 0.06f }, "FM Ratios", "",
          { { "vol", 2.3f }, { "o1Mor", 0.3f }, { "o1Vo", 2 }, { "o1De", 0.02f }, { "o1Sp", 0.5f },
            { "fTyp", 2 }, { "fSl", 1 }, { "cut", 6000 }, { "fTra", 0.0f },
            { "fTyp2", 7 }, { "cut2", 150 }, { "fTra2", 0.0f }, { "spa2", 1 },
            { "sqOn", 1 }, { "sqArp", 4 }, { "sqSt", 8 }, { "nuVo", 12 },
            { "efRareOn", 1 }, { "efRaverbMix", 0.2f } },
          { { S::modEnvelope1, D::oscAWavetable, 0.1f } }, true, 0, 0.1f, "",
          { 24, 12, 24, 24, 12, 24, 24, 12 } },
        { "ARP", "Sync Step Arp", { 0.002f, 0.0f, 0.18f, 0.35f, 0.05f }, "Sync Sweep", "",
          { { "vol", 0.0f }, { "o1Mor", 0.2f }, { "o1Vo", 2 }, { "o1De", 0.04f },
            { "fTyp", 6 }, { "fSl", 1 }, { "cut", 3000 }, { "fRes", 0.3f }, { "fTra", 0.2f },
            { "fTyp2", 7 }, { "cut2", 120 }, { "fTra2", 0.0f }, { "spa2", 1 }, { "l1Sp", 0.25f },
            { "sqOn", 1 }, { "sqArp", 3 }, { "sqSt", 16 }, { "nuVo", 12 } },
          { { S::lfo1, D::oscAWavetable, 0.5f } }, true, 0, 0.0f, "",
          { 24, 24, 12, 24, 24, 12, 24, 31, 24, 24, 12, 24, 24, 12, 24, 36 } },

        // Effects: the racks carry the sound, and their settings move with it.
        { "FX", "Dub Echo Chords", { 0.003f, 0.0f, 0.3f, 0.6f, 0.4f }, "Basic Analog", "",
          { { "vol", 3 }, { "o1Le", 0 }, { "o1Mor", 0.8f }, { "o1Vo", 3 }, { "o1De", 0.06f }, { "o1Sp", 0.5f },
            { "fTyp", 2 }, { "fSl", 2 }, { "cut", 2500 }, { "fRes", 0.3f }, { "fTra", 0.2f },
            { "fTyp2", 7 }, { "cut2", 100 }, { "fTra2", 0.0f }, { "spa2", 1 },
            { "efRadOff", 1 }, { "efRadMix", 0.35f }, { "efRadFeed", 0.55f }, { "efRadDamp", 0.6f }, { "efRadPing", 1 } },
          { { S::modEnvelope1, D::filter1Cutoff, 0.15f }, { S::modEnvelope1, D::rack1First + 24, -0.2f } }, true, 0, 1.0f },
        { "FX", "Phaser Sweep", { 0.02f, 0.0f, 0.5f, 0.9f, 0.5f }, "Basic Analog", "",
          { { "vol", -6.5f }, { "o1Mor", 0.667f }, { "o1Vo", 4 }, { "o1De", 0.1f }, { "o1Sp", 0.6f },
            { "fTyp", 2 }, { "fSl", 1 }, { "cut", 3000 }, { "fRes", 0.3f }, { "fTra", 0.2f },
            { "fTyp2", 7 }, { "cut2", 100 }, { "fTra2", 0.0f }, { "spa2", 1 }, { "l1Sp", 0.35f },
            { "efRaphOn", 1 }, { "efRaphdp", 0.8f }, { "efRaphfb", 0.6f } },
          { { S::lfo1, D::rack1First + 15, 0.2f }, { S::lfo1, D::filter1Cutoff, 0.15f } } },
        // Rising Plate: ADSR 1 opens the lowpass from below the chord's fundamentals by more
        // than four octaves over two seconds, while the plate comes up under it.
        { "FX", "Rising Plate", { 0.3f, 0.0f, 0.5f, 0.9f, 2.0f }, "Harmonic Series", "",
          { { "vol", -3 }, { "o1Mor", 0.5f }, { "o1Vo", 3 }, { "o1De", 0.08f }, { "o1Sp", 0.7f },
            { "fTyp", 2 }, { "fSl", 1 }, { "cut", 150 }, { "fRes", 0.2f }, { "fTra", 0.0f },
            { "fTyp2", 7 }, { "cut2", 100 }, { "fTra2", 0.0f }, { "spa2", 1 },
            { "e1At", 2.0f }, { "e1De", 0.5f }, { "e1Su", 1.0f }, { "e1Re", 2.0f },
            { "efRareOn", 1 }, { "efRaverbMix", 0.15f }, { "efRaverbSize", 0.85f } },
          { { S::adsr1, D::rack1First + 3, 0.4f }, { S::adsr1, D::filter1Cutoff, 0.4f } } },

        // Textures: wavetables that keep moving under an LFO or an envelope.
        { "TEXTURE", "Vowel Morph Texture", { 0.4f, 0.0f, 0.5f, 0.9f, 1.5f }, "Formant Vowels", "",
          { { "vol", -1 }, { "o1Mor", 0.2f }, { "o1Vo", 4 }, { "o1De", 0.08f }, { "o1Sp", 0.8f },
            { "fTyp", 2 }, { "fSl", 1 }, { "cut", 5000 }, { "fTra", 0.0f },
            { "fTyp2", 7 }, { "cut2", 120 }, { "fTra2", 0.0f }, { "spa2", 1 }, { "l1Sp", 0.5f } },
          { { S::lfo1, D::oscAWavetable, 0.6f }, { S::modEnvelope1, D::filter1Cutoff, 0.2f } }, true, 0, 1.0f, "SMOOTH-RANDOM" },
        { "TEXTURE", "Bitcrush Drift", { 0.2f, 0.0f, 0.5f, 0.9f, 1.0f }, "Bit Reduced", "",
          { { "vol", -7 }, { "o1Mor", 0.0f }, { "o1Vo", 3 }, { "o1De", 0.1f }, { "o1Sp", 0.6f },
            { "fTyp", 2 }, { "fSl", 2 }, { "cut", 2500 }, { "fRes", 0.35f }, { "fTra", 0.0f },
            { "fTyp2", 7 }, { "cut2", 120 }, { "fTra2", 0.0f }, { "spa2", 1 }, { "l2Sp", 0.3f } },
          { { S::modEnvelope1, D::oscAWavetable, -0.9f }, { S::lfo2, D::filter1Cutoff, 0.1f } }, true, 0, 1.0f },
        { "TEXTURE", "FM Shimmer Texture", { 0.3f, 0.0f, 0.5f, 0.9f, 1.5f }, "FM Ratios", "",
          { { "vol", -1.5f }, { "o1Mor", 0.0f }, { "o1Vo", 4 }, { "o1De", 0.06f }, { "o1Sp", 0.8f },
            { "fTyp", 2 }, { "fSl", 1 }, { "cut", 7000 }, { "fTra", 0.0f },
            { "fTyp2", 7 }, { "cut2", 150 }, { "fTra2", 0.0f }, { "spa2", 1 }, { "l1Sp", 0.2f },
            { "efRachOn", 1 }, { "efRacmix", 0.3f } },
          { { S::lfo1, D::oscAWavetable, 0.9f } }, true, 0, 0.0f, "TRIANGLE" },
    };
    return all;
}

/** Points the stored path of a wave at a factory file, as a load of that file would. */
void pointWaveAt (calvet::PluginState& state, const char* waveId, const juce::String& relativePath)
{
    if (auto* wave = state.getWavetable (waveId))
        wave->setRelativePath (wave->getFolder() + "/" + relativePath);
}

bool applyPreset (VardexAudioProcessor& processor, const Preset& preset, juce::String& error)
{
    auto& state = processor.getPluginState();

    for (const auto& setting : preset.settings)
        if (! vardextools::setReal (processor, setting.id, setting.value))
        {
            error = juce::String ("unknown parameter ") + setting.id + " in preset " + preset.name;
            return false;
        }

    // The main envelope: start, attack peak, end of hold, sustain point (held), release end.
    if (auto* amp = state.getEnvelopeStages ("maEn"))
    {
        const float times[] = { 0.0f, preset.amp.attack, preset.amp.hold, preset.amp.decay, preset.amp.release };
        const float levels[] = { 0.0f, 1.0f, 1.0f, preset.amp.sustain, 0.0f };
        for (int i = 0; i < 5; ++i)
        {
            amp->setTime (i, times[i]);
            amp->setAmp (i, levels[i]);
        }
        // Long releases fall evenly, so a pad still rings a second after the key is let go.
        if (preset.amp.release >= 1.0f)
            amp->setCurve (3, 0.5f);
        // "Attack", "Decay", "Sustain" and "Release" name the shape's points.
        processor.setAmpEnvelopeParametersFromShape();
    }

    if (preset.modEnvelopeUnits > 0.0f)
        if (auto* modEnvelope = state.getEnvelopeStages ("mEn1"))
            modEnvelope->setTime (1, preset.modEnvelopeUnits);

    // The expression page names the input it follows by the item it shows.
    if (preset.expressionInput != 0)
        if (auto* curve = state.getEnvelopeStages ("ex1Sh"))
        {
            curve->source = preset.expressionInput;
            state.setStringParameter ("exp1S", XpressComponent::buildSourceList (false)[preset.expressionInput]);
        }

    // Every wave names its factory file, whatever the processor found at start-up (a tool
    // run before the content is in place, say): a preset that names no file for a wave would
    // keep playing whatever the previous patch left in it.
    auto orDefault = [] (const char* name, const char* fallback) { return juce::String (*name != 0 ? name : fallback); };
    pointWaveAt (state, "o1Tab", "Factory/Wavetables/" + orDefault (preset.tableA, "Basic Analog") + ".wt");
    pointWaveAt (state, "o2Tab", "Factory/Wavetables/" + orDefault (preset.tableB, "Basic Analog") + ".wt");
    pointWaveAt (state, "l1Wa", "Factory/LFOs/" + orDefault (preset.lfo1Shape, "CLEAN-SINE") + ".wav");
    for (auto* lfo : { "l2Wa", "l3Wa", "l4Wa" })
        pointWaveAt (state, lfo, "Factory/LFOs/CLEAN-SINE.wav");

    // Unison voices that all start at phase 0 add up to one loud spike at the onset.
    if (preset.spreadPhases)
        for (auto* id : { "o1Par", "o2Par" })
            if (auto* phases = state.getFloatArrayParameter (id))
                for (int k = 0; k < phases->length; ++k)
                    phases->setValueAt (k, k == 0 ? 0.0f : (float) std::fmod (k * 0.618034, 1.0));

    if (preset.arpStepsRows[0] != 0)
    {
        auto* speed = state.getParameter ("sqSp");
        // The sequencer plays four steps to each period of its speed, so a quarter note at the
        // default 120 BPM (2 Hz) steps in sixteenths: eight steps a second.
        vardextools::setReal (processor, "sqSp", 2.0f);
        state.noteGrid.speed = (double) speed->getValue();
        state.noteGrid.clearNotes();
        for (int step = 0; step < 16 && preset.arpStepsRows[step] != 0; ++step)
            state.noteGrid.addNote (step, preset.arpStepsRows[step], 0.5f, false);
    }

    auto& matrix = *state.getModulationMatrixState();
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
    return true;
}
} // namespace

int writeFactoryPresets (const juce::File& presetsFolder, juce::StringArray& written, juce::String& error)
{
    for (const auto& preset : presets())
    {
        VardexAudioProcessor processor;
        if (! applyPreset (processor, preset, error))
            return 1;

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
