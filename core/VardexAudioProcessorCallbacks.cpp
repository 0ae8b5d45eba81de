#include "core/VardexAudioProcessor.h"
#include "core/ParameterType.h"
#include "core/QuixAudioParameter.h"
#include "core/Utilities.h"
#include "core/ProcessingHold.h"
#include "engine/modulation/ExpressionSource.h"
#include "engine/modulation/ModulationMatrixState.h"
#include <cmath>

using namespace calvet;

namespace
{
/** The parameter IDs on which the voices register their value callbacks, in the order
    the rebuild clears them. The synthesiser's callbacks all lie on these IDs too. */
const char* const voiceParameterIds[] = {
    "spa2", "o1Mor", "o1Vo", "o1De", "o1Sp", "osRt", "osPit", "o1Pa", "o1Le", "o1In", "o1On", "o1Ph", "o1Fm",
    "o2Mor", "o2Vo", "o2De", "o2Sp", "o2Rt", "o2pit", "o2Pa", "o2Le", "o2In", "o2On", "o2Ph", "o2Fm",
    "o2Mamt", "suOn", "suOc", "suDr", "suLe", "subFm", "noLe", "noOn", "noCol", "smCol", "smKey", "smLp",
    "smRt", "smPt", "noFm", "envAtt", "envDec", "envSus", "envRel", "e1At", "e1De", "e1Su", "e1Re",
    "e2At", "e2De", "e2Su", "e2Re",
    "l1Sp", "l1Ga", "l1Re", "l1Ph", "l1Bi", "l1Oc", "l1Sm", "l1Os",
    "l2Sp", "l2Ga", "l2Re", "l2Bi", "l2Ph", "l2Oc", "l2Sm", "l2Os",
    "l3Sp", "l3Ga", "l3Re", "l3Bi", "l3Ph", "l3Oc", "l3Sm", "l3Os",
    "l4Sp", "l4Ga", "l4Re", "l4Ph", "l4Bi", "l4Oc", "l4Sm", "l4Os",
    "fDr", "fTra", "cut", "fRes", "fTyp", "fSl", "fEAm", "fAtt", "fHol", "fDecay", "fSus", "fRel",
    "fDr2", "fTra2", "cut2", "fRes2", "fTyp2", "fSl2", "f2EAm", "f2Att", "f2Hol", "f2Decay", "f2Sus", "f2Rel",
    "m1Trig", "m2Trig", "m3Trig", "vel", "velC", "vol" };
} // namespace

const VardexAudioProcessor::AmpEnvelopeParameter VardexAudioProcessor::ampEnvelopeParameters[] = {
    { "envAtt", calvet::EnvelopeStages::attackControl }, { "envDec", calvet::EnvelopeStages::decayControl },
    { "envSus", calvet::EnvelopeStages::sustainControl }, { "envRel", calvet::EnvelopeStages::releaseControl },
};

