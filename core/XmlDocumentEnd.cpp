#include "core/XmlDocumentEnd.h"
#include <cstring>

namespace calvet
{

bool closesRootElement (const juce::String& text, const juce::XmlElement& root)
{
    const char* bytes = text.toRawUTF8();
    auto end = (int) text.getNumBytesAsUTF8();

    auto endsWith = [&] (const char* tail)
    {
        const auto length = (int) std::strlen (tail);
        return end >= length && std::memcmp (bytes + end - length, tail, (size_t) length) == 0;
    };

    // Trailing white space and comments.
    for (;;)
    {
        while (end > 0 && juce::CharacterFunctions::isWhitespace ((juce::juce_wchar) (unsigned char) bytes[end - 1]))
            --end;

        if (! endsWith ("-->"))
            break;

        int start = end - 7;
        while (start >= 0 && std::memcmp (bytes + start, "<!--", 4) != 0)
            --start;
        if (start < 0)
            return false;
        end = start;
    }

    if (! endsWith (">"))
        return false;

    // An empty root ("<Root a='1'/>"): the final "/>" can only be the root's own.
    if (endsWith ("/>"))
        return root.getFirstChildElement() == nullptr;

    // The last end tag must name the root.
    int close = end - 2;
    while (close >= 0 && ! (bytes[close] == '<' && bytes[close + 1] == '/'))
        --close;
    if (close < 0)
        return false;

    const auto name = juce::String::fromUTF8 (bytes + close + 2, end - 1 - (close + 2)).trimEnd();
    return name.equalsIgnoreCase (root.getTagName());
}

} // namespace calvet
