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

    /** Appended unless null or already present. Any thread: a value callback that makes a
        tempo-synced parameter type adds it on whichever thread set the value, the audio
        thread included (room for 64 listeners is kept, so that needs no allocation). */
    void addListener (Listener*);
    /** Any thread. Removes the first occurrence; an absent listener changes nothing.
        Listeners are deleted on the message thread only, which is where they are called. */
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

    // Held only to edit or copy the list, never while a listener runs: a listener may set
    // values, whose callbacks take the render lock, under which other threads add listeners.
    juce::SpinLock listenersLock;
    juce::Array<Listener*> listeners;
    juce::Array<Listener*> announcing;
    std::atomic<bool> changed { false };
    std::atomic<juce::uint32> sequence { 0 }; // odd while the audio thread writes

    JUCE_DECLARE_NON_COPYABLE (BPMAndTimeSignature)
};

} // namespace calvet
