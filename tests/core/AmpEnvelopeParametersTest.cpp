// The amplitude envelope plays the shape "maEn"; the host parameters "Attack", "Decay",
// "Sustain" and "Release" stand for its points. A load keeps the shape as saved and the
// parameters follow it; a parameter set by a host moves its point with or without an editor.
#include <gtest/gtest.h>
#include "core/PluginState.h"
#include "core/QuixAudioParameter.h"
#include "core/VardexAudioProcessor.h"
#include "engine/modulation/EnvelopeStages.h"
#include "support/ThreadProbe.h"
#include <mutex>
#include <stdexcept>
#include <thread>

namespace AmpEnvelopeParametersTests
{
namespace
{
calvet::EnvelopeStages& ampShape (VardexAudioProcessor& processor)
{
    return *processor.getPluginState().getEnvelopeStages ("maEn");
}

float realValue (VardexAudioProcessor& processor, const char* id)
{
    return processor.getPluginState().getParameter (id)->getRealValue();
}

/** A saved patch whose shape has the given times and sustain level, and whose four
    parameters hold other values (normalised, as a state stores them). */
std::unique_ptr<juce::XmlElement> patch (const juce::String& times, const juce::String& amps, float parameters)
{
    VardexAudioProcessor source;
    auto xml = source.getPluginState().createXml();
    auto* shape = xml->getChildByName ("maEn");
    shape->setAttribute ("times", times);
    shape->setAttribute ("amps", amps);
    for (auto* id : { "envAtt", "envDec", "envSus", "envRel" })
        xml->setAttribute (id, parameters);
    return xml;
}
} // namespace

TEST (AmpEnvelopeParameters, ALoadKeepsTheShapeAndTheParametersShowIt)
{
    struct Case
    {
        const char* name;
        const char* times;
        const char* amps;
        float parameters;
        float attack, decay, sustain, release; // what the parameters read afterwards
    };
    const Case cases[] = {
        // A long pad saved with the parameters at their defaults, as older patches were.
        { "long pad", "0,1.5,0,1,3.5", "0,1,1,0.6,0", 0.0f, 1.5f, 1.0f, 0.6f, 3.5f },
        // Parameters longer than the shape.
        { "short pluck", "0,0.002,0,0.3,0.05", "0,1,1,0,0", 1.0f, 0.002f, 0.3f, 0.0f, 0.05f },
        // A stage beyond the parameters' 8 s stays in the shape; the parameter stops at 8 s.
        { "beyond the range", "0,12,0,0.2,20", "0,1,1,0.5,0", 0.5f, 8.0f, 0.2f, 0.5f, 8.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto xml = patch (c.times, c.amps, c.parameters);
        VardexAudioProcessor processor;
        processor.getPluginState().loadFromXml (*xml);

        const auto saved = processor.getPluginState().createXml();
        EXPECT_EQ (saved->getChildByName ("maEn")->getStringAttribute ("times"), c.times);
        EXPECT_EQ (saved->getChildByName ("maEn")->getStringAttribute ("amps"), c.amps);
        EXPECT_NEAR (realValue (processor, "envAtt"), c.attack, 1.0e-4f);
        EXPECT_NEAR (realValue (processor, "envDec"), c.decay, 1.0e-4f);
        EXPECT_NEAR (realValue (processor, "envSus"), c.sustain, 1.0e-4f);
        EXPECT_NEAR (realValue (processor, "envRel"), c.release, 1.0e-4f);

        // Saved and restored again, nothing moves.
        VardexAudioProcessor again;
        again.getPluginState().loadFromXml (*saved);
        EXPECT_EQ (again.getPluginState().createXml()->toString(), saved->toString());
    }
}

TEST (AmpEnvelopeParameters, AHostMovesItsPointWithNoEditorAndAfterAVoiceRebuild)
{
    struct Case
    {
        const char* id;
        float value;
        int point;    // of the five-point shape a fresh instance holds (loop start 3)
        bool isLevel;
    };
    const Case cases[] = {
        { "envAtt", 1.5f, 1, false },
        { "envDec", 2.25f, 3, false },
        { "envSus", 0.4f, 3, true },
        { "envRel", 6.0f, 4, false },
    };

    for (bool rebuilt : { false, true })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.id) + (rebuilt ? " after a rebuild" : ""));
            VardexAudioProcessor processor;
            if (rebuilt) // a polyphony change replaces the voices and the callbacks on these IDs
                processor.setNumVoices (4);
            auto& shape = ampShape (processor);
            ASSERT_EQ (shape.getNumPoints(), 5);
            ASSERT_EQ (shape.getLoopStart(), 3);
            std::vector<float> times, amps;
            for (int i = 0; i < 5; ++i)
            {
                times.push_back (shape.getTime (i));
                amps.push_back (shape.getAmp (i));
            }

