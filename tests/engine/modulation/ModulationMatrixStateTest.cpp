/*
 * Pins down a table of 80 modulation rows: which setters switch a row on or off, what listeners
 * are told and when, how rows are saved to and loaded from XML, and the values published per
 * destination. The tests build fresh states from the real name lists, drive them through the
 * setters or loadFromXml, and read the rows back directly. Recorder turns listener calls into
 * strings, so one array comparison covers both content and order. RowValues does the same for a
 * row's flag and two indices; names, amount and lastDestination need their own checks.
 */
#include <gtest/gtest.h>
#include "engine/modulation/ModulationMatrixState.h"
#include "engine/modulation/ModulationNames.h"

namespace ModulationMatrixStateTests
{

using calvet::ModulationMatrixState;
using Row = ModulationMatrixState::Row;

namespace
{
// The lists set the valid index ranges, 0 to 20 for sources and 0 to 125 for destinations, where 0
// means none. The caller owns the state, so rows set in one test cannot show up in another.
std::unique_ptr<ModulationMatrixState> makeState()
{
    return std::make_unique<ModulationMatrixState> (calvet::createModulationSourceNameList(),
                                                    calvet::createModulationDestinationNameList());
}

/** Logs every message as text, with the row's lastDestination at the time of the call. */
struct Recorder : ModulationMatrixState::Listener
{
    // The log is held by reference and must outlive the recorder. Two recorders on one log
    // interleave their entries, and the tag then tells whose call came first.
    explicit Recorder (juce::StringArray& logToUse, juce::String tagToUse = {}) : log (logToUse), tag (tagToUse) {}

    // lastDestination has to be read inside the callback: the state moves it on after the changed
    // messages, so a read once the setter has returned would already show the new destination.
    void matrixRowChanged (Row* row, bool fromEdit) override
    {
        log.add (tag + "changed " + juce::String (row->rowIndex) + (fromEdit ? " edit" : " load")
                 + " last " + juce::String (row->lastDestination));
    }
    void modulationSourceUsageChanged (int source, bool inUse, bool enabled) override
    {
        log.add (tag + "usage " + juce::String (source) + (inUse ? " used" : " unused") + (enabled ? " on" : " off"));
    }
    // The flag is left out of the text, so that log.contains can find a reload by one fixed
    // string.
    void matrixReloaded (bool) override { log.add (tag + "reloaded"); }
    void matrixAboutToLoad() override { log.add (tag + "aboutToLoad"); }
    void matrixRowUpdated (Row* row) override { log.add (tag + "updated " + juce::String (row->rowIndex)); }

