// The whole plug-in as a host drives it, through the built VST3 and vardex-stress's realtime
// scenario: once playing, the thread that calls processBlock makes no heap allocation and
// waits for no lock the message thread holds long. Each case builds its patches here with
// the processor's own state (saved as preset files) and plays them with its own MIDI; the
// tool names the stack of the first allocation it finds.
#include "core/VardexAudioProcessor.h"
#include "core/QuixAudioParameter.h"
#include "engine/modulation/ModulationMatrixState.h"
#include "engine/modulation/ModulationNames.h"
#include "support/AudioFixtures.h"
#include "support/TestEnvironment.h"
#include "tools/common/ParameterByValue.h"
#include <gtest/gtest.h>
#include <functional>

namespace AudioThreadAllocationTests
{

namespace
{
namespace S = calvet::ModulationSource;
namespace D = calvet::ModulationDestination;

using PatchSetup = std::function<void (VardexAudioProcessor&)>;

/** Saves a patch made on a fresh processor as a preset file in folder. */
void savePatch (const juce::File& folder, const juce::String& name, const PatchSetup& setup)
{
    VardexAudioProcessor processor;
    setup (processor);
    ASSERT_TRUE (processor.getPluginState().savePresetFile (folder.getChildFile (name + ".vardexPreset")));
}

void set (VardexAudioProcessor& p, std::initializer_list<std::pair<const char*, float>> settings)
{
    for (auto& [id, value] : settings)
        ASSERT_TRUE (vardextools::setReal (p, id, value)) << id;
}

void route (VardexAudioProcessor& p, int source, int destination, float amount)
{
    auto& matrix = *p.getPluginState().getModulationMatrixState();
    const int row = matrix.findFreeRow (36, 47);
    ASSERT_GE (row, 0);
    matrix.setRow (row, source, destination, matrix.getSourceNames()[source], matrix.getDestinationNames()[destination]);
    matrix.setRowEnabled (row, true);
    vardextools::setReal (p, ("r" + juce::String (row + 1) + "Am").toRawUTF8(), amount);
}

void pointWaveAt (VardexAudioProcessor& p, const char* waveId, const juce::String& relativePath)
{
    if (auto* wave = p.getPluginState().getWavetable (waveId))
        wave->setRelativePath (wave->getFolder() + "/" + relativePath);
}

/** Both oscillators at 16 unison voices, on a multi-frame table, 16 voices of polyphony. */
void fullUnison (VardexAudioProcessor& p)
{
    set (p, { { "nuVo", 16 }, { "o1Vo", 16 }, { "o1De", 0.2f }, { "o2On", 1 }, { "o2Vo", 16 }, { "o2De", 0.15f },
              { "fTyp", 6 }, { "fDr", 0.6f }, { "fTyp2", 2 }, { "fDr2", 0.4f } });
    pointWaveAt (p, "o1Tab", "Factory/Wavetables/Formant Vowels.wt");
    pointWaveAt (p, "o2Tab", "Factory/Wavetables/Harmonic Series.wt");
}

/** Every effect of both racks on; rack 1 on the convolution reverb, rack 2 on the plate and
    its own bus pair. */
void fullRacks (VardexAudioProcessor& p)
{
    for (auto* rack : { "efRa", "efRa2" })
        for (auto* effect : { "reOn", "coOn", "phOn", "chOn", "dOff", "panOff", "trGOff", "eqOff", "mDisOff" })
            set (p, { { (juce::String (rack) + effect).toRawUTF8(), 1 } });
    set (p, { { "efRaverbAlgo", 3 }, { "efRa2verbAlgo", 1 }, { "efRa2eRr2", 2 }, { "efRaverbMix", 0.3f }, { "efRa2verbMix", 0.3f } });
}

/** 16 note-ons in one block at 0.1 s, 16 note-offs in one block at 1 s. */
juce::MidiMessageSequence noteStorm()
{
    juce::MidiMessageSequence s;
    for (int k = 0; k < 16; ++k)
    {
        s.addEvent (juce::MidiMessage::noteOn (1, 40 + 3 * k, (juce::uint8) (60 + 4 * k)), 0.1);
        s.addEvent (juce::MidiMessage::noteOff (1, 40 + 3 * k), 1.0);
    }
    return s;
}

/** Eight MPE notes on member channels 2..9, each with its own pitch bend and pressure
    every 5 ms. */
juce::MidiMessageSequence mpeNotes()
{
    juce::MidiMessageSequence s;
    for (int k = 0; k < 8; ++k)
    {
        const int channel = 2 + k;
        s.addEvent (juce::MidiMessage::noteOn (channel, 48 + 4 * k, (juce::uint8) 90), 0.05);
        for (double t = 0.06; t < 1.8; t += 0.005)
        {
            const double x = std::sin (juce::MathConstants<double>::twoPi * (t * 1.5 + k * 0.1));
            s.addEvent (juce::MidiMessage::pitchWheel (channel, juce::jlimit (0, 16383, (int) (8192 + 6000 * x))), t);
            s.addEvent (juce::MidiMessage::channelPressureChange (channel, juce::jlimit (0, 127, (int) (64 + 60 * x))), t);
        }
        s.addEvent (juce::MidiMessage::noteOff (channel, 48 + 4 * k), 1.8);
    }
    return s;
}

juce::File writeMidi (const juce::File& folder, const juce::MidiMessageSequence& events)
{
    // 120 BPM and 960 ticks a beat: a tick is 1/1920 s.
    juce::MidiMessageSequence track;
    for (auto* e : events)
    {
        auto m = e->message;
        m.setTimeStamp (std::round (m.getTimeStamp() * 1920.0));
        track.addEvent (m);
    }
    track.sort();
    track.updateMatchedPairs();
    const auto target = folder.getChildFile ("notes.mid");
    EXPECT_TRUE (vardextest::writeMidiFile (target, track, 960));
    return target;
}

/** The host indices of parameters, in the order the VST3 lists them (the processor's). */
juce::String hostIndices (const juce::StringArray& ids)
{
    VardexAudioProcessor processor;
    juce::StringArray indices;
    auto& parameters = processor.getParameters();
    for (auto& id : ids)
        for (int i = 0; i < parameters.size(); ++i)
            if (auto* p = dynamic_cast<calvet::QuixAudioParameter*> (parameters[i]); p != nullptr && p->getID() == id)
                indices.add (juce::String (i));
    EXPECT_EQ (indices.size(), ids.size());
    return indices.joinIntoString (",");
}

/** Fifty parameters a musician automates: oscillator, envelope, LFO, filter, macro, matrix,
    effect and master settings, and both wheels. None of them rebuilds the voices. */
const juce::StringArray automatedIds {
    "o1Mor", "o1De", "o1Sp", "o1Pa", "o1Le", "o1Ph", "o1Fm", "o2Mor", "o2De", "o2Sp",
    "o2Pa", "o2Le", "o2Ph", "o2Fm", "o2Mamt", "suLe", "suDr", "envAtt", "envDec", "envSus",
    "envRel", "e1At", "e1De", "e1Su", "e1Re", "l1Sp", "l1Ga", "l2Sp", "l2Ga", "fDr",
    "cut", "fRes", "fTra", "fEAm", "fDr2", "cut2", "fRes2", "mac1", "mac2", "mac3",
    "r37Am", "r38Am", "efRaverbMix", "efRacmix", "efRadMix", "efRadisAmt", "vol", "mDr", "mWheel", "pWheel" };

struct Scenario
{
    const char* name;
    double seconds;                                   // audio played a patch
    std::function<void (const juce::File&)> patches;  // saves the patches (none: the factory presets)
    std::function<juce::MidiMessageSequence()> notes; // none: the held chord
    bool automate = false;
    bool editor = false;
};

void PrintTo (const Scenario& s, std::ostream* os) { *os << s.name; }

class AudioThread : public ::testing::TestWithParam<Scenario>
{
};

TEST_P (AudioThread, AllocatesNothingAndWaitsForNoLongLock)
{
    const auto& s = GetParam();
    const auto content = vardextest::installFactoryContent();
    ASSERT_TRUE (content.getChildFile ("Settings.txt").existsAsFile());

    const auto folder = vardextest::makeTemporaryFolder (s.name);
    auto patches = folder.getChildFile ("patches");
    if (s.patches)
    {
        patches.createDirectory();
        s.patches (patches);
    }
    else
    {
        patches = content.getChildFile ("Expansions/Factory/Presets");
        ASSERT_GE (patches.findChildFiles (juce::File::findFiles, true, "*.vardexPreset").size(), 20);
    }

    juce::StringArray args { VARDEX_STRESS_PATH, "--plugin", VARDEX_VST3_PATH, "--scenario", "realtime",
                             "--seconds", juce::String (s.seconds), "--states", patches.getFullPathName() };
    if (s.notes)
        args.addArray ({ "--midi", writeMidi (folder, s.notes()).getFullPathName() });
    if (s.automate)
        args.addArray ({ "--automate", hostIndices (automatedIds) });
    bool onVirtualServer = false;
    if (s.editor)
    {
        args.add ("--editor-open");
        args = vardextest::withDisplay (args, onVirtualServer);
    }

    juce::String output;
    const int exitCode = vardextest::runProcess (args, output, 300000);
    const auto json = vardextest::lastJsonLine (output);
    ASSERT_TRUE (json.isObject()) << args.joinIntoString (" ") << "\n" << output;

    // The failures name the stack of the first allocation, and of the longest lock wait.
    juce::String failures;
    if (auto* list = json["failures"].getArray())
        for (auto& f : *list)
            failures << f.toString() << "\n";
    EXPECT_EQ (exitCode, 0) << failures << output;
    EXPECT_EQ ((int) json["audioThreadAllocations"], 0) << failures;
    EXPECT_LE ((double) json["audioThreadLongestLockWaitMs"], 20.0) << failures;
    EXPECT_GT ((int) json["audibleBlocks"], 0) << "the patches played nothing\n" << output;
    if (s.automate)
    {
        EXPECT_GT ((int) json["audioThreadParameterChanges"], 0) << output;
    }
    if (s.editor && onVirtualServer)
    {
        EXPECT_TRUE ((bool) json["display"]) << output;
    }
}

INSTANTIATE_TEST_SUITE_P (
    Scenarios, AudioThread,
    ::testing::Values (
        // Every factory preset in turn with a held chord (the loads between them are not counted).
        Scenario { "FactoryPresets", 0.5, nullptr, nullptr },
        Scenario { "NoteStorm", 1.5,
                   [] (const juce::File& f) { savePatch (f, "Unison", fullUnison); },
                   noteStorm },
        Scenario { "BothRacksFull", 1.5,
                   [] (const juce::File& f)
                   {
                       savePatch (f, "1 Convolution and plate", fullRacks);
                       // Both racks on the room reverb, rack 2 after rack 1 on the output.
                       savePatch (f, "2 Rooms in series", [] (VardexAudioProcessor& p)
                       {
                           fullRacks (p);
                           set (p, { { "efRaverbAlgo", 2 }, { "efRa2verbAlgo", 2 }, { "efRa2eRr2", 5 } });
                       });
                   },
                   nullptr },
        Scenario { "FiftyParametersAutomated", 1.5,
                   [] (const juce::File& f)
                   {
                       savePatch (f, "Automated", [] (VardexAudioProcessor& p)
                       {
                           fullRacks (p);
                           route (p, S::lfo1, D::filter1Cutoff, 0.2f);
                           route (p, S::macro1, D::oscAWavetable, 0.5f);
                       });
                   },
                   nullptr, true },
        Scenario { "MpeBendAndPressure", 2.0,
                   [] (const juce::File& f)
                   {
                       savePatch (f, "Mpe", [] (VardexAudioProcessor& p)
                       {
                           set (p, { { "spa1", 1 }, { "nuVo", 8 }, { "o1Vo", 4 } });
                           route (p, S::expression1, D::filter1Cutoff, 0.3f);
                       });
                   },
                   mpeNotes },
        Scenario { "SequencerAndArpeggiator", 2.0,
                   [] (const juce::File& f)
                   {
                       // The step sequencer on its note grid, then the arpeggiator going up.
                       savePatch (f, "1 Sequencer", [] (VardexAudioProcessor& p)
                       {
                           set (p, { { "sqOn", 1 }, { "sqSp", 4.0f } });
                           auto& grid = p.getPluginState().noteGrid;
                           grid.speed = (double) p.getPluginState().getParameter ("sqSp")->getValue();
                           grid.clearNotes();
                           for (int step = 0; step < 16; ++step)
                               grid.addNote (step, 24 + (step * 5) % 12, 0.5f, false);
                       });
                       savePatch (f, "2 Arpeggiator", [] (VardexAudioProcessor& p)
                       {
                           set (p, { { "sqOn", 1 }, { "sqArp", 2 }, { "sqSp", 4.0f } });
                       });
                   },
                   nullptr },
        Scenario { "LfoSweepsTheWavetable", 2.0,
                   [] (const juce::File& f)
                   {
                       savePatch (f, "Sweep", [] (VardexAudioProcessor& p)
                       {
                           pointWaveAt (p, "o1Tab", "Factory/Wavetables/Formant Vowels.wt");
                           set (p, { { "o1Mor", 0.0f }, { "l1Sp", 3.0f } });
                           route (p, S::lfo1, D::oscAWavetable, 1.0f);
                       });
                   },
                   nullptr },
        Scenario { "EditorOpenAndAnimating", 3.0,
                   [] (const juce::File& f) { savePatch (f, "Editor", fullRacks); },
                   nullptr, false, true }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });
} // namespace

} // namespace AudioThreadAllocationTests
