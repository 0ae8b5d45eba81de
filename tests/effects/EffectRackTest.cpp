/*
 * Tests the effect rack from running order and parameter binding to processed sound. A fake host
 * stores the callbacks the rack registers and calls each at once with a starting value, so
 * defaults must be filled in before connectParameters; later changes go through set(). The tests
 * then read the fields the callbacks wrote, or process blocks in place and check the samples.
 * Modulation reaches the rack through a table of buffer pointers.
 */
#include "effects/VardexEffectRack.h"
#include "tests/effects/EffectTestHelpers.h"
#include "tests/support/AllocationCounter.h"
#include <gtest/gtest.h>
#include <map>
#include <random>

namespace EffectRackTests
{

using namespace calvet;

namespace
{
/** Records every binding and lets a test set parameters as the host would. */
struct FakeHost : VardexEffectRack::ParameterHost
{
    void addParameterCallback (const juce::String& id, std::function<void (float)> callback) override
    {
        order.add (id);
        callbacks[id] = callback;
        // The starting value arrives during registration, so a binding must be ready to run before
        // this method returns. Ids without a default start at 0.
        callback (defaults.count (id) ? defaults[id] : 0.0f);
    }
    // Only the end of the id is compared, so one array serves a rack of any name; the caller gets
    // a pointer to it, not a copy.
    float* getFloatArray (const juce::String& id) override { return id.endsWith ("trGarr") ? steps : nullptr; }
    // Counts requests for the lock, not whether it is actually taken.
    const juce::CriticalSection* getCallbackLock() override { ++lockRequests; return &lock; }
    void suspendProcessing (bool s) override { suspendCalls.add (s); }

    // at() throws for an id that was never bound, so a misspelt one fails the test instead of
    // doing nothing.
    void set (const juce::String& id, float v) { callbacks.at (id) (v); }

