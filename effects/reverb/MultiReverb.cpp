/*
 * Forwards reverb settings to a fixed list of algorithms, and audio to the one picked by an atomic
 * index. The setters loop over the whole list, so idle algorithms keep up with sample rate, mix
 * and impulse response, while processStereo runs a single entry. selectAlgorithm changes just the
 * index; it neither clears nor prepares the algorithm it switches to.
 */
#include "effects/reverb/MultiReverb.h"
#include "effects/reverb/AlgorithmicReverb.h"
#include "effects/reverb/ConvolutionReverb.h"
#include "effects/units/HostPosition.h"

namespace calvet
{

MultiReverb::MultiReverb()
{
    // The order has to match the Algorithm enum, since selected is used directly as the index into
    // this list.
    algorithms.add (new DattorroPlateReverb());
    algorithms.add (new RoomReverb());
    algorithms.add (new ConvolutionReverb());
}

void MultiReverb::processStereo (float* left, float* right, int numSamples)
{
    const int index = selected.load (std::memory_order_relaxed);
    if (auto* algorithm = algorithms[index])
        algorithm->processStereo (left, right, numSamples);
}

void MultiReverb::prepare (double rate, int newBlockSize, int newNumChannels)
{
    AudioComponent::setSampleRate (rate);
    blockSize = newBlockSize;
    numChannels = newNumChannels;
    for (auto* a : algorithms)
        a->prepare (rate, newBlockSize, newNumChannels);
}

void MultiReverb::setSampleRate (double rate)
{
    AudioComponent::setSampleRate (rate);
    for (auto* a : algorithms)
        a->setSampleRate (rate);
}

void MultiReverb::setPreDelay (float v)    { for (auto* a : algorithms) a->setPreDelay (v); }
void MultiReverb::setHighCut (float v)     { for (auto* a : algorithms) a->setHighCut (v); }
void MultiReverb::setSize (float v)        { for (auto* a : algorithms) a->setSize (v); }
void MultiReverb::setDamping (float v)     { for (auto* a : algorithms) a->setDamping (v); }
void MultiReverb::setMix (float v)         { for (auto* a : algorithms) a->setMix (v); }
void MultiReverb::setModulation (double v) { for (auto* a : algorithms) a->setModulation (v); }
void MultiReverb::setWidth (float v)       { for (auto* a : algorithms) a->setWidth (v); }
void MultiReverb::clear()                  { for (auto* a : algorithms) a->clear(); }

bool MultiReverb::loadImpulseResponse (const juce::String& path)
{
    bool ok = true;
    // The load call stands left of && so that later algorithms still receive the path after one
    // has failed.
    for (auto* a : algorithms)
        ok = a->loadImpulseResponse (path) && ok;
    return ok;
}

void MultiReverb::selectAlgorithm (float v) noexcept
{
    // Halves go to the even neighbour: 2.5 becomes 1.5 and selects 2, while 1.5 becomes 0.5 and
    // selects 0. The clamp keeps values such as 0 or 9 inside the list.
    selected.exchange (juce::jlimit (0, algorithms.size() - 1, roundHalfToEven ((double) v - 1.0)));
}

void MultiReverb::setModulationBuffers (const float* const* table) noexcept
{
    for (auto* a : algorithms)
        a->setModulationBuffers (table);
}

void MultiReverb::setDestinationOfAll (Destination which, int number) noexcept
{
    for (auto* a : algorithms)
        a->setDestination (which, number);
}

} // namespace calvet
