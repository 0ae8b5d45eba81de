#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <array>
#include <atomic>
#include <memory>
#include <vector>

namespace calvet
{

/** The model of the modulation matrix: 80 rows, each joining a modulation source to a
    destination with an amount and an enabled flag, over a list of source names and a
    list of destination names in which entry 0 ("---") means none.

    Row edits run on the message thread under the processor's callback lock (so they
    never overlap an audio callback) and tell the listeners, last registered first,
    inside that lock. The amounts and the published destination values cross threads
    without a lock and are relaxed atomics. */
class ModulationMatrixState
{
public:
    static constexpr int defaultRowCount = 80;
    static constexpr int maxDestinations = 150;
    static constexpr int defaultFirstGlobalDestination = 59;

    struct Row
    {
        /** Set by the row setters, and directly by setRowEnabled; read by the routers. */
        std::atomic<bool> enabled { false };
        juce::String sourceName { "---" };
        juce::String destinationName { "---" };
        int sourceIndex = 0;
        int destinationIndex = 0;
        int rowIndex = 0;
        /** Written directly by the control that owns the amount; read while rendering. */
        std::atomic<float> amount { 1.0f };
        /** The destination the listeners last acted on; during a notification of
            setRow or setRowDestination it still holds the previous destination. */
        int lastDestination = 0;

        bool isUsed() const noexcept   { return destinationIndex != 0; }
        bool isRouted() const noexcept { return sourceIndex != 0 && destinationIndex != 0; }
        float getAmount() const noexcept { return amount.load (std::memory_order_relaxed); }
        void setAmount (float newAmount) noexcept { amount.store (newAmount, std::memory_order_relaxed); }
        bool isEnabled() const noexcept { return enabled.load (std::memory_order_relaxed); }
    };

    struct Listener
    {
        virtual ~Listener() = default;
        virtual void matrixRowChanged (Row* row, bool fromEdit) = 0;
        virtual void modulationSourceUsageChanged (int sourceIndex, bool sourceInUse, bool rowEnabled) = 0;
        virtual void matrixReloaded (bool rebuild) = 0;
        virtual void matrixAboutToLoad() {}
        virtual void matrixRowUpdated (Row*) {}
    };

    ModulationMatrixState (juce::StringArray sourceNames, juce::StringArray destinationNames);
    ~ModulationMatrixState() = default;

    const juce::StringArray& getSourceNames() const noexcept { return sourceNames; }
    const juce::StringArray& getDestinationNames() const noexcept { return destinationNames; }

    /** The processor whose callback lock guards row edits and whose processing is
        suspended while a router rebuilds. Without one the state uses a lock of its own. */
    void setProcessor (juce::AudioProcessor* newProcessor) noexcept { processor = newProcessor; }
    juce::AudioProcessor* getProcessor() const noexcept { return processor; }
    const juce::CriticalSection& getLock() const noexcept;

    void addListener (Listener*);
    void removeListener (Listener*);

    int getRowCount() const noexcept { return rowCount; }
    int getFirstGlobalDestination() const noexcept { return firstGlobalDestination; }
    Row* getRow (int index) const noexcept;
    /** True when an enabled row routes to the destination. */
    bool hasEnabledRowTo (int destinationIndex) const noexcept;
    juce::Array<Row*> getRowsForDestination (int destinationIndex) const;
    int findFreeRow (int first, int last) const noexcept;

    void setRow (int row, int sourceIndex, int destinationIndex,
                 const juce::String& sourceName, const juce::String& destinationName);
    void setRowEnabled (int row, bool enabled);
    void setRowSource (int row, int sourceIndex, const juce::String& sourceName);
    void setRowDestination (int row, int destinationIndex, const juce::String& destinationName);

    /** Whether any row (this one included) uses the source, for the usage message. */
    bool isSourceInUse (int sourceIndex) const noexcept;

    std::unique_ptr<juce::XmlElement> createXml() const;
    /** Reads a "Matrix" element (tag compared ignoring case; other tags are ignored).
        A source or destination index outside the name lists loads as "---" with the row
        disabled. Null clears every destination and keeps the sources. */
    void loadFromXml (const juce::XmlElement* element);

    //==============================================================================
    /** The value a router last computed for each destination, for the editor's displays. */
    float getCurrentValue (int destinationIndex) const noexcept;
    void setCurrentValue (int destinationIndex, float value) noexcept;
    /** The published value's storage, which the editor's displays poll from their timers. */
    const std::atomic<float>* getCurrentValuePointer (int destinationIndex) const noexcept;
    void clearCurrentValues() noexcept;

private:
    template <typename Call>
    void callListeners (Call&& call);
    void setRowIndexAndNotifyUsage (Row&, int row, int sourceIndex);

    std::array<std::atomic<float>, maxDestinations> currentValues {};
    int firstGlobalDestination = defaultFirstGlobalDestination;
    juce::AudioProcessor* processor = nullptr;
    juce::CriticalSection ownLock;
    juce::StringArray sourceNames, destinationNames;
    juce::Array<Listener*> listeners;
    std::vector<std::unique_ptr<Row>> rows;
    int rowCount = defaultRowCount;

    JUCE_DECLARE_NON_COPYABLE (ModulationMatrixState)
};

} // namespace calvet
