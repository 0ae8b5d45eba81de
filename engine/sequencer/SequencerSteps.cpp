/*
 * Stores the step grid's notes and converts them, with the pattern settings, to XML holding
 * comma-separated text and back. Loading runs from loadFromFile through loadFromXml and
 * loadFromLegacyString to addNote; saving runs through createXml and toLegacyString. These calls
 * take the lock again while it is held, which works because a juce::CriticalSection can be
 * re-entered by its own thread. The version field decides how the text is split, so both XML
 * methods set it before the text is handled.
 */
#include "engine/sequencer/SequencerSteps.h"
#include "core/NumberText.h"
#include "core/InputLimits.h"
#include "core/XmlText.h"
#include <cmath>

namespace calvet
{

// The note is built before the lock is taken, to keep its allocation out of the locked time. The
// grid owns it, so the returned pointer lasts until the note is removed.
SequencerNote* SequencerSteps::addNote (int startStep, int row, float length, bool flag)
{
    auto note = std::make_unique<SequencerNote>();
    note->startStep = startStep;
    note->row = row;
    note->length = length;
    note->flag = flag;

    const juce::ScopedLock sl (lock);
    return notes.add (note.release());
}

void SequencerSteps::removeNote (int index)
{
    const juce::ScopedLock sl (lock);
    if (juce::isPositiveAndBelow (index, notes.size()))
        notes.remove (index);
}

void SequencerSteps::clearNotes()
{
    const juce::ScopedLock sl (lock);
    notes.clear();
}

void SequencerSteps::addListener (Listener* listener)
{
    if (listener != nullptr)
        listeners.addIfNotAlreadyThere (listener);
}

void SequencerSteps::removeListener (Listener* listener)
{
    listeners.removeFirstMatchingValue (listener);
}

void SequencerSteps::notifySequenceLoaded()
{
    // Walks backwards so that a listener can remove itself during the call without another being
    // skipped.
    for (int i = listeners.size(); --i >= 0;)
        if (auto* listener = listeners[i])
            listener->sequenceLoaded();
}

juce::String SequencerSteps::toLegacyString() const
{
    const juce::ScopedLock sl (lock);
    juce::StringArray values;

    for (auto* note : notes)
    {
        values.add (juce::String (note->startStep));
        values.add (juce::String (note->row));

        // A note at step 4, row 24, length 0.5 without the flag becomes 4,24,0.50000,0 in version
        // 2 and 4,24,0.5 otherwise.
        if (version == 2)
        {
            values.add (juce::String (note->length, 5));
            values.add (note->flag ? "1" : "0");
        }
        else
        {
            values.add (juce::String (note->length));
        }
    }

    return values.joinIntoString (",");
}

void SequencerSteps::loadFromLegacyString (const juce::String& text)
{
    const juce::ScopedLock sl (lock);
    notes.clear();

    juce::StringArray tokens;
    tokens.addTokens (text, ",", {});
    if (text.isEmpty())
        return;

    const int valuesPerNote = version == 2 ? 4 : 3;
    // A text cut short inside a note still adds that note, with 0 for a missing row or flag.
    auto token = [&tokens] (int index) { return index < tokens.size() ? tokens[index].trim() : juce::String(); };

    for (int i = 0; i < tokens.size(); i += valuesPerNote)
    {
        const bool flag = valuesPerNote == 4 && token (i + 3).getIntValue() != 0;
        // Read as double and limited: JUCE's float reading converts out-of-range doubles
        // ("1e300") to float, which is undefined.
        const double length = readNumber (token (i + 2));
        addNote (token (i).getIntValue(), token (i + 1).getIntValue(),
                 std::isfinite (length) ? (float) juce::jlimit (-1.0e6, 1.0e6, length) : 0.0f, flag);
    }
}

std::unique_ptr<juce::XmlElement> SequencerSteps::createXml()
{
    // Must come before toLegacyString, which picks the form of the text by it.
    version = 2;

    auto xml = std::make_unique<juce::XmlElement> ("SeqPreset");
    xml->setAttribute ("Version", 2);
    xml->setAttribute ("Seq", toLegacyString());
    xml->setAttribute ("Speed", speed);
    xml->setAttribute ("Steps", steps);
    xml->setAttribute ("ArpMode", arpMode.load());
    xml->setAttribute ("Name", name);
    xml->setAttribute ("Human", humanise.load() ? "1" : "0");
    return xml;
}

void SequencerSteps::loadFromXml (const juce::XmlElement* xml)
{
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase ("SeqPreset"))
        return;

    // Without Version the text is read as three values per note. Other absent settings keep their
    // present value, but an absent Seq empties the grid.
    version = xml->getIntAttribute ("Version", 1);
    loadFromLegacyString (xml->getStringAttribute ("Seq"));
    speed = readNumberAttribute (*xml, "Speed", speed);
    steps = xml->getIntAttribute ("Steps", steps);
    arpMode = xml->getIntAttribute ("ArpMode", arpMode.load());
    name = xml->getStringAttribute ("Name", name);
    if (xml->hasAttribute ("Human"))
        humanise = xml->getIntAttribute ("Human") != 0;

    notifySequenceLoaded();
}

bool SequencerSteps::saveToFile (const juce::File& file)
{
    // Held until the file is written, so no edit gets between setting version and reading the
    // notes.
    const juce::ScopedLock sl (lock);
    auto xml = createXml();
    return xml->writeTo (file, juce::XmlElement::TextFormat());
}

void SequencerSteps::loadFromFile (const juce::File& file)
{
    // The file is read and parsed before the lock is taken, so the audio thread's
    // try-lock fails only for the short time the notes are replaced. A shared pattern
    // file is parsed from its text, so nothing outside it is resolved.
    std::unique_ptr<juce::XmlElement> xml;
    if (file != juce::File() && file.existsAsFile())
        xml = calvet::parseXmlFile (file, calvet::inputlimits::maxDocumentFileBytes);

    const juce::ScopedLock sl (lock);
    // When no element was read, the grid stays empty, its settings are kept and no listener is
    // called.
    notes.clear();
    if (xml != nullptr)
        loadFromXml (xml.get());
}

} // namespace calvet
