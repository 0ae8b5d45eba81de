#include "core/VardexAudioProcessor.h"
#include "gui/frame/VardexAudioProcessorEditor.h"
#include "gui/frame/VardexLookAndFeel.h"
#include "effects/EffectRackOrder.h"
#include <cmath>

VardexAudioProcessor::VardexAudioProcessor()
{
    // The framework base has built the plug-in state and registered "UIWidth" and
    // "UIHeight"; the synthesiser, racks, sample source, sequencer, overdrive and
    // limiter are built as members, in that order.
    float* busPointers[numBuses];
    for (int i = 0; i < numBuses; ++i)
        busPointers[i] = buses[i];
    synthesiser.setBuses (busPointers);

    // Where the content lives. Presets are not loaded yet: see the end.
    pluginState.presetVersionToWrite = 1;
    pluginState.setProductName ("Vardex");
    const auto expansions = pluginState.getDataFolder().getChildFile ("Expansions");
    pluginState.setPresetLocation (expansions, "vardexPreset");
    pluginState.setBankName ("Halvern Sound");
    pluginState.setWavetableFolder (expansions, "*.wt");
    pluginState.setWaveFolder (expansions, "*.wav");
    pluginState.setLookAndFeel (std::make_unique<VardexLookAndFeel>());

    synthesiser.setMainScreenFlag (&mainScreenOpen);
    synthesiser.setMinimumRenderingSubdivisionSize (128, false);
    synthesiser.enableLegacyMode (48, juce::Range<int> (1, 17));
    synthesiser.setVoiceStealingEnabled (true);
    synthesiser.enableLegacyMode (2, juce::Range<int> (1, 17));
    sampleSource.setProcessor (this);
    // A background sample load that ended is stored (or not) on the message thread.
    sampleSource.setLoadEndedCallback ([this] { sampleKeeper.triggerAsyncUpdate(); });

    createItemLists();

    createParameters();
    ampEnvelope = pluginState.getEnvelopeStages ("maEn");
    if (auto* matrix = pluginState.getModulationMatrixState())
        matrix->addListener (this);
    createGlobalParameters();
    registerParameterCallbacks();

    // The 48 host "Amount" parameters drive their matrix rows, so automating one is
    // heard at once and the row saves the value a restore would give it.
    for (int row = 0; row < modulationAmountIds.size(); ++row)
    {
        pluginState.addParameterCallback (modulationAmountIds[row], [this, row] (float amount)
        {
            if (auto* matrix = pluginState.getModulationMatrixState())
                if (auto* matrixRow = matrix->getRow (row))
                    matrixRow->setAmount (amount);
        }, true);
    }

    stepSequencer.connectToState (pluginState);

    for (auto* rack : { &effectRack1, &effectRack2 })
        rack->destinationLookup = [this] (int destination) { return synthesiser.getDestinationBuffer (destination); };

    // A load sets each shape's switches from its mode; do the same now, so a fresh
    // instance saves exactly what it restores to.
    for (auto& shape : pluginState.getAllEnvelopeStages())
        shape->setMode (shape->getMode());

    effectRack1.order = pluginState.getEffectRackOrder ("efRa");
    effectRack1.connectParameters (pluginState, "efRa");
    effectRack2.order = pluginState.getEffectRackOrder ("efRa2");
    effectRack2.connectParameters (pluginState, "efRa2");

    // Default waves, loaded at once; missing content leaves each wave its fallback.
    const auto factory = expansions.getChildFile ("Factory");
    for (auto* id : { "o1Tab", "o2Tab" })
        if (auto* wave = pluginState.getWavetable (id))
            wave->loadFromFile (factory.getChildFile ("Wavetables").getChildFile ("Basic Analog.wt"), false);
    for (auto* id : { "l1Wa", "l2Wa", "l3Wa", "l4Wa" })
        if (auto* wave = pluginState.getWavetable (id))
            wave->loadFromFile (factory.getChildFile ("LFOs").getChildFile ("CLEAN-SINE.wav"), false);

    pluginState.setProperty ("upage", "all");
    for (auto* name : { "bottomTab", "centerTab", "filterTab", "effectTab", "effect2Tab", "currentEffectRackTab" })
        pluginState.setProperty (name, juce::String (name) == "centerTab" ? 2 : 0);
    for (auto* name : { "mainEnvZoom", "modEnv1Zoom", "modEnv2Zoom", "modEnv3Zoom" })
        pluginState.setProperty (name, 2.0);
    pluginState.setProperty ("osc1VoicesTab", 0);
    pluginState.setProperty ("osc2VoicesTab", 0);

    levelMeter = pluginState.addLevelMeter (std::make_unique<LevelMeter> ("Meter"));

    outputLimiter.setEnabled (true);
    outputLimiter.setReleaseTime (5.0);
    outputLimiter.reset();
    outputLimiter.resetGainRamp();

    chunkMidi.ensureSize (8192);

    // A fresh patch's amplitude parameters show the shape it plays, as after any load.
    setAmpEnvelopeParametersFromShape();
    setExpressionNamesFromCurves();

    // Only now is every object a load reaches in place.
    pluginState.enablePresetLoading();
    pluginState.loadInitPreset();
}

