// Names and locations of files, as a state or preset stores them, ten thousand levels deep:
// every field that a restore resolves into a file is restored and played (in-process, through
// the built VST3, and into an open editor) within a deadline, and falls back as a missing file
// does. Resolving them once took time with the cube of the depth, holding the callback lock.
#include <gtest/gtest.h>
#include "core/VardexAudioProcessor.h"
#include "effects/reverb/ConvolutionReverb.h"
#include "effects/reverb/MultiReverb.h"
#include "engine/wavetable/MultiBandlimitedWavetable.h"
#include "engine/wavetable/WaveFileFixtures.h"
#include "support/AudioFixtures.h"
#include "support/DeepFolders.h"
#include "support/EditorPages.h"
#include "support/TestEnvironment.h"
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <utility>
#include <sys/resource.h>

namespace DeepStoredNamesTests
{
namespace
{
constexpr int levels = 10000;
constexpr double deadlineSeconds = 10.0;

/** One level of a deep path, as a state may hold it. */
const char* const levelForms[] = { "a\\", "a/", "..\\" };

enum class Outcome
{
    plays,        // the patch plays, nothing more to check
    rack1Holds,   // rack 1's convolution reverb holds the named Factory response ("built-in": the built-in one)
    rack2Holds,
    waveMissing,  // the wave shows as missing
    noSample      // no sample or instrument is loaded
};

/** A stored field that a restore resolves into a file, the value written deep as prefix, the
    levels and leaf, with the fields it needs beside it ("id=value,id=value"). */
struct StoredField
{
    const char* id;
    const char* prefix;
    const char* leaf;
    const char* alongside;
    Outcome outcome;
    const char* expected;
};

const StoredField storedFields[] = {
    { "efRavIRLo", "", "Room.wav", "efRavIRNa=Room", Outcome::rack1Holds, "Room" },
    { "efRa2vIRLo", "", "Room.wav", "efRa2vIRNa=Room", Outcome::rack2Holds, "Room" },
    { "efRavIRNa", "", "Room", "efRavIRLo=", Outcome::rack1Holds, "built-in" },
    { "efRa2vIRNa", "", "Room", "efRa2vIRLo=", Outcome::rack2Holds, "built-in" },
    { "efRavIRLo", "Factory\\Impulse Responses\\", "Room.wav", "efRavIRNa=Room", Outcome::rack1Holds, "Room" },
    // A pack name that leads nowhere is the Factory pack, where the response is found by name.
    { "exp", "", "Factory", "efRavIRNa=Room,efRavIRLo=", Outcome::rack1Holds, "Room" },
    { "o1Tab", "Factory\\Wavetables\\", "Table.wt", "", Outcome::waveMissing, nullptr },
    { "o2Tab", "", "Table.wt", "", Outcome::waveMissing, nullptr },
    { "l1Wa", "Factory\\LFOs\\", "Shape.wav", "", Outcome::waveMissing, nullptr },
    { "l2Wa", "", "Shape.wav", "", Outcome::waveMissing, nullptr },
    { "l3Wa", "", "Shape.wav", "", Outcome::waveMissing, nullptr },
    { "l4Wa", "", "Shape.wav", "", Outcome::waveMissing, nullptr },
    // The sample, its copy in the Factory pack (from "Samples" on), an instrument and its
    // Factory copy, and an instrument preset of the other product.
    { "sampLoc", "Factory\\Samples\\", "Kick.wav", "samNa=Kick", Outcome::noSample, nullptr },
    { "sampLoc", "Factory\\Multisamples\\", "Piano.multipreset", "samNa=Piano", Outcome::noSample, nullptr },
    { "sampLoc", "", "Bells.glowmerePreset", "samNa=Bells,smGlowmere=1", Outcome::noSample, nullptr },
    { "samNa", "", "Kick", "sampLoc=", Outcome::noSample, nullptr },
    // The bank and preset names the editor's browser looks up.
    { "bank", "", "Pads", "", Outcome::plays, nullptr },
    { "preset", "", "Init", "", Outcome::plays, nullptr },
};

juce::String deepValue (const StoredField& field, const juce::String& level)
{
    return field.prefix + juce::String::repeatedString (level, levels) + field.leaf;
}

/** The Init patch of the installed content with the field written deep. */
std::unique_ptr<juce::XmlElement> deepState (const StoredField& field, const juce::String& level)
{
    VardexAudioProcessor source;
    auto xml = source.getPluginState().createXml();
    for (const auto& pair : juce::StringArray::fromTokens (field.alongside, ",", {}))
        xml->setAttribute (pair.upToFirstOccurrenceOf ("=", false, false), pair.fromFirstOccurrenceOf ("=", false, false));
    xml->setAttribute (field.id, deepValue (field, level));
    return xml;
}

juce::MemoryBlock blobOf (const juce::XmlElement& xml)
{
    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (xml, blob);
    return blob;
}

/** A quarter of a second of middle C from the processor's current patch. */
juce::AudioBuffer<float> playNote (VardexAudioProcessor& processor)
{
    constexpr int blockSize = 512;
    juce::AudioBuffer<float> out (2, 12 * blockSize), block (2, blockSize);
    for (int start = 0; start < out.getNumSamples(); start += blockSize)
    {
        juce::MidiBuffer midi;
        if (start == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 0);
        block.clear();
        processor.processBlock (block, midi);
        for (int ch = 0; ch < 2; ++ch)
            out.copyFrom (ch, start, block, ch, 0, blockSize);
    }
    return out;
}

const juce::AudioBuffer<float>& heldResponse (VardexAudioProcessor& processor, int rack)
{
    static const juce::AudioBuffer<float> none;
    auto* convolution = dynamic_cast<calvet::ConvolutionReverb*> (
        processor.getEffectRack (rack).reverb->getAlgorithm (calvet::MultiReverb::convolution));
    return convolution != nullptr ? convolution->getPreparedImpulseResponse() : none;
}

/** The response a convolution reverb prepared like the processor's holds for a Factory
    response ("built-in" for the built-in one). */
juce::AudioBuffer<float> factoryResponse (const juce::File& content, const juce::String& name)
{
    calvet::ConvolutionReverb reverb;
    reverb.prepare (48000.0, 512, 2);
    if (name != "built-in")
    {
        const auto file = content.getChildFile ("Expansions/Factory/Impulse Responses/" + name + ".wav");
        EXPECT_TRUE (reverb.loadImpulseResponse (file.getFullPathName())) << name;
    }
    return reverb.getPreparedImpulseResponse();
}

bool sameAudio (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumSamples() != b.getNumSamples() || a.getNumChannels() != b.getNumChannels() || a.getNumSamples() == 0)
        return false;
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        if (std::memcmp (a.getReadPointer (ch), b.getReadPointer (ch), sizeof (float) * (size_t) a.getNumSamples()) != 0)
            return false;
    return true;
}

double secondsSince (double startMs)
{
    return (juce::Time::getMillisecondCounterHiRes() - startMs) / 1000.0;
}

/** The processor time, the system's work included, that the children this process has waited
    for have used, in seconds. Unlike the wall clock it leaves out the time a child waits for a
    core, which on a busy machine can be most of a whole run of a host. */
double finishedChildrenSeconds()
{
    rusage usage {};
    ::getrusage (RUSAGE_CHILDREN, &usage);
    return (double) (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + (double) (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1.0e-6;
}

/** The other product's data folder, there for the case (so its presets folder is looked
    into) and gone after it. */
struct OtherProductFolder
{
    explicit OtherProductFolder (const juce::File& applicationFolder)
        : folder (applicationFolder.getChildFile ("Glowmere3"))
    {
        folder.getChildFile ("Presets/ALL").createDirectory();
        folder.getChildFile ("Settings.xml").replaceWithText ("<Settings/>");
    }
    ~OtherProductFolder() { folder.deleteRecursively(); }
    juce::File folder;
};
} // namespace

// Every stored field that names a file, at ten thousand levels in each form, restored into
// an instance that plays offline (its loads run inside the restore, as in a bounce) and
// played: within the deadline, and with what a missing file gives.
TEST (DeepStoredNames, EveryStoredFileFieldRestoresAndPlaysWithinTheDeadline)
{
    const auto content = vardextest::installFactoryContent();
    ASSERT_TRUE (content.getChildFile ("Expansions/Factory/Impulse Responses/Room.wav").existsAsFile());

    for (const auto& field : storedFields)
    {
        for (const auto* level : levelForms)
        {
            const auto what = juce::String (field.id) + " = " + field.prefix + "(" + level + ") x "
                              + juce::String (levels) + " " + field.leaf;
            SCOPED_TRACE (what);
            const auto blob = blobOf (*deepState (field, level));

            VardexAudioProcessor processor;
            const OtherProductFolder otherProduct (processor.getPluginState().getApplicationFolder());
            processor.setNonRealtime (true);
            processor.prepareToPlay (48000.0, 512);

            const auto start = juce::Time::getMillisecondCounterHiRes();
            processor.setStateInformation (blob.getData(), (int) blob.getSize());
            const auto played = playNote (processor);
            const auto seconds = secondsSince (start);

            EXPECT_LT (seconds, deadlineSeconds) << "restore and play took " << seconds << " s";
            EXPECT_TRUE (vardextest::allFinite (played));
            EXPECT_GT (played.getRMSLevel (0, 0, played.getNumSamples()), 1.0e-3f) << "the patch plays";

            switch (field.outcome)
            {
                case Outcome::rack1Holds:
                case Outcome::rack2Holds:
                {
                    const int rack = field.outcome == Outcome::rack1Holds ? 0 : 1;
                    EXPECT_TRUE (sameAudio (heldResponse (processor, rack), factoryResponse (content, field.expected)))
                        << "rack " << rack + 1 << " should hold " << field.expected;
                    break;
                }
                case Outcome::waveMissing:
                    EXPECT_TRUE (processor.getPluginState().getWavetable (field.id)->getDisplayName().endsWith ("-MISSING"));
                    break;
                case Outcome::noSample:
                {
                    auto& source = processor.getSampleSource();
                    EXPECT_TRUE (source.waitForLoads (10000));
                    EXPECT_TRUE (source.sample == nullptr && source.zones.isEmpty());
                    break;
                }
                case Outcome::plays:
                    break;
            }
        }
    }
}

// The report came through a host: the same through the built VST3, with every field deep at
// once. It renders within the deadline, and exactly as the patch with each of those fields one
// level deep (a missing file all the same) renders.
TEST (DeepStoredNames, AStateWithEveryFieldDeepRendersThroughTheVst3AsMissingFilesDo)
{
    vardextest::installFactoryContent();
    const auto folder = vardextest::makeTemporaryFolder ("deep-names-render");

    auto writeState = [&] (int depth, const juce::String& name)
    {
        auto deep = [depth] (const juce::String& prefix, const juce::String& leaf)
        {
            return prefix + juce::String::repeatedString ("a\\", depth) + leaf;
        };
        const std::pair<const char*, juce::String> values[] = {
            { "efRavIRNa", "Room" }, { "efRavIRLo", deep ("", "Room.wav") },
            { "efRa2vIRNa", deep ("", "Room") }, { "efRa2vIRLo", "" },
            { "exp", deep ("", "Factory") },
            { "o1Tab", deep ("Factory\\Wavetables\\", "Table.wt") }, { "o2Tab", deep ("", "Table.wt") },
            { "l1Wa", deep ("Factory\\LFOs\\", "Shape.wav") }, { "l2Wa", deep ("", "Shape.wav") },
            { "l3Wa", deep ("", "Shape.wav") }, { "l4Wa", deep ("", "Shape.wav") },
            { "sampLoc", deep ("Factory\\Samples\\", "Kick.wav") }, { "samNa", deep ("", "Kick") },
            { "bank", deep ("", "Pads") }, { "preset", deep ("", "Init") },
        };
        VardexAudioProcessor source;
        auto xml = source.getPluginState().createXml();
        for (const auto& [id, value] : values)
            xml->setAttribute (id, value);
        const auto blob = blobOf (*xml);
        const auto file = folder.getChildFile (name + ".state");
        EXPECT_TRUE (file.replaceWithData (blob.getData(), blob.getSize()));
        return file;
    };

    auto render = [&] (const juce::File& state, double& seconds)
    {
        const auto out = state.withFileExtension (".wav");
        juce::String output;
        const auto start = finishedChildrenSeconds();
        EXPECT_EQ (vardextest::runProcess ({ VARDEX_RENDER_PATH, "--plugin", VARDEX_VST3_PATH, "--state-in", state.getFullPathName(),
                                             "--notes", "48,60", "--seconds", "1", "--sample-rate", "48000",
                                             "--param", "efRareOn=On", "--param", "efRaverbAlgo=Convolution",
                                             "--param", "efRa2reOn=On", "--param", "efRa2verbAlgo=Convolution",
                                             "--out", out.getFullPathName() },
                                           output, 120000),
                   0) << output;
        seconds = finishedChildrenSeconds() - start;
        return vardextest::readWav (out);
    };

    double shallowSeconds = 0.0, deepSeconds = 0.0;
    const auto shallow = render (writeState (1, "shallow"), shallowSeconds);
    const auto deep = render (writeState (levels, "deep"), deepSeconds);

    // The whole run, the host's start and the plug-in's load included, in the host's processor
    // time (a host that hangs runs into the run's own timeout instead).
    EXPECT_LT (deepSeconds, 3.0 * deadlineSeconds) << "the deep state took " << deepSeconds << " s of processor time, a shallow one "
                                                   << shallowSeconds << " s";
    ASSERT_GT (shallow.getNumSamples(), 0);
    ASSERT_GT (shallow.getRMSLevel (0, 0, shallow.getNumSamples()), 1.0e-3f) << "the render is silent";
    EXPECT_TRUE (vardextest::allFinite (deep));
    EXPECT_TRUE (sameAudio (deep, shallow)) << "ten thousand levels of missing folders play as one does";
}

// A preset whose fields are all deep, loaded from the browser into an open editor, the same
// patch restored by the host (its bank and preset names deep too), every page opened on it,
// and an editor opened afresh on it: each within the deadline.
TEST (DeepStoredNames, AnOpenEditorShowsADeepPatchWithinTheDeadline)
{
    vardextest::installFactoryContent();
    const auto folder = vardextest::makeTemporaryFolder ("deep-names-editor");

    for (const auto* level : levelForms)
    {
        SCOPED_TRACE (juce::String ("levels of ") + level);
        VardexAudioProcessor source;
        auto xml = source.getPluginState().createXml();
        for (const auto& field : storedFields)
            xml->setAttribute (field.id, deepValue (field, level));
        const auto preset = folder.getChildFile ("Deep.vardexPreset");
        ASSERT_TRUE (xml->writeTo (preset));
        const auto blob = blobOf (*xml);

        VardexAudioProcessor processor;
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
        auto* ui = vardextest::mainScreenOf (editor.get());
        ASSERT_NE (ui, nullptr);
        vardextest::pumpMessages (50);

        auto timed = [] (const char* step, const std::function<void()>& action)
        {
            const auto start = juce::Time::getMillisecondCounterHiRes();
            action();
            vardextest::pumpMessages (20);
            const auto seconds = secondsSince (start);
            EXPECT_LT (seconds, deadlineSeconds) << step << " took " << seconds << " s";
        };

        timed ("the browser's load", [&] { ui->presetSelected (preset); });
        timed ("the host's restore", [&] { processor.setStateInformation (blob.getData(), (int) blob.getSize()); });
        EXPECT_EQ (processor.getPluginState().getBankName(), xml->getStringAttribute ("bank"));
        timed ("opening every page", [&] { vardextest::openEveryPage (*ui); });
        editor.reset();
        timed ("a new editor", [&]
        {
            editor.reset (processor.createEditorIfNeeded());
            ASSERT_NE (vardextest::mainScreenOf (editor.get()), nullptr);
        });
        editor.reset();
    }
}

// A sample and a wavetable at the bottom of a tree of folders that really exists (a sound pack
// may hold one of any depth): the link check once asked the system about each existing level's
// whole path and resolved it again, which took time with the cube of the depth (about 40 s at
// this depth) while the restore held the callback lock. 1,500 levels of "a" keep the files'
// whole paths (about 3,100 characters here) under the longest path the system opens, so they
// really load.
TEST (DeepStoredNames, FilesAtTheBottomOfARealDeepTreeAreRestoredWithinTheDeadline)
{
    constexpr int realLevels = 1500;
    constexpr int frames = 4800;
    const auto content = vardextest::installFactoryContent();
    const vardextest::DeepFolderChain tree (content.getChildFile ("Expansions/Factory"), "a", realLevels);
    ASSERT_TRUE (tree.isMade());
    const auto sample = tree.getBottom().getChildFile ("Kick.wav");
    const auto table = tree.getBottom().getChildFile ("Deep.wt");
    ASSERT_LT (table.getChildFile ("2.wav").getFullPathName().getNumBytesAsUTF8(), (size_t) PATH_MAX);
    ASSERT_TRUE (vardextest::writeSampleFile (sample, 2, frames, 48000.0));
    ASSERT_TRUE (table.createDirectory());
    for (int harmonic : { 1, 2 })
        ASSERT_TRUE (vardextest::writeWave (table.getChildFile (juce::String (harmonic) + ".wav"),
                                            vardextest::sineCycle (2048, harmonic)));

    VardexAudioProcessor source;
    auto xml = source.getPluginState().createXml();
    xml->setAttribute ("sampLoc", "Factory\\" + tree.storedLevels() + "Kick.wav");
    xml->setAttribute ("samNa", "Kick");
    xml->setAttribute ("o1Tab", "Factory\\" + tree.storedLevels() + "Deep.wt");
    const auto blob = blobOf (*xml);

    VardexAudioProcessor processor;
    processor.setNonRealtime (true);
    processor.prepareToPlay (48000.0, 512);
    const auto start = juce::Time::getMillisecondCounterHiRes();
    processor.setStateInformation (blob.getData(), (int) blob.getSize());
    const auto seconds = secondsSince (start);
    EXPECT_LT (seconds, deadlineSeconds) << "the restore took " << seconds << " s";

    auto& loaded = processor.getSampleSource();
    EXPECT_TRUE (loaded.waitForLoads (10000));
    ASSERT_NE (loaded.sample, nullptr) << "the sample at the bottom is loaded";
    EXPECT_EQ (loaded.path, sample.getFullPathName());
    EXPECT_EQ (loaded.length, frames);

    const auto* wave = processor.getPluginState().getWavetable ("o1Tab");
    EXPECT_EQ (wave->getDisplayName(), "Deep");
    EXPECT_EQ (wave->getNumFrames(), 2);
}
} // namespace DeepStoredNamesTests
