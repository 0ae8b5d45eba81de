/*
 * Passes blocks of magnitudes from the audio thread to the message thread through two buffers and
 * one flag. pushSamples writes displayBuffer only while blockReady is false, and the readers use
 * it only while the flag is true. timerCallback alone clears the flag, which gives the buffer back
 * to the writer.
 */
#include "effects/LevelMeter.h"

LevelMeter::LevelMeter (const juce::String& meterName) : name (meterName)
{
    displayBuffer.clear();
    captureBuffer.clear();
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
    float* captureLeft = captureBuffer.getWritePointer (0);
    float* captureRight = captureBuffer.getWritePointer (1);

    for (int i = 0; i < numSamples; ++i)
    {
        // A full block is handed over when the next sample arrives, so the 128th sample alone does
        // not trigger it.
        if (writePosition >= blockLength)
        {
            // If the last block is still unread, this one is dropped and capture restarts, so the
            // audio thread does not wait.
            if (! blockReady.load (std::memory_order_acquire))
            {
                displayBuffer.copyFrom (0, 0, captureBuffer, 0, 0, blockLength);
                displayBuffer.copyFrom (1, 0, captureBuffer, 1, 0, blockLength);
                blockReady.store (true, std::memory_order_release);
            }
            writePosition = 0;
        }

        captureLeft[writePosition] = std::abs (left[i]);
        captureRight[writePosition] = std::abs (right[i]);
        ++writePosition;
    }
}

void LevelMeter::timerCallback()
{
    if (! blockReady.load (std::memory_order_acquire))
        return;

    // Stored before the flag is cleared, so getDisplayRms can still return this reading
    // afterwards.
    takeDisplayRms();
    const float rightLevel = displayBuffer.getMagnitude (1, 0, blockLength);
    const float leftLevel = displayBuffer.getMagnitude (0, 0, blockLength);

    for (int i = listeners.size(); --i >= 0;)
        if (i < listeners.size())
            if (auto* l = listeners[i])
                l->levelsChanged (leftLevel, rightLevel);

    // Cleared last, because the audio thread may overwrite displayBuffer from here on.
    blockReady.store (false, std::memory_order_release);
}

float LevelMeter::getDisplayRms() noexcept
{
    if (blockReady.load (std::memory_order_acquire))
        takeDisplayRms();
    return displayRms;
}

void LevelMeter::takeDisplayRms() noexcept
{
    displayRms = (displayBuffer.getRMSLevel (1, 0, blockLength) + displayBuffer.getRMSLevel (0, 0, blockLength)) * 0.5f;
}