VardexAudioProcessor::~VardexAudioProcessor() = default;

//==============================================================================
void VardexAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    // A rate change ends every note and re-rates the voices, the shared sources and the
    // effects: holding the callback lock keeps it from ever running beside the audio callback.
    const juce::ScopedLock heldCallback (getCallbackLock());

    currentSampleRate = sampleRate;
    const int runLength = juce::jlimit (1, busSize, samplesPerBlock);

    synthesiser.setHostPosition (nullptr);
    effectRack1.setHostPosition (nullptr);
    effectRack2.setHostPosition (nullptr);

    outputLimiter.prepare ((float) sampleRate);
    // Also hands the rate to every voice, under the synthesiser's voice lock.
    synthesiser.setCurrentPlaybackSampleRate (sampleRate);
    stepSequencer.setSampleRate (sampleRate);
    stepSequencer.clearHeldNotes();
    effectRack1.prepare (sampleRate, runLength, 2);
    effectRack2.prepare (sampleRate, runLength, 2);
    masterOverdrive.prepare (sampleRate, runLength, 2);
}

void VardexAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // The host's input audio is discarded.
    buffer.clear();
    juce::ScopedNoDenormals noDenormals;

    const int numSamples = buffer.getNumSamples();
    if (buffer.getNumChannels() < 2 || numSamples <= 0)
    {
        midi.clear();
        return;
    }

    pluginState.keyboardState.processNextMidiBuffer (midi, 0, numSamples, true);

    juce::AudioPlayHead::CurrentPositionInfo position;
    position.frameRate = {};
    const juce::AudioPlayHead::CurrentPositionInfo* hostPosition = nullptr;

    if (auto* host = getPlayHead())
    {
        if (const auto info = host->getPosition())
        {
            if (const auto sig = info->getTimeSignature())
            {
                position.timeSigNumerator = sig->numerator;
                position.timeSigDenominator = sig->denominator;
            }
            if (const auto loop = info->getLoopPoints())
            {
                position.ppqLoopStart = loop->ppqStart;
                position.ppqLoopEnd = loop->ppqEnd;
            }
            if (const auto frame = info->getFrameRate())
                position.frameRate = *frame;
            if (const auto seconds = info->getTimeInSeconds())
                position.timeInSeconds = *seconds;
            if (const auto barStart = info->getPpqPositionOfLastBarStart())
                position.ppqPositionOfLastBarStart = *barStart;
            if (const auto ppq = info->getPpqPosition())
                position.ppqPosition = *ppq;
            if (const auto origin = info->getEditOriginTime())
                position.editOriginTime = *origin;
            if (const auto bpm = info->getBpm())
                position.bpm = *bpm;
            if (const auto samples = info->getTimeInSamples())
                position.timeInSamples = *samples;
            position.isPlaying = info->getIsPlaying();
            position.isRecording = info->getIsRecording();
            position.isLooping = info->getIsLooping();

            pluginState.tempo.updateFromHost (position.bpm, position.timeSigNumerator, position.timeSigDenominator);

            // What the block's consumers see is a usable tempo, never 0 or NaN.
            position.bpm = pluginState.tempo.getBpm();
            hostPosition = &position;
        }
    }

    float* outLeft = buffer.getWritePointer (0);
    float* outRight = buffer.getWritePointer (1);

    if (numSamples <= busSize)
    {
        renderChunk (outLeft, outRight, numSamples, midi, hostPosition);
    }
    else
    {
        // The buses hold busSize samples, so a longer host block is rendered in runs,
        // each with the MIDI events that fall inside it and the host position moved on.
        for (int start = 0; start < numSamples; start += busSize)
        {
            const int length = juce::jmin (busSize, numSamples - start);
            chunkMidi.clear();
            chunkMidi.addEvents (midi, start, length, -start);

            if (hostPosition != nullptr && start > 0)
            {
                const double seconds = (double) busSize / currentSampleRate;
                position.timeInSamples += busSize;
                position.timeInSeconds += seconds;
                position.ppqPosition += seconds * position.bpm / 60.0;
            }

            renderChunk (outLeft + start, outRight + start, length, chunkMidi, hostPosition);
        }
    }

    synthesiser.setHostPosition (nullptr);
    effectRack1.setHostPosition (nullptr);
    effectRack2.setHostPosition (nullptr);

    // The processor produces no MIDI.
    midi.clear();
}

