/*
 * Checks how the step grid's notes and settings pass through XML and pattern files, and what a
 * load does with partial, foreign or malformed input. The tests fill a grid, load or save it, and
 * compare a one-line text of its notes with an expected string, so a failure prints the whole
 * list. Notification order is checked through a log that the listeners share. Each test builds its
 * own grids, so none depends on another having run.
 */
#include "engine/sequencer/SequencerSteps.h"
#include "support/TestEnvironment.h"
#include <gtest/gtest.h>

namespace SequencerStepsTests
{

using calvet::SequencerSteps;

namespace
{
struct RecordingListener : SequencerSteps::Listener
{
    // Keeps a reference to the log, so the log must outlive the listener.
    RecordingListener (juce::StringArray& log, juce::String name) : calls (log), id (std::move (name)) {}
    void sequenceLoaded() override { calls.add (id); }
    juce::StringArray& calls;
    juce::String id;
};

// Writes each note as start/row/length/flag, so a flagged note 3, 12, 1.25 reads "3/12/1.25/f".
// Lengths are rounded to two decimals, which hides smaller differences; an empty grid gives an
// empty string.
juce::String describeNotes (const SequencerSteps& grid)
{
    // Held over the whole walk, so the count and the note pointers stay valid against other
    // threads that take the same lock.
    const juce::ScopedLock sl (grid.getLock());
    juce::StringArray parts;
    for (int i = 0; i < grid.getNumNotes(); ++i)
    {
        auto* n = grid.getNote (i);
        parts.add (juce::String (n->startStep) + "/" + juce::String (n->row) + "/"
                   + juce::String (n->length, 2) + "/" + (n->flag ? "f" : "-"));
    }
    return parts.joinIntoString (" ");
}
} // namespace

TEST (SequencerSteps, XmlRoundTripKeepsNotesAndSettings)
{
    SequencerSteps grid;
    grid.addNote (0, 24, 0.5f, false);
    grid.addNote (3, 12, 1.25f, true);
    grid.speed = 0.42;
    grid.steps = 12;
    grid.arpMode = 3;
    grid.name = "Pulse";
    grid.humanise = true;
    // The saved version must be 2 whatever this field holds: the list is written with four values
    // a note, and a version 1 reader would cut it into threes.
    grid.version = 1;

    auto xml = grid.createXml();
    EXPECT_EQ (xml->getTagName(), "SeqPreset");
    EXPECT_EQ (xml->getStringAttribute ("Version"), "2");
    EXPECT_EQ (xml->getStringAttribute ("Seq"), "0,24,0.50000,0,3,12,1.25000,1");
    EXPECT_EQ (xml->getStringAttribute ("Human"), "1");

    SequencerSteps copy;
    copy.loadFromXml (xml.get());
    EXPECT_EQ (describeNotes (copy), "0/24/0.50/- 3/12/1.25/f");
    EXPECT_DOUBLE_EQ (copy.speed, 0.42);
    EXPECT_EQ (copy.steps, 12);
    EXPECT_EQ (copy.arpMode.load(), 3);
    EXPECT_EQ (copy.name, "Pulse");
    EXPECT_TRUE (copy.humanise.load());
}

TEST (SequencerSteps, NoteListsOfBothVersions)
{
    struct Case { const char* version; const char* seq; const char* expected; };
    // The version decides where the list is cut: "0,24,0.5,4,30,2" is two notes in threes, while
    // fours would put the 4 into the first note.
    const Case cases[] = {
        { "1",  "0,24,0.5,4,30,2", "0/24/0.50/- 4/30/2.00/-" },          // three values a note
        { nullptr, "1,2,0.5", "1/2/0.50/-" },                           // no version reads as 1
        { "2",  "0,24,0.5,1,5,20,0.25,0", "0/24/0.50/f 5/20/0.25/-" },  // four values a note
        { "2",  "7,30", "7/30/0.00/-" },                                // missing values read as 0
        { "2",  "", "" },
    };

    for (const auto& c : cases)
    {
        juce::XmlElement xml ("seqpreset"); // the tag is matched without regard to case
        if (c.version != nullptr)
            xml.setAttribute ("Version", c.version);
        xml.setAttribute ("Seq", c.seq);

        SequencerSteps grid;
        // A load replaces the notes: if this one survived, "9/9/9.00/f" would show up in every
        // case, the empty list included.
        grid.addNote (9, 9, 9.0f, true);
        grid.loadFromXml (&xml);
        EXPECT_EQ (describeNotes (grid), c.expected) << c.seq;
    }
}

TEST (SequencerSteps, LoadIgnoresOtherElementsAndKeepsMissingSettings)
{
    SequencerSteps grid;
    grid.addNote (1, 24, 0.5f, false);
    grid.steps = 7;
    grid.name = "Kept";

    juce::XmlElement other ("Matrix");
    // An empty list under the wrong tag: a load that skipped the tag check would wipe the note.
    other.setAttribute ("Seq", "");
    grid.loadFromXml (&other);
    grid.loadFromXml (nullptr);
    EXPECT_EQ (describeNotes (grid), "1/24/0.50/-");

    juce::XmlElement sparse ("SeqPreset");
    sparse.setAttribute ("Version", 2);
    sparse.setAttribute ("Seq", "2,24,0.5,0");
    grid.loadFromXml (&sparse);
    EXPECT_EQ (grid.steps, 7);
    EXPECT_EQ (grid.name, "Kept");
    EXPECT_EQ (describeNotes (grid), "2/24/0.50/-");
}

TEST (SequencerSteps, ListenersHearLoadsLastRegisteredFirst)
{
    juce::StringArray calls;
    RecordingListener a (calls, "a"), b (calls, "b");
    // Declared after the listeners, so it is destroyed before the objects it was given pointers
    // to.
    SequencerSteps grid;
    grid.addListener (&a);
    grid.addListener (&b);
    // Neither a repeated nor a null registration adds a call: the first load logs "b,a".
    grid.addListener (&a);
    grid.addListener (nullptr);

    juce::XmlElement xml ("SeqPreset");
    grid.loadFromXml (&xml);
    EXPECT_EQ (calls.joinIntoString (","), "b,a");

    grid.removeListener (&b);
    grid.loadFromXml (&xml);
    // The log is not cleared between loads, so the second load accounts for just the last "a".
    EXPECT_EQ (calls.joinIntoString (","), "b,a,a");
}

TEST (SequencerSteps, RemoveNoteOutOfRangeRemovesNothing)
{
    SequencerSteps grid;
    grid.addNote (0, 24, 0.5f, false);
    grid.addNote (1, 24, 0.5f, false);
    grid.removeNote (-1);
    // With two notes the valid indices are 0 and 1, so this is the first one past the end.
    grid.removeNote (2);
    EXPECT_EQ (describeNotes (grid), "0/24/0.50/- 1/24/0.50/-");
    grid.removeNote (0);
    EXPECT_EQ (describeNotes (grid), "1/24/0.50/-");
}

TEST (SequencerSteps, PatternFilesSaveAndLoad)
{
    auto folder = vardextest::makeTemporaryFolder ("seq");
    auto file = folder.getChildFile ("Pattern.seq");

    SequencerSteps grid;
    grid.addNote (2, 20, 0.75f, true);
    grid.steps = 8;
    grid.name = "Saved";
    ASSERT_TRUE (grid.saveToFile (file));
    EXPECT_TRUE (file.loadFileAsString().startsWith ("<?xml"));

    SequencerSteps loaded;
    loaded.loadFromFile (file);
    EXPECT_EQ (describeNotes (loaded), "2/20/0.75/f");
    EXPECT_EQ (loaded.steps, 8);
    EXPECT_EQ (loaded.name, "Saved");

    // Missing, folder and unparsable files leave an empty grid.
    auto garbage = folder.getChildFile ("Broken.seq");
    garbage.replaceWithText ("<SeqPreset Seq=\"1,2");
    // The grid still holds the saved note when the first bad file is loaded, so that pass proves
    // the clearing; the later ones show that nothing is added.
    for (auto bad : { folder.getChildFile ("Missing.seq"), folder, garbage, juce::File() })
    {
        loaded.loadFromFile (bad);
        EXPECT_EQ (describeNotes (loaded), "") << bad.getFullPathName();
    }
}

TEST (SequencerSteps, NonNumbersInPatternFilesCountAsMissing)
{
    // "1e999" is written as a number but overflows a double to infinity.
    for (auto* text : { "nan", "inf", "-inf", "1e999" })
    {
        SequencerSteps grid;
        grid.speed = 0.42;
        juce::XmlElement pattern ("SeqPreset");
        pattern.setAttribute ("Version", 2);
        pattern.setAttribute ("Speed", text);
        // The text stands in the length's place: the note stays, with length 0.
        pattern.setAttribute ("Seq", juce::String ("3,24,") + text + ",0");
        grid.loadFromXml (&pattern);
        EXPECT_DOUBLE_EQ (grid.speed, 0.42) << text;
        EXPECT_EQ (describeNotes (grid), "3/24/0.00/-") << text;
    }
}

} // namespace SequencerStepsTests