    juce::StringArray& log;
    juce::String tag;
};

// A row's flag and both indices as one value, so that a mismatch in one of them prints all three.
struct RowValues { bool enabled; int source, destination; };

RowValues valuesOf (const Row& row) { return { row.isEnabled(), row.sourceIndex, row.destinationIndex }; }

bool operator== (RowValues a, RowValues b)
{
    return a.enabled == b.enabled && a.source == b.source && a.destination == b.destination;
}

// GoogleTest finds this operator through the namespace of RowValues and prints a failing row as
// {1,3,23}, with the flag as 0 or 1.
std::ostream& operator<< (std::ostream& os, RowValues v)
{
    return os << "{" << v.enabled << "," << v.source << "," << v.destination << "}";
}
}

TEST (ModulationMatrixState, NameListsAndFreshRows)
{
    auto state = makeState();
    const auto& sources = state->getSourceNames();
    const auto& destinations = state->getDestinationNames();
    ASSERT_EQ (sources.size(), 21);
    ASSERT_EQ (destinations.size(), 126);

    const std::pair<int, const char*> sourceNames[] = { { 0, "---" }, { 2, "ADSR 2" }, { 5, "Mod Env 3" },
                                                        { 9, "LFO 4" }, { 10, "Expression 1" },
                                                        { 17, "Expression 8" }, { 20, "Macro 3" } };
    for (auto [index, name] : sourceNames)
        EXPECT_EQ (sources[index], name) << index;

    // XML stores a destination by its index, so a name's position matters as much as its text. The
    // samples are spread over the list: a name inserted before 23 would push "Filter 1 Cutoff" to
    // 24 and fail here.
    const std::pair<int, const char*> destinationNames[] = {
        { 0, "---" }, { 1, "Envelope Attack" }, { 12, "Osc A Filter Mix" }, { 20, "Osc B FM Amount" },
        { 23, "Filter 1 Cutoff" }, { 24, "Filter 1 Res" }, { 32, "Filter 1 Release" }, { 33, "Filter 2 Drive" },
        { 43, "Filter 2 Release" }, { 47, "Sub Filter Mix" }, { 50, "Sample Filter Mix" },
        { 51, "LFO 1 Level" }, { 58, "LFO 4 Speed" }, { 59, "Master Drive" }, { 61, "Master Volume" },
        { 62, "Reverb PreDelay" }, { 93, "Distortion Mix" }, { 94, "Reverb PreDelay 2" },
        { 117, "Delay Damping 2" }, { 125, "Distortion Mix 2" } };
    for (auto [index, name] : destinationNames)
        EXPECT_EQ (destinations[index], name) << index;

    EXPECT_EQ (state->getRowCount(), 80);
    EXPECT_EQ (state->getFirstGlobalDestination(), 59);
    // Rows run from 0 to 79. The first index past the end and a negative one both give null, which
    // a caller has to test before using the row.
    EXPECT_EQ (state->getRow (80), nullptr);
    EXPECT_EQ (state->getRow (-1), nullptr);
    auto* row = state->getRow (79);
    ASSERT_NE (row, nullptr);
    EXPECT_EQ (valuesOf (*row), (RowValues { false, 0, 0 }));
    EXPECT_EQ (row->sourceName, "---");
    EXPECT_EQ (row->getAmount(), 1.0f);
}

TEST (ModulationMatrixState, RowSettersFollowTheEnableRules)
{
    auto state = makeState();
    // Rows are changed in place, so this one reference shows the result of each setter below.
    auto& row = *state->getRow (7);

    state->setRow (7, 3, 23, "Mod Env 1", "Filter 1 Cutoff");
    EXPECT_EQ (valuesOf (row), (RowValues { true, 3, 23 }));
    EXPECT_EQ (row.rowIndex, 7);

    // A source named "---" with a destination keeps the indices and the flag, but stores the names.
    state->setRow (7, 0, 5, "---", "Osc A Pitch");
    EXPECT_EQ (valuesOf (row), (RowValues { true, 3, 23 }));
    EXPECT_EQ (row.destinationName, "Osc A Pitch");

    // With both names "---" the row is really cleared: unlike in the call before, the indices go
    // to 0 and the flag falls.
    state->setRow (7, 0, 0, "---", "---");
    EXPECT_EQ (valuesOf (row), (RowValues { false, 0, 0 }));

    // sourceSetter picks setRowSource or setRowDestination; index is what that setter gets. The
    // rule behind the table: index 0 switches the row off, a new index that completes the pair
    // switches it on, and otherwise the flag stays as it was. So { false, 0, 23 } with source 4
    // becomes { true, 4, 23 }, while { true, 2, 0 } with source 4 stays enabled without a
    // destination.
    struct Case { const char* what; RowValues before; bool sourceSetter; int index; RowValues after; };
    const Case cases[] = {
        { "source 0 disables",                        { true, 3, 23 },  true,  0,  { false, 0, 23 } },
        { "a source without destination stays off",   { false, 0, 0 },  true,  4,  { false, 4, 0 } },
        { "a source with a destination enables",      { false, 0, 23 }, true,  4,  { true, 4, 23 } },
        { "a source keeps a disabled flag otherwise", { true, 2, 0 },   true,  4,  { true, 4, 0 } },
        { "destination 0 disables",                   { true, 3, 23 },  false, 0,  { false, 3, 0 } },
        { "a destination without source keeps flag",  { true, 0, 0 },   false, 23, { true, 0, 23 } },
        { "a destination with a source enables",      { false, 3, 0 },  false, 40, { true, 3, 40 } },
    };

    for (const auto& c : cases)
    {
        // The starting values go straight into the fields, because the setters would apply the
        // rules under test and change the flag on the way.
        row.enabled = c.before.enabled;
        row.sourceIndex = c.before.source;
        row.destinationIndex = c.before.destination;

        if (c.sourceSetter)
            state->setRowSource (7, c.index, state->getSourceNames()[c.index]);
        else
            state->setRowDestination (7, c.index, state->getDestinationNames()[c.index]);

        EXPECT_EQ (valuesOf (row), c.after) << c.what;
    }

    // The last case left source 3 and destination 40. Switching the row off keeps both, so it can
    // be switched on again without choosing them anew.
    state->setRowEnabled (7, false);
    EXPECT_EQ (valuesOf (row), (RowValues { false, 3, 40 }));
}

TEST (ModulationMatrixState, MessagesAndTheirOrder)
{
    auto state = makeState();
    juce::StringArray log;
    Recorder first (log, "a:"), second (log, "b:");
    // first is added twice and a null listener once. The log below still holds one "a:" entry per
    // message, so a repeated or null listener must not be registered.
    state->addListener (&first);
    state->addListener (&second);
    state->addListener (&first);
    state->addListener (nullptr);

    // The listener added last is called first, hence b before a. Usage goes out to both, then
    // changed, then updated; a listener that handles changed has therefore already heard about the
    // source.
    state->setRow (2, 6, 23, "LFO 1", "Filter 1 Cutoff");
    EXPECT_EQ (log, juce::StringArray ({ "b:usage 6 used on", "a:usage 6 used on",
                                         "b:changed 2 edit last 0", "a:changed 2 edit last 0",
                                         "b:updated 2", "a:updated 2" }));
    EXPECT_EQ (state->getRow (2)->lastDestination, 23);

    state->removeListener (&second);
    // Removing a listener that is no longer registered has to be accepted. From here on the log
    // holds "a:" entries alone.
    state->removeListener (&second);

    // Another row on the same source keeps it in use; moving a row to another source
    // never reports the old one.
    log.clear();
    // Usage is announced for this call although row 2 already holds source 6, so listeners must
    // cope with hearing the same state twice.
    state->setRow (3, 6, 5, "LFO 1", "Osc A Pitch");
    state->setRowSource (2, 7, "LFO 2");
    EXPECT_EQ (log, juce::StringArray ({ "a:usage 6 used on", "a:changed 3 edit last 0", "a:updated 3",
                                         "a:usage 7 used on", "a:changed 2 edit last 23", "a:updated 2" }));

    // During a destination change the listeners still see the previous destination.
    log.clear();
    state->setRowDestination (2, 30, "Filter 1 Decay");
    // The source did not change, so no usage message comes before the changed one.
    EXPECT_EQ (log, juce::StringArray ({ "a:changed 2 edit last 23", "a:updated 2" }));
    EXPECT_EQ (state->getRow (2)->lastDestination, 30);

    log.clear();
    state->setRowEnabled (3, false);
    // Switching a row off changes neither end, so neither a changed nor a usage message is sent.
    EXPECT_EQ (log, juce::StringArray ({ "a:updated 3" }));

    log.clear();
    state->setRow (3, 0, 0, "---", "---");
    // The message names the row's new source, 0, and not source 6 that it gave up.
    EXPECT_EQ (log[0], "a:usage 0 unused off");
}

TEST (ModulationMatrixState, FindsFreeRowsAndRowsOfADestination)
{
    auto state = makeState();
    // Eleven rows, 36 to 46, get a destination, which makes 47 the next free row after them.
    for (int r = 36; r <= 46; ++r)
        state->setRow (r, 18, 23, "Macro 1", "Filter 1 Cutoff");
    state->setRowSource (5, 3, "Mod Env 1");  // a source alone does not use the row

    struct Case { int first, last, expected; };
    // last is inclusive, so 36 to 47 finds row 47 and 36 to 46 finds nothing. A negative last
    // means up to the end of the table, and bounds outside it are cut: -3 starts at 0 and 200
    // stops at 79. A range that ends before it starts, such as 5 to 4, gives -1.
    const Case cases[] = { { 36, 47, 47 }, { 36, 46, -1 }, { 5, 4, -1 }, { 79, -1, 79 }, { 0, -1, 0 },
                           { 40, -1, 47 }, { -3, 2, 0 }, { 70, 200, 70 } };
    for (const auto& c : cases)
        EXPECT_EQ (state->findFreeRow (c.first, c.last), c.expected) << c.first << ".." << c.last;

    // Row 79 has no source and row 40 is switched off, yet both are found, since the lookup goes
    // by destination alone: eleven rows plus row 79 make 12.
    state->setRowDestination (79, 23, "Filter 1 Cutoff");
    state->setRowEnabled (40, false);
    const auto rows = state->getRowsForDestination (23);
    ASSERT_EQ (rows.size(), 12);
    EXPECT_EQ (rows.getFirst()->rowIndex, 36);
    EXPECT_EQ (rows.getLast()->rowIndex, 79);
}

TEST (ModulationMatrixState, XmlRoundTrip)
{
    auto saved = makeState();
    saved->setRow (0, 1, 7, "ADSR 1", "Osc A Level");
    // -0.3 has no exact binary form. The equality check after loading therefore needs the XML text
    // to carry enough digits to give back the same float.
    saved->getRow (0)->setAmount (-0.3f);
    saved->setRow (47, 20, 125, "Macro 3", "Distortion Mix 2");
    saved->setRowEnabled (47, false);
    saved->setRowSource (60, 12, "Expression 3");

    auto xml = saved->createXml();
    EXPECT_EQ (xml->getTagName(), "Matrix");
    // Rows that were never touched are written too: 80 rows with 7 attributes each make 560.
    EXPECT_EQ (xml->getNumAttributes(), 80 * 7);
    EXPECT_EQ (xml->getAttributeName (0), "Row0source");
    EXPECT_EQ (xml->getAttributeName (6), "Row0index");
    EXPECT_EQ (xml->getStringAttribute ("Row47dest"), "125");
    EXPECT_EQ (xml->getStringAttribute ("Row47enabled"), "0");

    // The tag is accepted in either case. The same element is renamed for each pass, and its
    // attributes stay as saved.
    for (const char* tag : { "Matrix", "matrix" })
    {
        auto loaded = makeState();
        juce::StringArray log;
        Recorder recorder (log);
        loaded->addListener (&recorder);
        xml->setTagName (tag);
        loaded->loadFromXml (xml.get());

        for (int i = 0; i < 80; ++i)
        {
            const auto& a = *saved->getRow (i);
            const auto& b = *loaded->getRow (i);
            EXPECT_EQ (valuesOf (a), valuesOf (b)) << i;
            EXPECT_EQ (a.sourceName, b.sourceName) << i;
            EXPECT_EQ (a.destinationName, b.destinationName) << i;
            EXPECT_EQ (a.getAmount(), b.getAmount()) << i;
            EXPECT_EQ (b.rowIndex, i);
            // A load has to bring lastDestination level with the destination, or the next edit
            // would report a stale previous one.
            EXPECT_EQ (b.lastDestination, b.destinationIndex);
        }
        // The count is one aboutToLoad plus one changed message for each of the 80 rows, marked as
        // a load and not as an edit.
        ASSERT_EQ (log.size(), 81);
        EXPECT_EQ (log[0], "aboutToLoad");
        EXPECT_EQ (log[80], "changed 79 load last 0");
        EXPECT_FALSE (log.contains ("reloaded"));
    }
}

TEST (ModulationMatrixState, LoadsWithoutMatrixElementOrWithOtherTag)
{
    auto state = makeState();
    state->setRow (4, 2, 9, "ADSR 2", "Osc A Phase");
    state->getRow (4)->setAmount (0.25f);

    // One letter too many in the tag: the element is ignored as a whole, so its Row4dest of 0 must
    // not clear the row.
    juce::XmlElement other ("Matrixx");
    other.setAttribute ("Row4dest", 0);
    state->loadFromXml (&other);
    EXPECT_EQ (valuesOf (*state->getRow (4)), (RowValues { true, 2, 9 }));

    // An empty element changes nothing but the bookkeeping.
    juce::XmlElement empty ("Matrix");
    // A wrong number is planted to show that a load renumbers the row even when the element has no
    // attributes for it.
    state->getRow (4)->rowIndex = 99;
    state->loadFromXml (&empty);
    EXPECT_EQ (valuesOf (*state->getRow (4)), (RowValues { true, 2, 9 }));
    EXPECT_EQ (state->getRow (4)->getAmount(), 0.25f);
    EXPECT_EQ (state->getRow (4)->rowIndex, 4);

    // No element: destinations cleared, rows disabled, amounts reset, sources kept.
    state->loadFromXml (nullptr);
    const auto& row = *state->getRow (4);
    // Null differs from an empty element: an absent attribute keeps the row's value, whereas null
    // resets everything but the source.
    EXPECT_EQ (valuesOf (row), (RowValues { false, 2, 0 }));
    EXPECT_EQ (row.sourceName, "ADSR 2");
    EXPECT_EQ (row.destinationName, "---");
    EXPECT_EQ (row.getAmount(), 1.0f);
    EXPECT_EQ (row.lastDestination, 0);
}

TEST (ModulationMatrixState, IndicesOutsideTheListsLoadAsNone)
{
    struct Case { int source, destination; RowValues expected; const char* sourceName; const char* destinationName; };
    // The XML below asks for an enabled row in each case, so a false here comes from the load,
    // which drops the flag once an end is none. Source 21 is one past the last, so it loads as 0
    // with the name "---". In the last case both names are kept as stored, though the lists call
    // these indices "Macro 3" and "Distortion Mix 2".
    const Case cases[] = {
        { 21, 23,    { false, 0, 23 }, "---",    "Filter 1 Cutoff" },
        { -1, 23,    { false, 0, 23 }, "---",    "Filter 1 Cutoff" },
        { 6, 126,    { false, 6, 0 },  "LFO 1",  "---" },
        { 6, -4,     { false, 6, 0 },  "LFO 1",  "---" },
        { 999, 1000, { false, 0, 0 },  "---",    "---" },
        { 20, 125,   { true, 20, 125 }, "LFO 1", "Filter 1 Cutoff" },  // the last valid indices load
    };

    for (const auto& c : cases)
    {
        auto state = makeState();
        juce::XmlElement xml ("Matrix");
        xml.setAttribute ("Row10source", c.source);
        xml.setAttribute ("Row10sourceName", "LFO 1");
        xml.setAttribute ("Row10dest", c.destination);
        xml.setAttribute ("Row10destName", "Filter 1 Cutoff");
        xml.setAttribute ("Row10enabled", 1);
        state->loadFromXml (&xml);

        const auto& row = *state->getRow (10);
        EXPECT_EQ (valuesOf (row), c.expected) << c.source << " " << c.destination;
        EXPECT_EQ (row.sourceName, c.sourceName) << c.source;
        EXPECT_EQ (row.destinationName, c.destinationName) << c.destination;
        EXPECT_EQ (row.lastDestination, row.destinationIndex);
    }
}

TEST (ModulationMatrixState, PublishedValues)
{
    auto state = makeState();
    state->setCurrentValue (61, 0.5f);
    // 150 and -1 lie outside 0 to 125. Such writes are dropped, a read gives 0 and the pointer is
    // null, so whoever asks for the pointer must test it.
    state->setCurrentValue (150, 1.0f);
    state->setCurrentValue (-1, 1.0f);
    EXPECT_EQ (state->getCurrentValue (61), 0.5f);
    EXPECT_EQ (state->getCurrentValuePointer (61)->load(), 0.5f);
    EXPECT_EQ (state->getCurrentValue (150), 0.0f);
    EXPECT_EQ (state->getCurrentValuePointer (150), nullptr);
    state->clearCurrentValues();
    EXPECT_EQ (state->getCurrentValue (61), 0.0f);
}

TEST (ModulationMatrixState, UnreadableAmountsKeepTheRowsAmount)
{
    // "1e999" is a well-formed number that is too large for a double, so it has to be caught after
    // parsing, just like the spelled-out infinities.
    for (const char* text : { "nan", "inf", "-inf", "1e999" })
    {
        auto state = makeState();
        // 0.4 differs from the default of 1, so a kept amount can be told from a reset one.
        state->getRow (3)->setAmount (0.4f);
        juce::XmlElement xml ("Matrix");
        xml.setAttribute ("Row3modAmt", text);
        xml.setAttribute ("Row4modAmt", "-0.5");
        state->loadFromXml (&xml);
        EXPECT_EQ (state->getRow (3)->getAmount(), 0.4f) << text;
        // Row 4 shows that one unreadable amount does not stop the rest of the element from
        // loading.
        EXPECT_EQ (state->getRow (4)->getAmount(), -0.5f);
    }
}

} // namespace ModulationMatrixStateTests
