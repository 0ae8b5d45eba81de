/*
 * Builds a chain of nine effects and ties it to the plug-in's parameters and modulation buffers.
 * connectParameters registers one callback per suffix, and each callback ends in setParameter,
 * which writes to the effect concerned. It then calls connectModulation, which gives the effects a
 * shared table of buffer pointers and their places in it. processStereo refreshes that table when
 * a lookup is in use, then lets the base class run the enabled effects. Locking is done around
 * setParameter, not inside it.
 */
#include "effects/VardexEffectRack.h"
#include "core/ScopedOptionalLock.h"
#include "core/PluginState.h"
#include "core/ProcessingHold.h"
#include "core/QuixAudioProcessor.h"
#include <type_traits>

namespace
{
using Callback = std::function<void (float)>;

// The plug-in state's registry grows with the parameter code; bind through whatever
// it offers, so the rack builds against every stage of it.
template <typename State, typename = void>
struct HasParameterCallbacks : std::false_type {};
// Chosen only when the call in the decltype compiles for this State; otherwise the general
// template above answers false.
template <typename State>
struct HasParameterCallbacks<State, std::void_t<decltype (std::declval<State&>().addParameterCallback (juce::String(), Callback(), true))>>
    : std::true_type {};

template <typename State, typename = void>
struct HasFloatArrays : std::false_type {};
template <typename State>
struct HasFloatArrays<State, std::void_t<decltype (std::declval<State&>().getFloatArrayParameter (juce::String())->values)>>
    : std::true_type {};

// Adapts a state object to the ParameterHost interface. It keeps only a reference, so the state
// must outlive it.
template <typename State>
struct PluginStateHost : VardexEffectRack::ParameterHost
{
    explicit PluginStateHost (State& s) : state (s) {}

    void addParameterCallback (const juce::String& id, Callback callback) override
    {
        // The branch not taken is discarded at compile time, so a State without this function
        // still builds; its callbacks are then simply dropped.
        if constexpr (HasParameterCallbacks<State>::value)
            state.addParameterCallback (id, std::move (callback), true);
        else
            juce::ignoreUnused (id, callback);
    }

    float* getFloatArray (const juce::String& id) override
    {
        if constexpr (HasFloatArrays<State>::value)
        {
            // An array shorter than maximumSteps is refused, so a pointer handed out covers every
            // step the gate can have.
            if (auto* array = state.getFloatArrayParameter (id))
                return array->length >= calvet::TranceGate::maximumSteps ? array->values : nullptr;
            return nullptr;
        }
        else
        {
            juce::ignoreUnused (id);
            return nullptr;
        }
    }

    const juce::CriticalSection* getCallbackLock() override
    {
        auto* owner = state.getOwner();
        // A state without an owner has no callback lock, and the null is passed on to the code
        // that would take it.
        return owner != nullptr ? &owner->getCallbackLock() : nullptr;
    }

    void suspendProcessing (bool shouldSuspend) override
    {
        // Each hold needs a matching release, as the verbAlgo callback does around its change.
        if (shouldSuspend)
            calvet::holdProcessing (state.getOwner());
        else
            calvet::releaseProcessing (state.getOwner());
    }

    State& state;
};

// connectParameters walks this table, so a suffix handled in setParameter but not listed here
// would get no callback.
const char* const suffixes[] = {
    "reOn", "coOn", "phOn", "chOn", "dOff", "panOff", "trGOff", "eqOff", "mDisOff",
    "verbPreDelay", "verbSize", "verbDamp", "verbHighcut", "verbMod", "verbMix", "verbAlgo", "verbWidth",
    "canadig", "cknee", "cingain", "cmagain", "cthres", "cratio", "catta", "crele", "csatu", "clooah",
    "phsp", "phfb", "phdp",
    "crat", "cpre", "cdep", "cmix",
    "dDamp", "dSpeed", "dPing", "dFeed", "dMix",
    "pnSp", "pnDEp",
    "trGsp", "trGsmo", "trGste",
    "eqB1F", "eqB1BW", "eqB1G", "eqB1Ty", "eqB2F", "eqB2BW", "eqB2G", "eqB2Ty",
    "eqB3F", "eqB3BW", "eqB3G", "eqB3Ty", "eqB4F", "eqB4BW", "eqB4G", "eqB4Ty",
    "disTy", "disAmt", "disDW"
};
} // namespace