    juce::StringArray order;
    std::map<juce::String, std::function<void (float)>> callbacks;
    std::map<juce::String, float> defaults;
    float steps[16] {};
    juce::CriticalSection lock;
    int lockRequests = 0;
    juce::Array<bool> suspendCalls;
};

/** Appends its tag to a shared log whenever it runs. */
struct Tagged : AudioComponent
{
    // The log is held by reference and must outlive the effect; the test declares it before the
    // rack, so it is destroyed later.
    Tagged (std::vector<int>& l, int t) : log (l), tag (t) {}
    void processStereo (float*, float*, int) override { log.push_back (tag); }
    std::vector<int>& log;
    int tag;
};
} // namespace

TEST (EffectRack, RunsEnabledEffectsInTheOrdersSequence)
{
    // A number repeated within the first nine positions runs its effect twice, as 7 and 8 do for
    // "8,7". Positions after the ninth are not run, so a trailing "2,2" adds nothing. In the
    // damaged list, 99 and -4 use up two of the nine positions, leaving none for 7 and 8.
    struct Case { const char* order; std::vector<int> disabled; std::vector<int> expected; };
    const Case cases[] = {
        { "", {}, { 0, 1, 2, 3, 4, 5, 6, 7, 8 } },
        { "", { 1, 5 }, { 0, 2, 3, 4, 6, 7, 8 } },
        { "8,7", {}, { 8, 7, 2, 3, 4, 5, 6, 7, 8 } },
        // Entries that name no effect (a damaged state) are skipped, never indexed.
        { "3,99,-4,0,1,2,4,5,6", {}, { 3, 0, 1, 2, 4, 5, 6 } },
        { "0,1,2,3,4,5,6,7,8,2,2", {}, { 0, 1, 2, 3, 4, 5, 6, 7, 8 } },
    };

    for (const auto& c : cases)
    {
        std::vector<int> log;
        EffectRack rack;
        EffectRackOrder order ("efRa");
        order.setFromString (c.order);
        rack.order = &order;
        for (int i = 0; i < 9; ++i)
        {
            auto* effect = new Tagged (log, i);
            rack.addEffect ("effect " + juce::String (i), effect);
            effect->setEnabled (std::find (c.disabled.begin(), c.disabled.end(), i) == c.disabled.end());
        }
        float l = 0.0f, r = 0.0f;
        rack.processStereo (&l, &r, 1);
        EXPECT_EQ (log, c.expected) << "order '" << c.order << "'";
    }
}

TEST (VardexEffectRack, BuildsTheNineEffectsAndBindsEveryParameter)
{
    VardexEffectRack rack;
    const char* names[] = { "Reverb", "Compressor", "Phaser", "Chorus", "Delay", "Panner", "Trance Gate", "EQ", "Distortion" };
    ASSERT_EQ (rack.getNumEffects(), 9);
    for (int i = 0; i < 9; ++i)
    {
        EXPECT_EQ (rack.getEffect (i)->getName(), names[i]);
        EXPECT_FALSE (rack.getEffect (i)->isEnabled());
    }

    FakeHost host;
    host.defaults["efRa2reOn"] = 1.0f;
    // Despite its name, this parameter enables the gate when it is 1.
    host.defaults["efRa2trGOff"] = 1.0f;
    rack.connectParameters (host, "efRa2");
    EXPECT_EQ (host.order.size(), 63);
    EXPECT_EQ (host.order[0], "efRa2reOn");
    EXPECT_EQ (host.order[62], "efRa2disDW");
    EXPECT_TRUE (rack.reverb->isEnabled());
    EXPECT_TRUE (rack.gate->isEnabled());
    EXPECT_FALSE (rack.delay->isEnabled());
    // Same address: the gate reads the host's array directly, so step edits need no callback.
    EXPECT_EQ (rack.gate->stepLevels, host.steps);

    // The algorithm switch suspends processing around the change.
    host.suspendCalls.clear();
    // 2 selects the room algorithm. The recorded pair shows the order: suspended first, then
    // resumed.
    host.set ("efRa2verbAlgo", 2.0f);
    EXPECT_EQ (host.suspendCalls, juce::Array<bool> ({ true, false }));
    EXPECT_EQ (rack.reverb->getSelectedAlgorithm(), MultiReverb::room);

    // Reverb and EQ changes take the callback lock; the others do not.
    host.lockRequests = 0;
    host.set ("efRa2verbSize", 0.3f);
    host.set ("efRa2eqB2G", 3.0f);
    EXPECT_EQ (host.lockRequests, 2);
    host.set ("efRa2disAmt", 0.3f);
    host.set ("efRa2cthres", -3.0f);
    EXPECT_EQ (host.lockRequests, 2);
}

TEST (VardexEffectRack, BindingArithmetic)
{
    VardexEffectRack rack;
    FakeHost host;
    rack.connectParameters (host, "efRa");

    // read is called after set(), so it sees the field the callback has just written. The rack is
    // never prepared, so the expected lengths and increments rest on 44100 Hz.
    struct Case { const char* suffix; float value; std::function<float()> read; float expected; };
    // Type parameters count from 1 and fields from 0, so 3 becomes 2. The bandwidth rows fit 0.1 +
    // 5 * value, and dB gains turn linear: 20 dB is 10. Step counts round halves to even: 6.5
    // gives 6, 7.5 gives 8. Delay length is 44100 / speed, 22050 at 2, but 0.25 would give 176400
    // and is held at 44100. Lookahead drops the fraction first: 5.7 becomes 5 ms or 220 samples,
    // where 5.7 ms would be 251. Two parameters run backwards: 0 gives a soft knee and a smoothing
    // of 1.7.
    const Case cases[] = {
        { "disDW", 0.25f, [&] { return rack.distortion->wetGain; }, 0.5f },
        { "disDW", 0.25f, [&] { return rack.distortion->dryGain; }, 1.0f },
        { "disDW", 1.0f, [&] { return rack.distortion->dryGain; }, 0.0f },
        { "disTy", 3.0f, [&] { return (float) rack.distortion->type; }, 2.0f },
        { "eqB1BW", 0.0f, [&] { return rack.eq->bands[0].bandwidth; }, 0.1f },
        { "eqB3BW", 1.0f, [&] { return rack.eq->bands[2].bandwidth; }, 5.1f },
        { "eqB1G", -6.0f, [&] { return rack.eq->bands[0].gain; }, 0.50118723f },
        { "eqB4Ty", 1.0f, [&] { return (float) rack.eq->bands[3].type; }, 0.0f },
        { "eqB4Ty", 3.0f, [&] { return (float) rack.eq->bands[3].type; }, 2.0f },
        { "eqB2F", 2500.0f, [&] { return rack.eq->bands[1].frequency; }, 2500.0f },
        { "trGsmo", 0.0f, [&] { return rack.gate->smoothing; }, 1.7f },
        { "trGsmo", 1.0f, [&] { return rack.gate->smoothing; }, 0.0f },
        { "trGste", 6.5f, [&] { return (float) rack.gate->numSteps; }, 6.0f },
        { "trGste", 7.5f, [&] { return (float) rack.gate->numSteps; }, 8.0f },
        { "dSpeed", 2.0f, [&] { return (float) rack.delay->leftLength; }, 22050.0f },
        { "dSpeed", 0.25f, [&] { return (float) rack.delay->rightLength; }, 44100.0f },
        { "cingain", 20.0f, [&] { return rack.compressor->inputGain; }, 10.0f },
        { "clooah", 5.7f, [&] { return (float) rack.compressor->lookahead; }, 220.0f },
        { "cknee", 0.0f, [&] { return rack.compressor->softKnee ? 1.0f : 0.0f; }, 1.0f },
        { "phsp", 1.0f, [&] { return rack.phaser->phaseIncrement; }, 1.0f / 44100.0f * 6.28318f },
        { "pnSp", 2.0f, [&] { return (float) rack.panner->lfo.frequency; }, 2.0f },
    };

    for (const auto& c : cases)
    {
        host.set (juce::String ("efRa") + c.suffix, c.value);
        EXPECT_NEAR (c.read(), c.expected, 1.0e-5f) << c.suffix << " = " << c.value;
    }
}

TEST (VardexEffectRack, FollowsModulationOfItsOwnDestinations)
{
    effecttest::ModulationTable table;

    struct Case { const char* rackId; int destination; bool follows; };
    const Case cases[] = {
        { "efRa", 93, true },     // rack 1 distortion mix
        { "efRa2", 125, true },   // rack 2 distortion mix
        { "efRa2", 93, false },   // rack 1's number does nothing in rack 2
        { "other", 93, false },   // an unknown rack is never modulated
    };

    for (const auto& c : cases)
    {
        VardexEffectRack rack;
        // The rack refers to the table's own pointer array, so buffers put in the table after this
        // line are still seen when it processes.
        rack.modulationBuffers = table.pointers;
        FakeHost host;
        host.defaults[juce::String (c.rackId) + "mDisOff"] = 1.0f;
        host.defaults[juce::String (c.rackId) + "disTy"] = 3.0f;
        host.defaults[juce::String (c.rackId) + "disDW"] = 0.0f; // dry only
        rack.connectParameters (host, c.rackId);
        rack.prepare (44100.0, 64, 2);

        // The table outlives the loop, so the destination set by the previous case must be
        // cleared.
        for (int d = 0; d < effecttest::ModulationTable::numDestinations; ++d)
            table.clear (d);
        table.set (c.destination, 1.0f); // mix fully wet

        std::vector<float> l (64, 0.5f), r (64, 0.5f);
        rack.processStereo (l.data(), r.data(), 64);
        // The outcomes are easy to tell apart: 1.0 dry against 2 * 0.4621 = 0.924 wet.
        const float dryOnly = 2.0f * 0.5f; // compensation 2 at amount 0, dry gain 1
        const float wetOnly = 2.0f * std::tanh (0.5f);
        EXPECT_NEAR (l[10], c.follows ? wetOnly : dryOnly, 1.0e-5f) << c.rackId << " " << c.destination;
    }
}

TEST (VardexEffectRack, AnyBlockSizeAndRateGivesFiniteOutputWithoutAllocating)
{
    VardexEffectRack rack;
    FakeHost host;
    for (auto* on : { "reOn", "coOn", "phOn", "chOn", "dOff", "panOff", "trGOff", "eqOff", "mDisOff" })
        host.defaults[juce::String ("efRa") + on] = 1.0f;
    for (int i = 0; i < 16; ++i)
        host.steps[i] = (float) (i % 3) * 0.5f;
    host.defaults["efRaverbSize"] = 1.0f;
    host.defaults["efRaverbMix"] = 0.5f;
    host.defaults["efRaverbWidth"] = 1.0f;
    host.defaults["efRaverbMod"] = 1.0f;
    host.defaults["efRacratio"] = 8.0f;
    host.defaults["efRacthres"] = -30.0f;
    host.defaults["efRaphsp"] = 2.0f;
    host.defaults["efRaphfb"] = 0.95f;
    host.defaults["efRacrat"] = 2.0f;
    host.defaults["efRacdep"] = 100.0f;
    host.defaults["efRacpre"] = 50.0f;
    host.defaults["efRacmix"] = 1.0f;
    host.defaults["efRadSpeed"] = 60.0f;
    host.defaults["efRadFeed"] = 1.0f;
    host.defaults["efRadMix"] = 1.0f;
    host.defaults["efRapnSp"] = 10.0f;
    host.defaults["efRatrGsp"] = 8.0f;
    host.defaults["efRatrGste"] = 16.0f;
    host.defaults["efRaeqB1F"] = 20000.0f;
    host.defaults["efRaeqB1G"] = 12.0f;
    host.defaults["efRaeqB1Ty"] = 3.0f;
    host.defaults["efRadisTy"] = 2.0f;
    host.defaults["efRadisAmt"] = 1.0f;
    host.defaults["efRadisDW"] = 1.0f;
    rack.connectParameters (host, "efRa");

    effecttest::ModulationTable table;
    // These buffers are 8192 samples long, the same as the largest block below; a longer block
    // would run past them.
    for (int d = 62; d <= 93; ++d)
        table.set (d, 1.0f);
    rack.connectModulation (table.pointers, "efRa");

    std::mt19937 random (11);
    std::uniform_real_distribution<float> loud (-4.0f, 4.0f);
    std::vector<float> left (8192), right (8192);

    for (int algorithm : { 1, 2, 3 })
    {
        host.set ("efRaverbAlgo", (float) algorithm);
        if (algorithm == 3)
        {
            // Loading has to stay ahead of the counted section below, where any allocation fails
            // the test.
            ASSERT_TRUE (rack.reverb->loadImpulseResponse ({}));
        }

        for (double rate : { 22050.0, 44100.0, 96000.0, 192000.0 })
        {
            rack.prepare (rate, 8192, 2);
            for (int blockSize : { 1, 3, 64, 256, 1000, 4096, 8192 })
            {
                // Small blocks stop at 64 rounds: size 1 covers only 64 samples in all, while size
                // 1000 gives 16 blocks and size 8192 gives 2.
                const int blocks = juce::jmax (1, 16384 / blockSize);
                // Starts after prepare(), which is free to allocate. From here to count() nothing
                // may, the random fill and the finite checks included.
                vardextest::AllocationCounter counter;
                for (int b = 0; b < juce::jmin (blocks, 64); ++b)
                {
                    for (int i = 0; i < blockSize; ++i)
                    {
                        left[(size_t) i] = loud (random);
                        right[(size_t) i] = loud (random);
                    }
                    rack.processStereo (left.data(), right.data(), blockSize);
                    ASSERT_TRUE (effecttest::allFinite (left.data(), blockSize)) << algorithm << " " << rate << " " << blockSize;
                    ASSERT_TRUE (effecttest::allFinite (right.data(), blockSize)) << algorithm << " " << rate << " " << blockSize;
                }
                EXPECT_EQ (counter.count(), 0) << "algorithm " << algorithm << " at " << rate << " Hz, block " << blockSize;
            }
        }
    }
}

TEST (VardexEffectRack, ResetClearsTailsButKeepsSettings)
{
    VardexEffectRack rack;
    FakeHost host;
    host.defaults["efRadOff"] = 1.0f;
    host.defaults["efRadSpeed"] = 10.0f;
    host.defaults["efRadFeed"] = 0.8f;
    host.defaults["efRadMix"] = 1.0f;
    rack.connectParameters (host, "efRa");
    rack.prepare (44100.0, 512, 2);

    auto l = effecttest::impulse (512), r = effecttest::impulse (512);
    rack.processStereo (l.data(), r.data(), 512);
    // The delay is 44100 / 10 = 4410 samples, so after a block of 512 the echo is still waiting
    // inside it. If reset() left it there, it would come out near sample 3898 of the silent block
    // and give it energy.
    rack.reset();
    std::vector<float> quietL (8192, 0.0f), quietR (8192, 0.0f);
    rack.processStereo (quietL.data(), quietR.data(), 8192);
    EXPECT_EQ (effecttest::energy (quietL.data(), 0, 8192), 0.0);
    EXPECT_EQ (rack.delay->leftLength, 4410);
}

} // namespace EffectRackTests