            auto* parameter = processor.getPluginState().getParameter (c.id);
            parameter->setValueNotifyingHost (parameter->realToNormalised (c.value));

            (c.isLevel ? amps : times)[(size_t) c.point] = parameter->getRealValue();
            EXPECT_NEAR (parameter->getRealValue(), c.value, 1.0e-4f);
            for (int i = 0; i < 5; ++i)
            {
                EXPECT_EQ (shape.getTime (i), times[(size_t) i]) << "time of point " << i;
                EXPECT_EQ (shape.getAmp (i), amps[(size_t) i]) << "level of point " << i;
            }
        }
}

TEST (AmpEnvelopeParameters, AFreshInstanceShowsTheShapeItPlays)
{
    VardexAudioProcessor processor;
    auto& shape = ampShape (processor);
    EXPECT_NEAR (realValue (processor, "envAtt"), shape.getTime (1), 1.0e-6f);
    EXPECT_NEAR (realValue (processor, "envDec"), shape.getTime (3), 1.0e-6f);
    EXPECT_NEAR (realValue (processor, "envSus"), shape.getAmp (shape.getLoopStart()), 1.0e-6f);
    EXPECT_NEAR (realValue (processor, "envRel"), shape.getTime (4), 1.0e-6f);
}

// A browser load on the message thread can start while a host restores on a thread of its
// own: the restore holds the callback lock for its whole load, and the browser's load waits
// for that lock inside its own, then loads its shape and parameters after the restore has
// ended. Each load keeps its shape (the restore's end must not let the browser patch's
// parameters move its points), and the audio callback stays out until the browser's load,
// the last of the two, has ended (the restore's end must not let it back in).
TEST (AmpEnvelopeParameters, TwoOverlappingLoadsEachKeepTheirShapeAndAudioStaysOutUntilTheLast)
{
    // Shapes whose parameters disagree with them, as older patches stored them.
    const auto restored = patch ("0,0.4,0,0.7,1.2", "0,1,1,0.3,0", 0.9f);
    const auto browsed = patch ("0,2.5,0,1.5,4", "0,1,1,0.8,0", 0.1f);

    VardexAudioProcessor processor;
    juce::MemoryBlock restoredBlob;
    juce::AudioProcessor::copyXmlToBinary (*restored, restoredBlob);

    // Puts the host's restore inside the browser's load: the browser's load announces itself
    // (this listener hears it before the processor does, as the last one added) and starts
    // the restore; the restore, holding the callback lock, goes on only once the browser's
    // load is seen waiting for that lock. Every step is recorded, with whether the audio
    // callback was kept out then.
    struct Overlap : calvet::PluginState::Listener, juce::AudioProcessorListener
    {
        VardexAudioProcessor& processor;
        const juce::MemoryBlock& blob;
        const std::thread::id browserThread = std::this_thread::get_id();
        const long browserThreadId = vardextest::currentThreadId();
        std::unique_ptr<std::thread> host;
        juce::WaitableEvent hostInside;
        bool browserSeenWaiting = false;
        std::mutex stepsLock;
        juce::StringArray steps;

        Overlap (VardexAudioProcessor& p, const juce::MemoryBlock& b) : processor (p), blob (b) {}

        void record (const char* what)
        {
            const std::lock_guard<std::mutex> lock (stepsLock);
            steps.add (juce::String (std::this_thread::get_id() == browserThread ? "browser " : "host ") + what
                       + (processor.isSuspended() ? " (held)" : " (audio runs)"));
        }

        void stateAboutToLoad() override
        {
            record ("starts");
            if (std::this_thread::get_id() == browserThread && host == nullptr)
            {
                host = std::make_unique<std::thread> ([this] { processor.setStateInformation (blob.getData(), (int) blob.getSize()); });
                hostInside.wait (30000);
            }
            else if (std::this_thread::get_id() != browserThread)
            {
                hostInside.signal();
                browserSeenWaiting = vardextest::waitUntil ([this]
                {
                    return vardextest::threadWaitsOnLock (browserThreadId, processor.getCallbackLock());
                });
            }
        }
        void stateLoaded() override { record ("loaded"); }
        // A load's very last step (its host-display update), after every listener's stateLoaded.
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override { record ("ends"); }
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    } overlap (processor, restoredBlob);

    auto& state = processor.getPluginState();
    state.addListener (&overlap);
    processor.addListener (&overlap);
    state.loadFromXml (*browsed);
    overlap.host->join();
    processor.removeListener (&overlap);
    state.removeListener (&overlap);

    EXPECT_TRUE (overlap.browserSeenWaiting) << "the browser's load never waited for the restore's lock";
    EXPECT_EQ (overlap.steps.joinIntoString (", "), "browser starts (held), host starts (held), host loaded (held), "
                                                    "host ends (held), browser loaded (held), browser ends (held)");
    EXPECT_FALSE (processor.isSuspended()) << "with both loads over, the audio callback runs again";

    // The browser's patch came last: its shape plays, and the parameters show it.
    const auto saved = state.createXml();
    EXPECT_EQ (saved->getChildByName ("maEn")->getStringAttribute ("times"), "0,2.5,0,1.5,4");
    EXPECT_EQ (saved->getChildByName ("maEn")->getStringAttribute ("amps"), "0,1,1,0.8,0");
    EXPECT_NEAR (realValue (processor, "envAtt"), 2.5f, 1.0e-4f);
    EXPECT_NEAR (realValue (processor, "envDec"), 1.5f, 1.0e-4f);
    EXPECT_NEAR (realValue (processor, "envSus"), 0.8f, 1.0e-4f);
    EXPECT_NEAR (realValue (processor, "envRel"), 4.0f, 1.0e-4f);

    // With both loads over, the parameters move the points again.
    auto* attack = state.getParameter ("envAtt");
    attack->setValueNotifyingHost (attack->realToNormalised (3.0f));
    EXPECT_NEAR (ampShape (processor).getTime (1), 3.0f, 1.0e-4f);
}

// A load that ends by an exception (a listener's, or memory running out) still releases its
// hold on the audio callback and stops counting as a load, so the parameters move the points
// again and the next load is not held back.
TEST (AmpEnvelopeParameters, ALoadLeftByAnExceptionReleasesItsHolds)
{
    VardexAudioProcessor processor;
    auto& state = processor.getPluginState();

    struct Failing : calvet::PluginState::Listener
    {
        void stateLoaded() override { throw std::runtime_error ("listener failed"); }
    } failing;

    state.addListener (&failing);
    EXPECT_THROW (state.loadFromXml (*patch ("0,2.5,0,1.5,4", "0,1,1,0.8,0", 0.1f)), std::runtime_error);
    state.removeListener (&failing);

    EXPECT_FALSE (state.isLoading());
    EXPECT_FALSE (processor.isSuspended());
    auto* attack = state.getParameter ("envAtt");
    attack->setValueNotifyingHost (attack->realToNormalised (3.0f));
    EXPECT_NEAR (ampShape (processor).getTime (1), 3.0f, 1.0e-4f);
}
} // namespace AmpEnvelopeParametersTests
