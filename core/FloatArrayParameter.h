#pragma once

#include <juce_core/juce_core.h>

namespace calvet
{

/** A saved array of floats of fixed length that the host never sees (drawn LFO shapes,
    per-unison-voice settings, trance-gate steps). It is saved as one comma-separated
    attribute: in full precision (six significant digits) or in hundredths. The values
    start on a 16-byte boundary; audio-thread readers read them without a lock. */
class FloatArrayParameter
{
public:
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void floatArrayChanged (FloatArrayParameter*) = 0;
    };

    FloatArrayParameter (const juce::String& id, int length, float initialValue, bool fullPrecision);

    void addListener (Listener*);
    void removeListener (Listener*);

    /** Stores one value under the lock and tells the listeners. An index outside the
        array changes nothing. */
    void setValueAt (int index, float value);

    /** Rewrites the whole array under the lock (writer (values, length)), then tells the
        listeners, so a save never reads a half-written array. */
    template <typename Writer>
    void writeAll (Writer&& writer)
    {
        const juce::ScopedLock sl (lock);
        writer (values, length);
        notifyListeners();
    }

    /** Reads the array under its lock. */
    juce::String toString() const;
    /** Reads a text written by toString(). An empty text changes nothing; pieces beyond
        the array's length are ignored; values beyond the last piece keep their contents. */
    void setFromString (const juce::String& text);

    const juce::String id;
    const bool fullPrecision;
    const int length;
    float* values = nullptr;

private:
    void notifyListeners();

    juce::CriticalSection lock;
    juce::Array<Listener*> listeners;
    juce::HeapBlock<float> buffer;

    JUCE_DECLARE_NON_COPYABLE (FloatArrayParameter)
};

} // namespace calvet
