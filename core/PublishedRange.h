#pragma once

#include <juce_core/juce_core.h>
#include <atomic>

namespace calvet
{

/** A parameter's range that one thread may replace while others read it: a value callback
    on the audio thread switches a parameter's type (and so its range) while the message
    thread binds a slider to it. A reader always gets one whole range, never the start of one
    and the end of another; neither side allocates, and a reader only repeats its few loads
    while a replacement is half written. Replacements come one at a time (the render lock
    orders the threads that make them; the spin lock covers any other). */
class PublishedRange
{
public:
    PublishedRange() = default;

    void set (float newStart, float newEnd, float newInterval, float newSkew, bool newSymmetricSkew) noexcept
    {
        const juce::SpinLock::ScopedLockType writing (writeLock);
        sequence.fetch_add (1); // odd: being written
        start.store (newStart);
        end.store (newEnd);
        interval.store (newInterval);
        skew.store (newSkew);
        symmetricSkew.store (newSymmetricSkew);
        sequence.fetch_add (1); // even: whole again
    }

    void set (const juce::NormalisableRange<float>& r) noexcept
    {
        set (r.start, r.end, r.interval, r.skew, r.symmetricSkew);
    }

    juce::NormalisableRange<float> get() const noexcept
    {
        juce::NormalisableRange<float> r;
        for (;;)
        {
            const auto before = sequence.load();
            if ((before & 1u) == 0)
            {
                r.start = start.load();
                r.end = end.load();
                r.interval = interval.load();
                r.skew = skew.load();
                r.symmetricSkew = symmetricSkew.load();
                if (sequence.load() == before)
                    return r;
            }
        }
    }

private:
    std::atomic<unsigned> sequence { 0 };
    std::atomic<float> start { 0.0f }, end { 1.0f }, interval { 0.0f }, skew { 1.0f };
    std::atomic<bool> symmetricSkew { false };
    juce::SpinLock writeLock;

    JUCE_DECLARE_NON_COPYABLE (PublishedRange)
};

} // namespace calvet