void VardexAudioProcessor::renderChunk (float* outLeft, float* outRight, int numSamples, juce::MidiBuffer& midi,
                                        const juce::AudioPlayHead::CurrentPositionInfo* position)
{
    for (auto& bus : buses)
        juce::FloatVectorOperations::clear (bus, numSamples);

    synthesiser.setHostPosition (position);
    effectRack1.setHostPosition (position);
    effectRack2.setHostPosition (position);

    juce::AudioPlayHead::CurrentPositionInfo sequencerPosition;
    sequencerPosition.frameRate = {};
    if (position != nullptr)
        sequencerPosition = *position;

    if (stepSequencer.isOn())
        pluginState.sequencerStep = stepSequencer.processMidiBuffer (midi, sequencerPosition, numSamples);
    else
        pluginState.sequencerStep = stepSequencer.getCurrentStep() - 1;

    // The racks' sources are read once a run: the voices write only the bus pairs the
    // racks read.
    const int source1 = rack1Source.load (std::memory_order_relaxed);
    const int source2 = rack2Source.load (std::memory_order_relaxed);
    synthesiser.setBusesRead (source1 == 2 || source2 == 3, source1 == 3 || source2 == 4, source1 == 1 || source2 == 2);

    // The voices add into the buses; the output channels are handed over only for
    // the run's length.
    float* outputs[] = { outLeft, outRight };
    juce::AudioBuffer<float> output (outputs, 2, numSamples);
    synthesiser.renderNextBlock (output, midi, 0, numSamples);

    const bool notesHeld = synthesiser.areNotesHeld();

    switch (source1)
    {
        case 1: runRack (effectRack1, sumLeft, outLeft, outRight, numSamples, notesHeld); break;
        case 2: runRack (effectRack1, filter1Left, outLeft, outRight, numSamples, notesHeld); break;
        case 3: runRack (effectRack1, filter2Left, outLeft, outRight, numSamples, notesHeld); break;
        default: break;
    }

    switch (source2)
    {
        case 2: runRack (effectRack2, sumLeft, outLeft, outRight, numSamples, notesHeld); break;
        case 3: runRack (effectRack2, filter1Left, outLeft, outRight, numSamples, notesHeld); break;
        case 4: runRack (effectRack2, filter2Left, outLeft, outRight, numSamples, notesHeld); break;
        case 5:
            // In series after rack 1: process the output itself.
            effectRack2.updateTranceGateRestart (notesHeld);
            effectRack2.syncPannerToHostPosition();
            effectRack2.processStereo (outLeft, outRight, numSamples);
            break;
        default: break;
    }

    if (openEditors.load (std::memory_order_relaxed) > 0)
        feedLevelMeter (outLeft, outRight, numSamples);

    applyOutputLimiter (outLeft, outRight, numSamples);
    applyMasterOverdrive (outLeft, outRight, numSamples);
}

void VardexAudioProcessor::runRack (VardexEffectRack& rack, int busPair, float* outLeft, float* outRight,
                                    int numSamples, bool notesHeld)
{
    float* left = buses[busPair];
    float* right = buses[busPair + 1];

    rack.updateTranceGateRestart (notesHeld);
    rack.syncPannerToHostPosition();
    rack.processStereo (left, right, numSamples);

    juce::FloatVectorOperations::add (outLeft, left, numSamples);
    juce::FloatVectorOperations::add (outRight, right, numSamples);
}

void VardexAudioProcessor::feedLevelMeter (const float* left, const float* right, int numSamples) noexcept
{
    if (levelMeter != nullptr)
        levelMeter->pushSamples (left, right, numSamples);
}

void VardexAudioProcessor::applyOutputLimiter (float* left, float* right, int numSamples) noexcept
{
    // Instant attack, release towards the threshold; the envelope carries over to the
    // next block, and a non-finite sample leaves as silence.
    if (outputLimiter.isEnabled())
        outputLimiter.processStereo (left, right, numSamples);
}

void VardexAudioProcessor::applyMasterOverdrive (float* left, float* right, int numSamples) noexcept
{
    masterOverdrive.driveModulation = 0.0f;
    const float* driveModulation = synthesiser.getDestinationBuffer (masterDriveDestination);

    // At a drive of 1 or below without modulation every sample passes unchanged.
    if (driveModulation == nullptr && masterOverdrive.drive <= 1.0f)
        return;

    for (int i = 0; i < numSamples; ++i)
    {
        if (driveModulation != nullptr)
            masterOverdrive.driveModulation = driveModulation[i];
        left[i] = masterOverdrive.Overdrive::processSample (left[i]);
        right[i] = masterOverdrive.Overdrive::processSample (right[i]);
    }
}

juce::AudioProcessorEditor* VardexAudioProcessor::createEditor()
{
    return new VardexAudioProcessorEditor (*this);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VardexAudioProcessor();
}
