// A patch opened while its wavetables or LFO shapes are not there (a sound pack not installed
// yet or renamed, a drive not mounted) and saved again keeps naming them: the saved state is
// the state restored, byte for byte, and once the files are back the same state plays them.
// The waves' stored paths once went back to whatever the instance held before (empty in a
// fresh one), and the patch lost its tables for good. In-process through the processor's own
// state calls, and through the built VST3 as a DAW restores and saves a project.
#include <gtest/gtest.h>
#include "core/VardexAudioProcessor.h"
#include "engine/wavetable/MultiBandlimitedWavetable.h"
#include "engine/wavetable/WaveFileFixtures.h"
#include "support/AudioFixtures.h"
#include "support/DrawnWaves.h"
#include "support/TableLoads.h"
#include "support/TestEnvironment.h"
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

namespace MissingWavetableStateTests
{
namespace
{
/** Moves a file or folder aside while it lives, as an uninstalled or renamed pack leaves it,
    and puts it back at the end. */
struct MovedAway
{
    explicit MovedAway (const juce::File& file)
        : original (file), aside (file.getSiblingFile (file.getFileName() + " (away)"))
    {
        moved = original.exists() && original.moveFileTo (aside);
    }

    ~MovedAway() { putBack(); }

    bool putBack()
    {
        if (moved && aside.moveFileTo (original))
            moved = false;
        return ! moved;
    }

    juce::File original, aside;
    bool moved = false;
};

const char* const tableIds[] = { "o1Tab", "o2Tab" };
const char* const shapeIds[] = { "l1Wa", "l2Wa", "l3Wa", "l4Wa" };

/** A pack of the test's own beside the Factory pack, whose every table and shape differs from
    the others and from the Factory ones, so that what plays tells which file was loaded. */
struct OwnPack
{
    OwnPack()
    {
        content = vardextest::installFactoryContent();
        expansions = content.getChildFile ("Expansions");
        pack = expansions.getChildFile ("Own Pack");
        for (int t = 0; t < 2; ++t)
        {
            tables.add (pack.getChildFile ("Wavetables/Table " + juce::String (t + 1) + ".wt"));
            for (int f = 0; f < 3; ++f)
                vardextest::writeWave (tables[t].getChildFile (juce::String (f + 1) + ".wav"),
                                       vardextest::sineCycle (2048, 2 + 3 * t + f, 0.8f));
        }
        for (int s = 0; s < 4; ++s)
        {
            shapes.add (pack.getChildFile ("LFOs/Shape " + juce::String (s + 1) + ".wav"));
            vardextest::writeWave (shapes[s], vardextest::cycle (2048, [s] (double p)
            {
                return (float) (p < 0.2 + 0.15 * s ? 0.9 : -0.5 + 0.3 * std::sin (juce::MathConstants<double>::twoPi * (s + 2) * p));
            }));
        }
    }

    /** The state of a processor that plays every table and shape of the pack. */
    juce::MemoryBlock patchState() const
    {
        VardexAudioProcessor processor;
        auto& state = processor.getPluginState();
        for (int t = 0; t < 2; ++t)
            state.getWavetable (tableIds[t])->loadFromFile (tables[t], false);
        for (int s = 0; s < 4; ++s)
            state.getWavetable (shapeIds[s])->loadFromFile (shapes[s], false);
        juce::MemoryBlock blob;
        processor.getStateInformation (blob);
        return blob;
    }