VardexEffectRack::VardexEffectRack()
{
    // The order of these calls fixes the effect indices, Reverb 0 to Distortion 8. Saved orders
    // and the enable list in setParameter depend on them, so a new effect belongs at the end. The
    // array owns the objects; the named members are plain pointers to them.
    addEffect ("Reverb", reverb = new calvet::MultiReverb());
    addEffect ("Compressor", compressor = new calvet::QuixCompressor());
    addEffect ("Phaser", phaser = new calvet::Phaser());
    addEffect ("Chorus", chorus = new calvet::StereoChorus());
    addEffect ("Delay", delay = new calvet::Delay());
    addEffect ("Panner", panner = new calvet::LFOPanner());
    addEffect ("Trance Gate", gate = new calvet::TranceGate());
    addEffect ("EQ", eq = new calvet::MultiEQ());
    addEffect ("Distortion", distortion = new calvet::MultiDistortion());
}

VardexEffectRack::~VardexEffectRack() = default;

const juce::StringArray& VardexEffectRack::getParameterSuffixes()
{
    static const juce::StringArray list (suffixes, (int) std::size (suffixes));
    return list;
}

bool VardexEffectRack::bindingHoldsCallbackLock (const juce::String& suffix)
{
    // Suffixes whose change runs under the callback lock: the reverb's except verbAlgo, which
    // suspends processing instead, and all of the EQ bands'.
    return (suffix.startsWith ("verb") && suffix != "verbAlgo") || suffix.startsWith ("eqB");
}

void VardexEffectRack::connectParameters (calvet::PluginState& state, const juce::String& rackId)
{
    pluginState = &state;
    // Kept as a member because the registered callbacks hold a reference to the host.
    ownedHost = std::make_unique<PluginStateHost<calvet::PluginState>> (state);
    connectParameters (*ownedHost, rackId);
}

void VardexEffectRack::connectParameters (ParameterHost& host, const juce::String& rackId)
{
    // Remembered so that reset() can find the callback lock later.
    boundHost = &host;

    // Each rack has its own step slot, so the two gates' panels never read each other's.
    gate->stepOutput = &gateStep;

    for (const auto& suffix : getParameterSuffixes())
    {
        // The gate's step levels are an array, not a single value, so the gate gets a pointer to
        // them here instead of a callback.
        if (suffix == "trGsp")
            gate->stepLevels = host.getFloatArray (rackId + "trGarr");

        const bool locked = bindingHoldsCallbackLock (suffix);
        // The suffix and lock choice are copied into the callback, but the rack and host are only
        // referred to, so both must exist for as long as it can be called.
        host.addParameterCallback (rackId + suffix, [this, suffix, locked, &host] (float v)
        {
            if (suffix == "verbAlgo")
            {
                // Changing the algorithm also clears the reverb, so processing stays suspended
                // until both are done.
                host.suspendProcessing (true);
                setParameter (suffix, v);
                host.suspendProcessing (false);
            }
            else
            {
                const calvet::ScopedOptionalLock sl (locked ? host.getCallbackLock() : nullptr);
                setParameter (suffix, v);
            }
        });
    }

    // Each rack has 32 destinations: 62 to 93 for the first and 94 to 125 for efRa2. This must
    // agree with the offsets in connectModulation.
    firstDestination = rackId == "efRa2" ? 94 : 62;
    // A table set by the owner is used as it is; otherwise the effects get the rack's own table,
    // which processStereo refills.
    connectModulation (modulationBuffers != nullptr ? modulationBuffers : destinationTable.data(), rackId);
}

void VardexEffectRack::processStereo (float* left, float* right, int numSamples)
{
    // The router's buffers come and go with the matrix rows: look this rack's 32
    // destinations up again for every block.
    if (modulationBuffers == nullptr && destinationLookup)
        for (int d = firstDestination; d < firstDestination + 32; ++d)
            destinationTable[(size_t) d] = destinationLookup (d);

    // Comes after the refresh, so the effects do not start the block with pointers from the one
    // before.
    calvet::EffectRack::processStereo (left, right, numSamples);
}

