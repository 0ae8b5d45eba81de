#include "effects/LevelMeter.h"

LevelMeter::LevelMeter (const juce::String& meterName) : name (meterName)
{
    captureBuffer.clear();
    readBuffer.clear();
    startTimer (40);
}

LevelMeter::~LevelMeter()
{
    stopTimer();
}

void LevelMeter::addListener (Listener* l)
{
    if (l != nullptr)
        listeners.addIfNotAlreadyThere (l);
}

void LevelMeter::removeListener (Listener* l)
{
    listeners.removeFirstMatchingValue (l);
}

void LevelMeter::pushSamples (const float* left, const float* right, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        captureBuffer.setSample (0, writePosition, left[i]);
        captureBuffer.setSample (1, writePosition, right[i]);

        if (++writePosition == captureBlockSize)
        {
            writePosition = 0;
            if (! blockReady.load (std::memory_order_acquire))
            {
                readBuffer.copyFrom (0, 0, captureBuffer, 0, 0, captureBlockSize);
                readBuffer.copyFrom (1, 0, captureBuffer, 1, 0, captureBlockSize);
                blockReady.store (true, std::memory_order_release);
            }
        }
    }
}

void LevelMeter::timerCallback()
{
    if (! blockReady.load (std::memory_order_acquire))
        return;

    const float left = readBuffer.getRMSLevel (0, 0, captureBlockSize);
    const float right = readBuffer.getRMSLevel (1, 0, captureBlockSize);
    blockReady.store (false, std::memory_order_release);

    for (int i = listeners.size(); --i >= 0;)
        if (auto* l = listeners[i])
            l->levelsChanged (*this, left, right);
}