//==============================================================================
void VardexAudioProcessor::registerParameterCallbacks()
{
    auto& state = pluginState;
    auto add = [&state] (const juce::String& id, std::function<void (float)> callback)
    {
        state.addParameterCallback (id, std::move (callback), true);
    };

    add ("sqOn", [this] (float v)
         {
             // Ending the notes frees the instrument's note list (see applyNoteLayout).
             const juce::ScopedLock sl (getCallbackLock());
             stepSequencer.setOn (v != 0.0f);
             stepSequencer.clearHeldNotes();
             synthesiser.turnOffAllVoices (false);
         });

    synthesiser.setSampleSource (&sampleSource);
    synthesiser.connectToState (state);
    synthesiser.rebuildVoices = [this] (int count) { setNumVoices (count); };

    add ("spa1", [this] (float v) { applyNoteLayout (v != 0.0f); });
    add ("nuVo", [this] (float v)
         {
             if (auto* mono = pluginState.getParameter ("moPo"); mono == nullptr || mono->getValue() == 0.0f)
                 synthesiser.requestVoiceCount (nearest (v));
         });
    add ("efRa" + juce::String ("eRr"), [this] (float v) { rack1Source = (int) (v + 0.4999f); });
    add ("efRa2" + juce::String ("eRr2"), [this] (float v) { rack2Source = (int) (v + 0.4999f); });
    add ("porta", [this] (float v) { synthesiser.portamentoTime = v; });
    add ("mWheel", [this] (float v) { synthesiser.setModWheel (nearest (v * 127.0f)); });
    add ("pWheel", [this] (float v) { synthesiser.setPitchBend (v); });
    add ("pMax", [this] (float v) { applyPitchRange (v); });
    add ("gAlw", [this] (float v) { synthesiser.glideAlways = v != 0.0f; });
    add ("moPo", [this] (float v)
         {
             if (v != 0.0f)
                 synthesiser.requestVoiceCount (1);
             else if (auto* polyphony = pluginState.getParameter ("nuVo"))
                 synthesiser.requestVoiceCount (nearest (polyphony->getRealValue()));
         });
    add ("mDr", [this] (float v) { masterOverdrive.setDrive (v); });
    add ("leg", [this] (float v) { synthesiser.legato = v != 0.0f; });

    for (int k = 0; k < 4; ++k)
    {
        const juce::String rateId = "l" + juce::String (k + 1) + "Sp";
        add ("l" + juce::String (k + 1) + "Fr", [this, rateId] (float v)
             {
                 if (auto* rate = pluginState.getParameter (rateId))
                 {
                     if (v != 0.0f)
                         rate->setParameterType (new BeatFractionParameterType (1, &pluginState.tempo, -1.0f));
                     else
                         rate->setParameterType (new FrequencyParameterType (-1.0f, 0.04f, 120.0f));
                 }
             });
    }

    registerVoiceCallbacks();

    for (auto* rackId : { "efRa", "efRa2" })
    {
        const juce::String speedId = juce::String (rackId) + "dSpeed";
        add (juce::String (rackId) + "dSyn", [this, speedId] (float v)
             {
                 if (auto* speed = pluginState.getParameter (speedId))
                 {
                     if (v != 0.0f)
                         speed->setParameterType (new BeatFractionParameterType (0, &pluginState.tempo, -1.0f));
                     else
                         // The catalogue's range: a saved speed keeps its meaning across a sync switch.
                         speed->setParameterType (new FrequencyParameterType (-1.0f, 0.25f, 60.0f));
                 }
             });
    }
}

//==============================================================================
void VardexAudioProcessor::applyNoteLayout (bool mpeOn)
{
    const auto* range = pluginState.getParameter ("pMax");
    const int p = range != nullptr ? nearest (range->getRealValue()) : 2;

    // A new layout ends the instrument's notes, freeing their list, which the audio thread's
    // MIDI handling reads without the instrument's lock: only between blocks.
    const juce::ScopedLock sl (getCallbackLock());
    if (mpeOn)
    {
        juce::MPEZoneLayout layout;
        layout.setLowerZone (15, 48, juce::jlimit (0, 96, p));
        synthesiser.setZoneLayout (layout);
    }
    else
    {
        synthesiser.enableLegacyMode (juce::jlimit (0, 96, p), juce::Range<int> (1, 17));
    }
}

void VardexAudioProcessor::applyPitchRange (float v)
{
    const int p = juce::jlimit (0, 96, nearest (v));
    {
        // Ending the instrument's notes frees their list, which the audio thread's MIDI
        // handling reads without the instrument's lock: only between blocks.
        const juce::ScopedLock sl (getCallbackLock());
        auto& instrument = synthesiser.getQuixInstrument();
        instrument.releaseAllNotes();
        instrument.setLegacyModePitchbendRange (p);
    }

    if (auto* wheel = pluginState.getParameter ("pWheel"))
    {
        wheel->setParameterType (new RangeParameterType (-v, v, 0.01f, 1.0f));
        wheel->setValue (0.5f);
    }

    const auto* mpe = pluginState.getParameter ("spa1");
    if (mpe != nullptr && mpe->getValue() != 0.0f)
    {
        const juce::ScopedLock sl (getCallbackLock());
        juce::MPEZoneLayout layout;
        layout.setLowerZone (15, 48, p);
        synthesiser.setZoneLayout (layout);
        synthesiser.setPitchbendTrackingMode (juce::MPEInstrument::lastNotePlayedOnChannel);
        synthesiser.setPressureTrackingMode (juce::MPEInstrument::lastNotePlayedOnChannel);
        synthesiser.setTimbreTrackingMode (juce::MPEInstrument::lastNotePlayedOnChannel);
    }
}