    juce::File content, expansions, pack;
    juce::Array<juce::File> tables, shapes;
};

/** Restores the blob into a fresh processor (a running host's: tables load in the background),
    lets its loads end and gives back the state it then saves. check looks at the processor
    before it goes. */
juce::MemoryBlock restoreAndSave (const juce::MemoryBlock& blob,
                                  const std::function<void (VardexAudioProcessor&)>& check = {})
{
    VardexAudioProcessor processor;
    processor.setStateInformation (blob.getData(), (int) blob.getSize());
    EXPECT_TRUE (vardextest::waitForTableLoads (processor));
    if (check)
        check (processor);
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    return saved;
}

bool sameBytes (const juce::MemoryBlock& a, const juce::MemoryBlock& b)
{
    return a.getSize() == b.getSize() && std::memcmp (a.getData(), b.getData(), a.getSize()) == 0;
}

/** The stored paths of the six waves in a blob, to show what differs. */
juce::String storedPaths (const juce::MemoryBlock& blob)
{
    juce::StringArray paths;
    if (auto xml = vardextest::stateOfBlob (blob))
    {
        for (auto* id : tableIds)
            paths.add (juce::String (id) + "=\"" + xml->getStringAttribute (id) + "\"");
        for (auto* id : shapeIds)
            paths.add (juce::String (id) + "=\"" + xml->getStringAttribute (id) + "\"");
    }
    return paths.joinIntoString (" ");
}
} // namespace

using vardextest::playedSamples;
using vardextest::samplesOfFile;

TEST (MissingWavetableState, APatchSavedWhileItsWavesAreMissingPlaysThemOnceTheyAreBack)
{
    OwnPack own;
    ASSERT_TRUE (own.pack.isDirectory());
    const auto patch = own.patchState();
    const auto patchXml = vardextest::stateOfBlob (patch);
    ASSERT_NE (patchXml, nullptr);
    ASSERT_EQ (patchXml->getStringAttribute ("o1Tab"), "Own Pack\\Wavetables\\Table 1.wt");
    ASSERT_EQ (patchXml->getStringAttribute ("l4Wa"), "Own Pack\\LFOs\\Shape 4.wav");

    // With everything there, a restore saves what it was given (the rows below rely on it).
    ASSERT_TRUE (sameBytes (restoreAndSave (patch), patch)) << storedPaths (restoreAndSave (patch));

    enum Missing { tablesOnly, shapesOnly, both };
    struct Case
    {
        const char* what;
        std::function<juce::Array<juce::File>()> away; // what goes missing
        Missing missing;
    };
    const Case cases[] = {
        { "each table's own folder", [&] { return own.tables; }, tablesOnly },
        { "each shape's own file", [&] { return own.shapes; }, shapesOnly },
        { "the pack's wavetable folder", [&] { return juce::Array<juce::File> { own.pack.getChildFile ("Wavetables") }; }, tablesOnly },
        { "the pack's LFO folder", [&] { return juce::Array<juce::File> { own.pack.getChildFile ("LFOs") }; }, shapesOnly },
        { "the pack's folder", [&] { return juce::Array<juce::File> { own.pack }; }, both },
        { "the whole content folder", [&] { return juce::Array<juce::File> { own.content }; }, both },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::MemoryBlock saved;
        {
            juce::OwnedArray<MovedAway> moved;
            for (const auto& file : c.away())
                ASSERT_TRUE (moved.add (std::make_unique<MovedAway> (file))->moved) << file.getFullPathName();

            saved = restoreAndSave (patch, [&] (VardexAudioProcessor& processor)
            {
                auto& state = processor.getPluginState();
                for (int t = 0; t < 2; ++t)
                    EXPECT_EQ (state.getWavetable (tableIds[t])->getDisplayName(),
                               own.tables[t].getFileNameWithoutExtension() + (c.missing == shapesOnly ? "" : "-MISSING"));
                for (int s = 0; s < 4; ++s)
                    EXPECT_EQ (state.getWavetable (shapeIds[s])->getDisplayName(),
                               own.shapes[s].getFileNameWithoutExtension() + (c.missing == tablesOnly ? "" : "-MISSING"));
            });
            EXPECT_TRUE (sameBytes (saved, patch)) << "saved " << storedPaths (saved) << "\nrestored " << storedPaths (patch);

            // Saved again from that save, still nothing is lost.
            EXPECT_TRUE (sameBytes (restoreAndSave (saved), patch));

            for (auto* m : moved)
                ASSERT_TRUE (m->putBack()) << m->original.getFullPathName();
        }

        // The files back: the state saved meanwhile plays every table and shape it names.
        const auto again = restoreAndSave (saved, [&] (VardexAudioProcessor& processor)
        {
            auto& state = processor.getPluginState();
            for (int t = 0; t < 2; ++t)
            {
                auto* wave = state.getWavetable (tableIds[t]);
                EXPECT_EQ (wave->getDisplayName(), own.tables[t].getFileNameWithoutExtension());
                EXPECT_TRUE (playedSamples (*wave) == samplesOfFile (own.tables[t], true)) << tableIds[t];
            }
            for (int s = 0; s < 4; ++s)
            {
                auto* wave = state.getWavetable (shapeIds[s]);
                EXPECT_EQ (wave->getDisplayName(), own.shapes[s].getFileNameWithoutExtension());
                EXPECT_TRUE (playedSamples (*wave) == samplesOfFile (own.shapes[s], false)) << shapeIds[s];
            }
        });
        EXPECT_TRUE (sameBytes (again, patch)) << storedPaths (again);
    }
}

// The same through the built VST3, as the fault was first met: a factory preset's state kept
// by a DAW, the project opened and saved while a folder of the Factory pack is missing, then
// opened again with the folder back.
TEST (MissingWavetableRender, AProjectSavedWhileFactoryWavesAreMissingSoundsAsBeforeOnceTheyAreBack)
{
    const auto content = vardextest::installFactoryContent();
    const auto factory = content.getChildFile ("Expansions/Factory");
    const auto preset = factory.getChildFile ("Presets/LEAD/Bright Saw Lead.vardexPreset");
    ASSERT_TRUE (preset.existsAsFile());
    const auto folder = vardextest::makeTemporaryFolder ("missing-waves");

    auto render = [&] (const juce::StringArray& arguments, const juce::String& name)
    {
        juce::StringArray args { VARDEX_RENDER_PATH, "--plugin", VARDEX_VST3_PATH, "--notes", "60", "--seconds", "0.5",
                                 "--sample-rate", "48000", "--out", folder.getChildFile (name + ".wav").getFullPathName() };
        args.addArray (arguments);
        juce::String output;
        EXPECT_EQ (vardextest::runProcess (args, output), 0) << output;
        return vardextest::readWav (folder.getChildFile (name + ".wav"));
    };
    auto bytesOf = [] (const juce::File& file)
    {
        juce::MemoryBlock blob;
        file.loadFileAsData (blob);
        return blob;
    };

    const auto kept = folder.getChildFile ("kept.state");
    const auto heard = render ({ "--preset", preset.getFullPathName(), "--state-out", kept.getFullPathName() }, "preset");
    ASSERT_GT (heard.getNumSamples(), 0);
    const auto keptState = vardextest::stateOfBlob (bytesOf (kept));
    ASSERT_NE (keptState, nullptr);
    ASSERT_EQ (keptState->getStringAttribute ("o2Tab"), "Factory\\Wavetables\\Pulse Width Sweep.wt");

    struct Case { const char* what; juce::File away; };
    const Case cases[] = {
        { "the Factory wavetables", factory.getChildFile ("Wavetables") },
        { "the Factory LFO shapes", factory.getChildFile ("LFOs") },
        { "the whole Expansions folder", factory.getParentDirectory() },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto name = juce::File::createLegalFileName (c.what);
        const auto saved = folder.getChildFile (name + ".state");
        {
            MovedAway moved (c.away);
            ASSERT_TRUE (moved.moved);
            render ({ "--state-in", kept.getFullPathName(), "--state-out", saved.getFullPathName() }, name + " missing");
            ASSERT_TRUE (moved.putBack());
        }
        EXPECT_TRUE (sameBytes (bytesOf (saved), bytesOf (kept))) << storedPaths (bytesOf (saved));

        const auto reopened = render ({ "--state-in", saved.getFullPathName() }, name + " back");
        ASSERT_EQ (reopened.getNumSamples(), heard.getNumSamples());
        double difference = 0.0, level = 0.0;
        for (int ch = 0; ch < heard.getNumChannels(); ++ch)
            for (int i = 0; i < heard.getNumSamples(); ++i)
            {
                difference += std::abs (reopened.getSample (ch, i) - heard.getSample (ch, i));
                level += std::abs (heard.getSample (ch, i));
            }
        EXPECT_GT (level, 0.0);
        EXPECT_LT (difference / level, 1.0e-4) << "the project sounds as the preset did";
    }
}

} // namespace MissingWavetableStateTests
