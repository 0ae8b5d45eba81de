#include "core/BPMAndTimeSignature.h"
#include <cmath>

namespace calvet
{

BPMAndTimeSignature::BPMAndTimeSignature()
{
    listeners.ensureStorageAllocated (64);
    announcing.ensureStorageAllocated (64);
    startTimer (250);
}

BPMAndTimeSignature::~BPMAndTimeSignature()
{
    stopTimer();
}

bool BPMAndTimeSignature::updateFromHost (double hostBpm, int hostNumerator, int hostDenominator) noexcept
{
    // A tempo of zero, below zero or not a number would divide by zero downstream.
    const double storedBpm = bpm.load (std::memory_order_relaxed);
    const double newBpm = (std::isfinite (hostBpm) && hostBpm > 0.0) ? hostBpm : storedBpm;

    if (newBpm == storedBpm
        && hostNumerator == numerator.load (std::memory_order_relaxed)
        && hostDenominator == denominator.load (std::memory_order_relaxed))
        return false;

    sequence.fetch_add (1, std::memory_order_acq_rel);
    std::atomic_thread_fence (std::memory_order_release);
    bpm.store (newBpm, std::memory_order_relaxed);
    minutesPerBeat.store (1.0 / newBpm, std::memory_order_relaxed);
    denominator.store (hostDenominator, std::memory_order_relaxed);
    numerator.store (hostNumerator, std::memory_order_relaxed);
    sequence.fetch_add (1, std::memory_order_release);

    changed.store (true, std::memory_order_release);
    return true;
}

void BPMAndTimeSignature::addListener (Listener* l)
{
    if (l != nullptr)
    {
        const juce::SpinLock::ScopedLockType sl (listenersLock);
        listeners.addIfNotAlreadyThere (l);
    }
}

void BPMAndTimeSignature::removeListener (Listener* l)
{
    const juce::SpinLock::ScopedLockType sl (listenersLock);
    listeners.removeFirstMatchingValue (l);
}

void BPMAndTimeSignature::timerCallback()
{
    // Clearing the flag before reading means a change stored while we announce sets
    // it again and is announced on the next tick.
    if (! changed.exchange (false, std::memory_order_acq_rel))
        return;

    double b = 0.0;
    int num = 0, den = 0;

    for (;;)
    {
        const auto before = sequence.load (std::memory_order_acquire);
        b = bpm.load (std::memory_order_relaxed);
        num = numerator.load (std::memory_order_relaxed);
        den = denominator.load (std::memory_order_relaxed);
        std::atomic_thread_fence (std::memory_order_acquire);

        if ((before & 1u) == 0 && sequence.load (std::memory_order_relaxed) == before)
            break;

        juce::Thread::yield();
    }

    {
        const juce::SpinLock::ScopedLockType sl (listenersLock);
        announcing.clearQuick();
        announcing.addArray (listeners);
    }

    // Last added first. A listener removed by an earlier one in this round is skipped; one
    // added meanwhile reads the current tempo from the record itself.
    for (int i = announcing.size(); --i >= 0;)
    {
        auto* l = announcing.getUnchecked (i);
        bool stillListening = false;
        {
            const juce::SpinLock::ScopedLockType sl (listenersLock);
            stillListening = listeners.contains (l);
        }
        if (stillListening)
            l->tempoChanged (b, num, den);
    }
}

} // namespace calvet
