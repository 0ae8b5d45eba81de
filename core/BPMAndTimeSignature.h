#pragma once

#include <juce_events/juce_events.h>
#include <atomic>

namespace calvet
{

/** The host's tempo and time signature for the whole instance.

    The audio thread writes it when the host's values change; a 250 ms timer on the
    message thread announces the change to the listeners, once per tick and only
    after a change. The values are published through a sequence counter, so the timer
    never announces a half-written set, and a change that lands while the timer is
    announcing is announced on the next tick instead of being lost.

    Tempos that are not positive and finite are ignored: the last valid tempo stays.
*/
class BPMAndTimeSignature : private juce::Timer
{
public:
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void tempoChanged (double bpm, int numerator, int denominator) = 0;
    };

    BPMAndTimeSignature();
    ~BPMAndTimeSignature() override;

    /** Audio thread: stores the host's values when they differ from the stored ones.
        Returns true when something was stored. Never blocks or allocates. */
    bool updateFromHost (double hostBpm, int hostNumerator, int hostDenominator) noexcept;

    /** Message thread. Appended unless null or already present. */
    void addListener (Listener*);
    /** Message thread. Removes the first occurrence; an absent listener changes nothing. */
    void removeListener (Listener*);

    /** True while a change waits for the next timer tick. */
    bool hasPendingChange() const noexcept { return changed.load (std::memory_order_acquire); }

    /** Sends a pending change to the listeners now (what the timer does every 250 ms). */
    void announcePendingChange() { timerCallback(); }

    double getBpm() const noexcept { return bpm.load (std::memory_order_relaxed); }
    double getMinutesPerBeat() const noexcept { return minutesPerBeat.load (std::memory_order_relaxed); }
    int getNumerator() const noexcept { return numerator.load (std::memory_order_relaxed); }
    int getDenominator() const noexcept { return denominator.load (std::memory_order_relaxed); }

    // Direct readers (envelopes, tempo-synced rates) may read these as plain values.
    std::atomic<double> bpm { 120.0 };
    std::atomic<double> minutesPerBeat { 1.0 / 120.0 };
    std::atomic<int> denominator { 4 };
    std::atomic<int> numerator { 4 };

private:
    void timerCallback() override;

    juce::Array<Listener*> listeners;
    std::atomic<bool> changed { false };
    std::atomic<juce::uint32> sequence { 0 }; // odd while the audio thread writes

    JUCE_DECLARE_NON_COPYABLE (BPMAndTimeSignature)
};

} // namespace calvet
