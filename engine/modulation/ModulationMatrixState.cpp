/*
 * Keeps the rows of the modulation matrix, saves and loads them as XML, and holds the latest value
 * published for each destination. The row setters share one path: look the row up, ignore a bad
 * index, change the fields, then tell the listeners with the lock held. Loading writes the rows
 * directly and reports each one as not coming from an edit. The published values stand apart from
 * the rows and are read and written without the lock.
 */
#include "engine/modulation/ModulationMatrixState.h"
#include "core/NumberText.h"

#include <cmath>

namespace calvet
{

namespace
{
    constexpr auto relaxed = std::memory_order_relaxed;
    const juce::String noneName ("---");

    // Row numbers start at 0 in the attribute names, so the destination of row 12 is stored as
    // "Row12dest". createXml and loadFromXml both build names here and so stay in step.
    juce::String attributeName (int row, const char* suffix)
    {
        return "Row" + juce::String (row) + suffix;
    }
}

ModulationMatrixState::ModulationMatrixState (juce::StringArray sources, juce::StringArray destinations)
    : sourceNames (std::move (sources)), destinationNames (std::move (destinations))
{
    clearCurrentValues();

    // Each row knows its own index from the start, as every setter and load leaves it.
    for (int i = 0; i < rowCount; ++i)
    {
        // The rows are created once and never added or removed later, so a Row pointer handed to a
        // listener or router stays valid for the life of the state.
        rows.push_back (std::make_unique<Row>());
        rows.back()->rowIndex = i;
    }
}

// The choice is made on each call, so a processor set later changes which lock the next edit
// takes.
const juce::CriticalSection& ModulationMatrixState::getLock() const noexcept
{
    return processor != nullptr ? processor->getCallbackLock() : ownLock;
}

// Duplicates are dropped so that a listener hears each event once. The list holds bare pointers: a
// listener must remove itself before it is destroyed.
void ModulationMatrixState::addListener (Listener* listener)
{
    if (listener != nullptr)
        listeners.addIfNotAlreadyThere (listener);
}

void ModulationMatrixState::removeListener (Listener* listener)
{
    listeners.removeFirstMatchingValue (listener);
}

template <typename Call>
void ModulationMatrixState::callListeners (Call&& call)
{
    // Counting down with a second bounds check lets a callback remove listeners. If the last of
    // three removes the other two, index 1 is now out of range and is skipped, and index 0 is
    // still called.
    for (int i = listeners.size(); --i >= 0;)
        if (i < listeners.size())
            call (*listeners.getUnchecked (i));
}

//==============================================================================
ModulationMatrixState::Row* ModulationMatrixState::getRow (int index) const noexcept
{
    return juce::isPositiveAndBelow (index, (int) rows.size()) ? rows[(size_t) index].get() : nullptr;
}

// Disabled rows and rows without a source are included; asking for destination 0 returns the
// unassigned rows.
juce::Array<ModulationMatrixState::Row*> ModulationMatrixState::getRowsForDestination (int destinationIndex) const
{
    juce::Array<Row*> result;

    for (auto& row : rows)
        if (row->destinationIndex == destinationIndex)
            result.add (row.get());

    return result;
}

// A row counts as free when it has no destination, even if a source is already chosen. A last of
// -1 means up to the final row; both ends are then clamped, and an empty range returns -1.
int ModulationMatrixState::findFreeRow (int first, int last) const noexcept
{
    if (last == -1)
        last = rowCount - 1;

    first = juce::jmax (first, 0);
    last = juce::jmin (last, rowCount - 1);

    for (int i = first; i <= last; ++i)
        if (rows[(size_t) i]->destinationIndex == 0)
            return i;

    return -1;
}

bool ModulationMatrixState::isSourceInUse (int sourceIndex) const noexcept
{
    // Source 0 means none and is what unassigned rows hold, so it must not count as in use.
    if (sourceIndex <= 0)
        return false;

    for (auto& row : rows)
        if (row->sourceIndex == sourceIndex)
            return true;

    return false;
}

//==============================================================================
void ModulationMatrixState::setRowIndexAndNotifyUsage (Row& target, int row, int sourceIndex)
{
    target.rowIndex = row;
    // Callers store the row's new source first, so the answer reflects the edit. When setRow
    // clears a row that used source 6, the row already holds 0 and the result tells whether
    // another row still uses 6.
    const bool inUse = isSourceInUse (sourceIndex);
    const bool rowEnabled = target.isEnabled();
    callListeners ([&] (Listener& l) { l.modulationSourceUsageChanged (sourceIndex, inUse, rowEnabled); });
}

void ModulationMatrixState::setRow (int row, int sourceIndex, int destinationIndex,
                                    const juce::String& sourceName, const juce::String& destinationName)
{
    auto* target = getRow (row);
    if (target == nullptr)
        return;

    const juce::ScopedLock sl (getLock());

    // The names decide the case here, not the numbers: a destination of "---" clears the row
    // whatever numbers were passed.
    if (destinationName != noneName && sourceName != noneName)
    {
        target->enabled.store (true, relaxed);
        target->sourceIndex = sourceIndex;
        target->destinationIndex = destinationIndex;
    }
    else if (destinationName == noneName)
    {
        target->enabled.store (false, relaxed);
        target->sourceIndex = 0;
        target->destinationIndex = 0;
    }

    target->sourceName = sourceName;
    target->destinationName = destinationName;
    setRowIndexAndNotifyUsage (*target, row, sourceIndex);
    callListeners ([&] (Listener& l) { l.matrixRowChanged (target, true); });
    callListeners ([&] (Listener& l) { l.matrixRowUpdated (target); });
    // Updated after both notifications so that listeners can see where the row came from. Moving a
    // row from destination 6 to 23 shows them lastDestination 6 beside destinationIndex 23.
    target->lastDestination = destinationIndex;
}

void ModulationMatrixState::setRowEnabled (int row, bool enabled)
{
    auto* target = getRow (row);
    if (target == nullptr)
        return;

    // The flag is atomic, so a router may read it at any moment; the lock is needed for the
    // listeners. Since source and destination stay the same, matrixRowChanged is not sent.
    target->enabled.store (enabled, relaxed);
    target->rowIndex = row;

    const juce::ScopedLock sl (getLock());
    callListeners ([&] (Listener& l) { l.matrixRowUpdated (target); });
}

void ModulationMatrixState::setRowSource (int row, int sourceIndex, const juce::String& sourceName)
{
    auto* target = getRow (row);
    if (target == nullptr)
        return;

    const juce::ScopedLock sl (getLock());

    target->sourceIndex = sourceIndex;
    target->sourceName = sourceName;

    // Choosing a source for a row that has a destination switches it on, even if it had been
    // disabled by hand. Without a destination the flag stays as it was.
    if (sourceIndex > 0 && target->destinationIndex > 0)
        target->enabled.store (true, relaxed);
    else if (sourceIndex == 0)
        target->enabled.store (false, relaxed);

    setRowIndexAndNotifyUsage (*target, row, sourceIndex);
    callListeners ([&] (Listener& l) { l.matrixRowChanged (target, true); });
    callListeners ([&] (Listener& l) { l.matrixRowUpdated (target); });
}

void ModulationMatrixState::setRowDestination (int row, int destinationIndex, const juce::String& destinationName)
{
    auto* target = getRow (row);
    if (target == nullptr)
        return;

    const juce::ScopedLock sl (getLock());

    target->destinationIndex = destinationIndex;
    target->destinationName = destinationName;
    target->rowIndex = row;

    // The counterpart of the rule in setRowSource: the row is switched on once both ends are set.
    // The source does not change, so no usage message is sent.
    if (destinationIndex == 0)
        target->enabled.store (false, relaxed);
    else if (target->sourceIndex > 0)
        target->enabled.store (true, relaxed);

    callListeners ([&] (Listener& l) { l.matrixRowChanged (target, true); });
    callListeners ([&] (Listener& l) { l.matrixRowUpdated (target); });
    target->lastDestination = destinationIndex;
}

//==============================================================================
std::unique_ptr<juce::XmlElement> ModulationMatrixState::createXml() const
{
    auto element = std::make_unique<juce::XmlElement> ("Matrix");

    for (int i = 0; i < rowCount; ++i)
    {
        const auto& row = *rows[(size_t) i];
        element->setAttribute (attributeName (i, "source"), row.sourceIndex);
        element->setAttribute (attributeName (i, "sourceName"), row.sourceName);
        element->setAttribute (attributeName (i, "dest"), row.destinationIndex);
        element->setAttribute (attributeName (i, "destName"), row.destinationName);
        element->setAttribute (attributeName (i, "enabled"), row.isEnabled() ? 1 : 0);
        element->setAttribute (attributeName (i, "modAmt"), (double) row.getAmount());
        // Written for the record: loadFromXml does not read it back and numbers the rows by
        // position.
        element->setAttribute (attributeName (i, "index"), row.rowIndex);
    }

    return element;
}

void ModulationMatrixState::loadFromXml (const juce::XmlElement* element)
{
    // An element with another tag is turned away before the lock and before matrixAboutToLoad, so
    // listeners never see a load begin that changes nothing.
    if (element != nullptr && ! element->getTagName().equalsIgnoreCase ("Matrix"))
        return;

    // Held across all rows, so no edit or audio callback using this lock meets a half-loaded
    // matrix.
    const juce::ScopedLock sl (getLock());
    callListeners ([] (Listener& l) { l.matrixAboutToLoad(); });

    for (int i = 0; i < rowCount; ++i)
    {
        auto& row = *rows[(size_t) i];

        if (element != nullptr)
        {
            const auto read = [&] (const char* suffix, auto apply)
            {
                const auto name = attributeName (i, suffix);
                // A missing attribute leaves the field at its present value instead of a default,
                // so a partial element changes just what it names.
                if (element->hasAttribute (name))
                    apply (name);
            };

            read ("source",     [&] (const juce::String& n) { row.sourceIndex = element->getIntAttribute (n); });
            read ("sourceName", [&] (const juce::String& n) { row.sourceName = element->getStringAttribute (n); });
            read ("dest",       [&] (const juce::String& n) { row.destinationIndex = element->getIntAttribute (n); });
            read ("destName",   [&] (const juce::String& n) { row.destinationName = element->getStringAttribute (n); });
            read ("enabled",    [&] (const juce::String& n) { row.enabled.store (element->getBoolAttribute (n), relaxed); });
            read ("modAmt",     [&] (const juce::String& n)
            {
                // An amount that is not a number would turn every voice's output into one:
                // it counts as missing, and the row keeps its amount.
                row.setAmount (toFloatOr (readNumberAttribute (*element, n, row.getAmount()), row.getAmount()));
            });

            // The routers index their tables with these numbers: a preset from elsewhere
            // must not carry one outside the lists.
            if (! juce::isPositiveAndBelow (row.sourceIndex, sourceNames.size()))
            {
                row.sourceIndex = 0;
                row.sourceName = noneName;
                row.enabled.store (false, relaxed);
            }

            if (! juce::isPositiveAndBelow (row.destinationIndex, destinationNames.size()))
            {
                row.destinationIndex = 0;
                row.destinationName = noneName;
                row.enabled.store (false, relaxed);
            }
        }
        else
        {
            row.destinationIndex = 0;
            row.destinationName = noneName;
            row.enabled.store (false, relaxed);
            row.setAmount (1.0f);
        }

        row.rowIndex = i;
        // Set before the notification, unlike in the setters: during a load a listener finds
        // lastDestination equal to the new destination and cannot learn the old one from it.
        row.lastDestination = row.destinationIndex;
        callListeners ([&] (Listener& l) { l.matrixRowChanged (&row, false); });
    }
}

//==============================================================================
float ModulationMatrixState::getCurrentValue (int destinationIndex) const noexcept
{
    // Relaxed order is enough because each value stands alone; a reader may get a slightly old
    // value, never a torn one. Numbers outside the table read as 0 and are ignored when written.
    return juce::isPositiveAndBelow (destinationIndex, maxDestinations)
             ? currentValues[(size_t) destinationIndex].load (relaxed) : 0.0f;
}

void ModulationMatrixState::setCurrentValue (int destinationIndex, float value) noexcept
{
    if (juce::isPositiveAndBelow (destinationIndex, maxDestinations))
        currentValues[(size_t) destinationIndex].store (value, relaxed);
}

// Points into the state's own array, so it must not be used after the state is gone.
const std::atomic<float>* ModulationMatrixState::getCurrentValuePointer (int destinationIndex) const noexcept
{
    return juce::isPositiveAndBelow (destinationIndex, maxDestinations)
             ? &currentValues[(size_t) destinationIndex] : nullptr;
}

void ModulationMatrixState::clearCurrentValues() noexcept
{
    for (auto& v : currentValues)
        v.store (0.0f, relaxed);
}

bool ModulationMatrixState::hasEnabledRowTo (int destinationIndex) const noexcept
{
    for (int r = 0; r < rowCount; ++r)
        if (auto* row = getRow (r))
            if (row->isEnabled() && row->destinationIndex == destinationIndex)
                return true;
    return false;
}

} // namespace calvet
