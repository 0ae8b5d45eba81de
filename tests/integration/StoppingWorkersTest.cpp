// Objects torn down while their background loads still run, as a host does when a project
// closes, an instance is removed or a sample is replaced right after a restore. Each waits
// for its loads to stop however long a busy machine takes to schedule them; nothing is
// killed. LateWakeups runs these same cases again with every woken thread held back for
// 700 ms, where a pool that kills a thread after half a second aborts the program.
#include <gtest/gtest.h>
#include "core/VardexAudioProcessor.h"
#include "engine/samples/SampleSource.h"
#include "support/AudioFixtures.h"
#include "support/TableLoads.h"
#include "support/TestEnvironment.h"

namespace StoppingWorkersTests
{
namespace
{
/** The state blob a host saves with the first factory preset of each category loaded. */
juce::Array<juce::MemoryBlock> factoryStates()
{
    juce::Array<juce::MemoryBlock> states;
    const auto presets = vardextest::installFactoryContent().getChildFile ("Expansions/Factory/Presets");
    for (const auto& category : presets.findChildFiles (juce::File::findDirectories, false))
    {
        auto files = category.findChildFiles (juce::File::findFiles, false, "*.vardexPreset");
        files.sort();
        if (files.isEmpty())
            continue;
        if (auto xml = juce::parseXML (files.getFirst().loadFileAsString()))
        {
            juce::MemoryBlock blob;
            juce::AudioProcessor::copyXmlToBinary (*xml, blob);
            states.add (blob);
        }
    }
    return states;
}
} // namespace

// A fresh instance restores a project's state (its tables load in the background) and is
// destroyed before the loads end, on the message thread that the loads wait for.
TEST (StoppingWorkers, AProcessorDestroyedWhileItsTablesLoad)
{
    const auto states = factoryStates();
    ASSERT_GE (states.size(), 4);

    int destroyedWhileLoading = 0;
    for (const auto& blob : states)
    {
        VardexAudioProcessor processor;
        processor.prepareToPlay (48000.0, 512);
        processor.setStateInformation (blob.getData(), (int) blob.getSize());
        if (vardextest::tablesLoading (processor))
            ++destroyedWhileLoading;
    }
    // Otherwise the case would pass without stopping a single load.
    EXPECT_GT (destroyedWhileLoading, 0);
}

// A sample and an instrument replaced, then the source destroyed, each while a load runs.
TEST (StoppingWorkers, ASampleSourceDestroyedWhileItLoads)
{
    const auto folder = vardextest::makeTemporaryFolder ("stopping");
    const auto big = folder.getChildFile ("big.calvetx");
    ASSERT_TRUE (vardextest::writeSampleFile (big, 2, 44100 * 20, 44100.0));
    const auto instrument = folder.getChildFile ("instrument");
    ASSERT_TRUE (instrument.createDirectory());
    for (int zone = 1; zone <= 3; ++zone)
        ASSERT_TRUE (vardextest::writeSampleFile (instrument.getChildFile (juce::String (zone) + ".calvetx"), 2, 44100 * 8, 44100.0));

    vardextest::StubProcessor processor;
    int destroyedWhileLoading = 0;
    for (const bool asInstrument : { false, true })
    {
        auto source = std::make_unique<SampleSource>();
        source->setProcessor (&processor);
        for (int i = 0; i < 3; ++i)
        {
            if (asInstrument)
                source->loadMultiSample (instrument.getFullPathName(), {});
            else
                source->loadSample (big.getFullPathName(), true);
        }
        if (! source->waitForLoads (0))
            ++destroyedWhileLoading;
        source.reset();
    }
    EXPECT_GT (destroyedWhileLoading, 0);
}
// An instrument's zone has no length limit but its file's, so a source torn down while a long
// zone decodes must stop inside that zone, as a single sample's load does: no chunk is decoded
// once the stop was asked for. The first chunk is held until the stop request is seen, so the
// case does not depend on how fast the machine decodes. (Before, a zone decoded to its end
// with a stop check that never turned true: closing a project waited for it.)
TEST (StoppingWorkers, ASampleSourceDestroyedWhileALongZoneDecodesStopsInsideIt)
{
    const auto folder = vardextest::makeTemporaryFolder ("longzone");
    const auto instrument = folder.getChildFile ("instrument");
    ASSERT_TRUE (instrument.createDirectory());
    for (int zone = 1; zone <= 2; ++zone)
        ASSERT_TRUE (vardextest::writeSampleFile (instrument.getChildFile (juce::String (zone) + ".calvetx"), 2,
                                                  44100 * 10, 44100.0));

    juce::WaitableEvent decoding;
    std::atomic<int> steps { 0 }, stepsAfterStop { 0 };
    std::atomic<bool> stopSeen { false }, waitedInVain { false };
    SampleSource::setDecodeStepHook ([&] (const std::function<bool()>& shouldStop)
    {
        if (stopSeen.load())
        {
            ++stepsAfterStop;
            return;
        }
        if (++steps > 1)
            return;
        decoding.signal();
        const auto end = juce::Time::getMillisecondCounter() + 20000;
        while (! shouldStop())
        {
            if (juce::Time::getMillisecondCounter() > end)
            {
                waitedInVain.store (true);
                return;
            }
            juce::Thread::sleep (1);
        }
        stopSeen.store (true);
    });

    vardextest::StubProcessor processor;
    auto source = std::make_unique<SampleSource>();
    source->setProcessor (&processor);
    source->loadMultiSample (instrument.getFullPathName(), {});
    const bool started = decoding.wait (60000);
    source.reset();
    SampleSource::setDecodeStepHook ({});

    ASSERT_TRUE (started);
    EXPECT_FALSE (waitedInVain.load()) << "the zone's decode never saw the stop request";
    EXPECT_TRUE (stopSeen.load());
    EXPECT_EQ (stepsAfterStop.load(), 0) << "the zone went on decoding after the stop";
    EXPECT_EQ (steps.load(), 1) << "a zone was decoded after the stop";
}
} // namespace StoppingWorkersTests