void VardexEffectRack::connectModulation (const float* const* table, const juce::String& rackId)
{
    int offset;
    if (rackId == "efRa")
        offset = 0;
    else if (rackId == "efRa2")
        offset = 32;
    else
    {
        // An unknown rack ID leaves the effects without a table, and n then gives -1 for every
        // destination.
        table = nullptr;
        offset = 0;
    }

    // Numbers below are those of the first rack. For example, n (63) is 63 for efRa, 95 for efRa2
    // and -1 without a table.
    const auto n = [table, offset] (int number) { return table != nullptr ? number + offset : -1; };

    reverb->setModulationBuffers (table);
    reverb->setPreDelayDestination (n (62));
    reverb->setSizeDestination (n (63));
    reverb->setWidthDestination (n (64));
    reverb->setMixDestination (n (65));
    reverb->setHighCutDestination (n (66));
    reverb->setDampingDestination (n (67));
    reverb->setModulationDestination (n (68));

    compressor->modulationBuffers = table;
    // Slots 69 to 75 are free for the compressor; an eighth destination would collide with the
    // phaser's 76.
    for (int d = 0; d < calvet::QuixCompressor::numDestinations; ++d)
        compressor->destinations[d] = n (69 + d);

    phaser->modulationBuffers = table;
    phaser->destinations[calvet::Phaser::speedDestination] = n (76);
    phaser->destinations[calvet::Phaser::depthDestination] = n (77);
    phaser->destinations[calvet::Phaser::feedbackDestination] = n (78);

    chorus->modulationBuffers = table;
    // Four slots, 79 to 82, lie before the delay's first.
    for (int d = 0; d < calvet::StereoChorus::numDestinations; ++d)
        chorus->destinations[d] = n (79 + d);

    delay->modulationBuffers = table;
    // Four slots, 83 to 86, lie before the panner's first.
    for (int d = 0; d < calvet::Delay::numDestinations; ++d)
        delay->destinations[d] = n (83 + d);

    panner->modulationBuffers = table;
    panner->destinations[calvet::LFOPanner::speedDestination] = n (87);
    panner->destinations[calvet::LFOPanner::depthDestination] = n (88);

    gate->modulationBuffers = table;
    gate->destinations[calvet::TranceGate::smoothDestination] = n (89);
    gate->destinations[calvet::TranceGate::stepsDestination] = n (90);
    gate->destinations[calvet::TranceGate::speedDestination] = n (91);

    distortion->modulationBuffers = table;
    distortion->destinations[calvet::MultiDistortion::amountDestination] = n (92);
    distortion->destinations[calvet::MultiDistortion::mixDestination] = n (93);
}

void VardexEffectRack::setEqBand (int band, int field, float v)
{
    auto& b = eq->bands[band];
    switch (field)
    {
        case 0: b.frequency = v; break;
        // Squaring gives finer control at the low end, and the added 0.1 keeps the bandwidth above
        // zero. 0 gives 0.1, 0.5 gives 1.35 and 1 gives 5.1.
        case 1: b.bandwidth = 5.0f * v * v + 0.1f; break;
        // Decibels to linear gain: 0 gives 1 and -20 gives 0.1.
        case 2: b.gain = std::pow (10.0f, v / 20.0f); break;
        // The parameter counts types from 1 and the band from 0. The cast drops any fraction, so
        // 2.9 becomes 1.
        default: b.type = (int) (v - 1.0f); break;
    }
    // Called after the field is stored, since it receives only the band number and has to find the
    // new value in the band.
    eq->updateBand (band);
}