//==============================================================================
void VardexAudioProcessor::setNumVoices (int count)
{
    const calvet::ScopedProcessingHold processingHeld (this);

    // Rebuilds can start on two threads at once (a host thread setting "Polyphony" and the
    // message thread's timer serving a change made on the audio thread), so even the voice
    // count is read under the lock.
    const juce::ScopedLock sl (getCallbackLock());
    if (synthesiser.getNumVoices() == 0)
    {
        for (int i = 0; i < count; ++i)
            synthesiser.addVoice (new VardexVoice (pluginState, sampleSource));
    }
    else
    {
        clearVoiceCallbacks();
        synthesiser.connectParameters (pluginState);
        synthesiser.removeAllVoicesAndResetNotes();

        for (int i = 0; i < count; ++i)
            synthesiser.addVoice (new VardexVoice (pluginState, sampleSource));

        registerVoiceCallbacks();
    }
    // Releasing the hold re-enters the same lock, so it can stay held until then.
}

void VardexAudioProcessor::clearVoiceCallbacks()
{
    for (auto* id : voiceParameterIds)
        pluginState.clearParameterCallbacks (id);
}

void VardexAudioProcessor::registerVoiceCallbacks()
{
    for (int k = 0; k < 4; ++k)
        pluginState.addParameterCallback ("l" + juce::String (k + 1) + "Os",
                                          [this, k] (float v) { updateLfoSpeedModRanges (k, v); }, true);

    // The amplitude envelope plays the shape "maEn"; its four host parameters move the shape's
    // points, so automation is heard whether or not the editor is open.
    for (const auto& stage : ampEnvelopeParameters)
        pluginState.addParameterCallback (stage.id, [this, control = stage.control] (float v)
        {
            if (ampEnvelope != nullptr && ! pluginState.isLoading() && ampParametersFollowShape.load() == 0)
                ampEnvelope->setControlValue (control, v);
        }, false);
}

void VardexAudioProcessor::setAmpEnvelopeParametersFromShape()
{
    if (ampEnvelope == nullptr)
        return;

    // The shape is what plays: the parameters take its values without moving it (a point
    // beyond a parameter's range stays where it is).
    const calvet::ScopedCount following (ampParametersFollowShape);
    // A parameter that already stands for its point keeps its own value, which the point
    // was set from: a value a host set comes back from a save and a restore as it was. The
    // shape saves its points as shorter texts than the parameters' values, so "stands for"
    // means: the parameter's value is saved as the same point text.
    for (const auto& stage : ampEnvelopeParameters)
        if (auto value = ampEnvelope->getControlValue (stage.control))
            if (auto* parameter = pluginState.getParameter (stage.id))
                if (juce::String (parameter->getRealValue()) != juce::String (*value))
                    parameter->setValue (parameter->realToNormalised (*value));
}

void VardexAudioProcessor::setExpressionNamesFromCurves()
{
    // States saved before the names were kept in step carry "---" beside a curve that
    // velocity, the mod wheel or key tracking drives.
    for (int e = 1; e <= 8; ++e)
        if (auto* curve = pluginState.getEnvelopeStages ("ex" + juce::String (e) + "Sh"))
        {
            const auto id = "exp" + juce::String (e) + "S";
            const auto name = calvet::ExpressionSource::getInputName (curve->source.load());
            if (pluginState.getStringParameter (id) != name)
                pluginState.setStringParameter (id, name);
        }
}

void VardexAudioProcessor::updateLfoSpeedModRanges (int lfo, float value)
{
    auto& matrix = *pluginState.getModulationMatrixState();
    const auto rows = matrix.getRowsForDestination (55 + lfo);

    for (auto* row : rows)
    {
        if (row->rowIndex >= 48)
            continue;

        auto* amount = pluginState.getParameter ("r" + juce::String (row->rowIndex + 1) + "Am");
        if (amount == nullptr)
            continue;

        if (value != 0.0f)
            amount->setRange (-24.0f, 24.0f, 1.0f, 1.0f);
        else
            amount->setRange (-1.0f, 1.0f, 0.0f, 1.0f);

        row->setAmount (amount->getRealValue());
    }
}
