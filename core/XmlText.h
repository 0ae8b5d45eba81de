#pragma once

#include <juce_core/juce_core.h>
#include <memory>

namespace calvet
{

/** The text of some bytes, decoded as JUCE decodes a file's text (UTF-8 or UTF-16 after a
    byte-order mark, else UTF-8 when valid, else Windows-1252). Bytes that are only a UTF-8
    byte-order mark are an empty text: JUCE's own decoding would read one byte past them. */
juce::String textFromBytes (const void* data, size_t size);

/** Parses an XML document from its text (never through a file-based parser, which could
    pull in other files). Returns null for text that is no XML document, with the reason in
    `error` when one is given.

    The reason is never empty when no element is returned.

    JUCE's parser never returns on a processing instruction ("<?...?>") inside an element
    when text follows it: it steps over the instruction as white space, finds no tag, steps
    back to the instruction as text, finds a tag start, and repeats. Such a text is refused
    before it reaches the parser; a shared preset or pattern would otherwise hang the thread
    that loads it.

    Also refused before parsing, since each would crash the parser or whatever walks its
    tree: elements nested deeper than `inputlimits::maxXmlNestingDepth` (the parser recurses
    once a level), a document type that declares entities (the parser expands them
    recursively without bound, so an entity naming itself overflows the stack), and a
    character reference left open at the end of the text (the parser reads past the end).
    Neither this project nor a text editor writes any of these into a preset or a
    settings file. */
std::unique_ptr<juce::XmlElement> parseXmlText (const juce::String& text, juce::String* error = nullptr);

/** Reads a regular file of at most maxBytes bytes (`readTextFile`) and parses its text with
    `parseXmlText`. Returns null, with the reason in `error`, when either fails. Every XML
    file the system reads goes through here (never through a file-based parser, which could
    pull in other files). */
std::unique_ptr<juce::XmlElement> parseXmlFile (const juce::File& file, std::size_t maxBytes,
                                                juce::String* error = nullptr);

/** True when some "<?" of the text, once its instruction is stepped over as the parser
    steps over white space, comments and instructions, is followed by a character other
    than a tag start: the only way an instruction can make the parser loop. Linear time.
    It does not follow the parser's contexts (entities can shift where the parser thinks an
    attribute value or a comment ends), so a "<?" inside a comment, a CDATA section or an
    attribute value counts as well; the writers of this system never write any of these. */
bool hasInstructionBeforeText (const juce::String& text);

} // namespace calvet
