#include "core/VardexAudioProcessor.h"
#include "gui/frame/VardexAudioProcessorEditor.h"
#include <cmath>

VardexAudioProcessor::VardexAudioProcessor()
{
    float* busPointers[numBuses];
    for (int i = 0; i < numBuses; ++i)
        busPointers[i] = buses[i];
    synthesiser.setBuses (busPointers);
    synthesiser.setMainScreenFlag (&mainScreenOpen);
    sampleSource.setProcessor (nullptr);

    pluginState.presetVersionToWrite = 1;

    ownedLevelMeter = std::make_unique<LevelMeter> ("Meter");
    levelMeter = ownedLevelMeter.get();

    outputLimiter.setEnabled (true);
    outputLimiter.setReleaseTime (5.0);
    outputLimiter.reset();
    outputLimiter.resetGainRamp();

    chunkMidi.ensureSize (4096);
}

VardexAudioProcessor::~VardexAudioProcessor() = default;

void VardexAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    const int chunk = juce::jlimit (1, busSize, samplesPerBlock);
    synthesiser.prepare (sampleRate, chunk);
    effectRack1.prepare (sampleRate, chunk, 2);
    effectRack2.prepare (sampleRate, chunk, 2);
    stepSequencer.prepare (sampleRate, chunk);
    masterOverdrive.prepare (sampleRate, chunk, 2);
    outputLimiter.prepare ((float) sampleRate);
}

void VardexAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    buffer.clear();

    const int numSamples = buffer.getNumSamples();
    if (buffer.getNumChannels() < 2 || numSamples <= 0)
    {
        midi.clear();
        return;
    }

    pluginState.keyboardState.processNextMidiBuffer (midi, 0, numSamples, true);

    float* outLeft = buffer.getWritePointer (0);
    float* outRight = buffer.getWritePointer (1);

    // The buses hold busSize samples, so longer host blocks are rendered in chunks,
    // each with the MIDI events that fall inside it.
    for (int start = 0; start < numSamples; start += busSize)
    {
        const int length = juce::jmin (busSize, numSamples - start);
        chunkMidi.clear();
        chunkMidi.addEvents (midi, start, length, -start);
        renderChunk (outLeft, outRight, start, length, chunkMidi);
    }

    midi.clear();
}

void VardexAudioProcessor::renderChunk (float* outLeft, float* outRight, int start, int numSamples, juce::MidiBuffer& midi)
{
    for (auto& bus : buses)
        std::fill (bus, bus + numSamples, 0.0f);

    if (stepSequencer.isOn())
        stepSequencer.processMidi (midi, numSamples);

    juce::AudioBuffer<float> nothing;
    synthesiser.renderNextBlock (nothing, midi, 0, 0);

    float* left = outLeft + start;
    float* right = outRight + start;

    // Rack 1 processes the bus pair its source selects.
    const int pair1 = rack1Source == 1 ? 4 : rack1Source == 3 ? 2 : 0;
    effectRack1.processStereo (buses[pair1], buses[pair1 + 1], numSamples);
    juce::FloatVectorOperations::add (left, buses[pair1], numSamples);
    juce::FloatVectorOperations::add (right, buses[pair1 + 1], numSamples);

    if (rack2Source == 5)
    {
        effectRack2.processStereo (left, right, numSamples);
    }
    else if (rack2Source >= 2 && rack2Source <= 4)
    {
        const int pair2 = rack2Source == 2 ? 4 : rack2Source == 4 ? 2 : 0;
        effectRack2.processStereo (buses[pair2], buses[pair2 + 1], numSamples);
        juce::FloatVectorOperations::add (left, buses[pair2], numSamples);
        juce::FloatVectorOperations::add (right, buses[pair2 + 1], numSamples);
    }

    if (getActiveEditor() != nullptr && levelMeter != nullptr)
        levelMeter->pushSamples (left, right, numSamples);

    if (outputLimiter.isEnabled())
    {
        const double threshold = outputLimiter.threshold;
        const double release = outputLimiter.releaseCoefficient;
        double env = outputLimiter.envelope;
        for (int i = 0; i < numSamples; ++i)
        {
            const double peak = juce::jmax (std::abs ((double) left[i]), std::abs ((double) right[i]));
            env = peak > env ? peak : peak + release * (env - peak);
            if (env > threshold)
            {
                const float gain = (float) (threshold / env);
                left[i] *= gain;
                right[i] *= gain;
            }
        }
        outputLimiter.envelope = env;
    }

    masterOverdrive.processStereo (left, right, numSamples);
}

juce::AudioProcessorEditor* VardexAudioProcessor::createEditor()
{
    return new VardexAudioProcessorEditor (*this);
}

void VardexAudioProcessor::stateLoaded()
{
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VardexAudioProcessor();
}
