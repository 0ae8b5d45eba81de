#pragma once

#include <juce_core/juce_core.h>

namespace calvet
{

/** True when the text of a parsed document ends with the close of its root element (a
    "</Root>" tag, its name compared without regard to case, or the "/>" of a root written
    empty), after nothing but white space and comments.

    JUCE's parser accepts a document that stops anywhere after an attribute or a child
    element and returns what it read so far, so a file cut short (a half-copied pack, a full
    disk) would load as a different, incomplete document. Every writer closes its root. */
bool closesRootElement (const juce::String& text, const juce::XmlElement& root);

} // namespace calvet