void VardexEffectRack::setParameter (const juce::String& s, float v)
{
    // Each suffix stands at the index of its effect, so this list must follow the addEffect order.
    // It is unaffected by reordering the rack, which changes positions and not indices.
    static const juce::StringArray enables { "reOn", "coOn", "phOn", "chOn", "dOff", "panOff", "trGOff", "eqOff", "mDisOff" };
    const int enableIndex = enables.indexOf (s);
    if (enableIndex >= 0)
    {
        // Non-zero switches the effect on for every one of these suffixes, including those ending
        // in "Off".
        effects[enableIndex]->setEnabled (v != 0.0f);
        return;
    }

    if (s.startsWith ("eqB"))
    {
        // The fourth character is the band digit, counted from 1: "eqB2BW" gives band 1 and field
        // 1. A field other than F, BW or G is taken as the type.
        const int band = s[3] - '1';
        const auto field = s.substring (4);
        if (juce::isPositiveAndBelow (band, calvet::MultiEQ::numBands))
            setEqBand (band, field == "F" ? 0 : field == "BW" ? 1 : field == "G" ? 2 : 3, v);
        return;
    }

    // A suffix that matches nothing here is ignored. canadig and cknee are inverted: 0 selects
    // analog mode and the soft knee. The compressor's two gains arrive in decibels and are stored
    // as linear factors. disTy counts from 1 and rounds halves to even, so 3.5 becomes 2.
    if (s == "verbPreDelay")      reverb->setPreDelay (v);
    else if (s == "verbSize")     reverb->setSize (v);
    else if (s == "verbDamp")     reverb->setDamping (0.95f * v);
    else if (s == "verbHighcut")  reverb->setHighCut (v);
    else if (s == "verbMod")      reverb->setModulation (v);
    else if (s == "verbMix")      reverb->setMix (v);
    else if (s == "verbAlgo")     { reverb->selectAlgorithm (v); reverb->clear(); }
    else if (s == "verbWidth")    reverb->setWidth (v);
    else if (s == "canadig")      compressor->setAnalogMode (v == 0.0f);
    else if (s == "cknee")        compressor->softKnee = (v == 0.0f);
    else if (s == "cingain")      compressor->inputGain = std::pow (10.0f, v / 20.0f);
    else if (s == "cmagain")      compressor->makeupGain = std::pow (10.0f, v / 20.0f);
    else if (s == "cthres")       compressor->threshold = v;
    else if (s == "cratio")       compressor->ratio = v;
    else if (s == "catta")        compressor->setAttack (v);
    else if (s == "crele")        compressor->setRelease (v);
    else if (s == "csatu")        compressor->saturation = v;
    else if (s == "clooah")       compressor->setLookahead (v);
    else if (s == "phsp")         phaser->setRate (v);
    else if (s == "phfb")         phaser->setFeedback (v);
    else if (s == "phdp")         phaser->setDepth (v);
    else if (s == "crat")         chorus->rate.setTargetValue (v);
    else if (s == "cpre")         chorus->preDelay = v;
    else if (s == "cdep")         chorus->depth.setTargetValue (v);
    else if (s == "cmix")         chorus->mix.setTargetValue (v);
    else if (s == "dDamp")        delay->setDamping (v);
    else if (s == "dSpeed")       delay->setSpeed (v);
    else if (s == "dPing")        delay->setPingPong (v);
    else if (s == "dFeed")        delay->setFeedback (v);
    else if (s == "dMix")         delay->setMix (v);
    else if (s == "pnSp")         panner->setSpeed (v);
    else if (s == "pnDEp")        panner->depth = v;
    else if (s == "trGsp")        gate->setSpeed (v);
    else if (s == "trGsmo")       gate->setSmooth (v);
    else if (s == "trGste")       gate->setNumSteps (v);
    else if (s == "disTy")        distortion->type = calvet::roundHalfToEven ((double) v - 1.0);
    else if (s == "disAmt")       distortion->amount = v;
    else if (s == "disDW")        distortion->setMix (v);
}

// Clears what the effects remember of past audio and leaves the parameters alone. The callback
// lock, when a host is bound and offers one, is held throughout.
void VardexEffectRack::reset()
{
    const calvet::ScopedOptionalLock sl (boundHost != nullptr ? boundHost->getCallbackLock() : nullptr);

    // Only the selected algorithm is cleared; another one is cleared when verbAlgo selects it.
    if (auto* algorithm = reverb->getAlgorithm (reverb->getSelectedAlgorithm()))
        algorithm->clear();
    delay->clear();
    eq->resetFilters();
    phaser->clearStages();
    compressor->clearLookahead();
    chorus->clear();
}

void VardexEffectRack::setHostPosition (const juce::AudioPlayHead::CurrentPositionInfo* position) noexcept
{
    // Only the pointer is stored, so the position must stay valid for as long as the panner and
    // gate may read it.
    panner->hostPosition = position;
    gate->hostPosition = position;
}

void VardexEffectRack::updateTranceGateRestart (bool notesHeld) noexcept
{
    // True only on the call where notes go from not held to held. Calls with false, true, true,
    // false give false, true, false, false, so a repeated call with notes still held withdraws the
    // restart.
    if (notesHeld)
        gate->retrigger = notesHeld != gate->noteFlagLast;
    else
        gate->retrigger = false;
    // Updated last, because the comparison above needs the value from the previous call.
    gate->noteFlagLast = notesHeld;
}
