#include "core/XmlText.h"
#include <algorithm>
#include <cstring>
#include <limits>
#include <unordered_map>
#include <vector>

namespace calvet
{

namespace
{
    /** The byte offsets at which `pattern` starts in the text, in order (overlaps included). */
    std::vector<int> findAll (const char* text, int length, const char* pattern)
    {
        std::vector<int> found;
        const int patternLength = (int) std::strlen (pattern);
        for (int i = 0; i + patternLength <= length; ++i)
            if (std::memcmp (text + i, pattern, (size_t) patternLength) == 0)
                found.push_back (i);
        return found;
    }

    /** The first entry at or after `from`, or -1: what the parser's indexOf finds. */
    int firstAtOrAfter (const std::vector<int>& offsets, int from)
    {
        const auto it = std::lower_bound (offsets.begin(), offsets.end(), from);
        return it == offsets.end() ? -1 : *it;
    }
}

bool hasInstructionBeforeText (const juce::String& text)
{
    const char* bytes = text.toRawUTF8();
    const int length = (int) text.getNumBytesAsUTF8();
    const auto instructionStarts = findAll (bytes, length, "<?");
    if (instructionStarts.empty())
        return false;

    const auto instructionEnds = findAll (bytes, length, "?>");
    const auto commentEnds = findAll (bytes, length, "-->");

    // Where the parser's white-space skipping stops when it starts at `offset` (just after
    // an instruction or a comment): the offset of that character, or -1 when it runs out of
    // text. Steps are remembered, so every offset is walked from only once.
    std::unordered_map<int, int> stopsAt;
    auto skipFrom = [&] (int offset)
    {
        std::vector<int> walked;
        int stop = -1;

        for (;;)
        {
            if (const auto known = stopsAt.find (offset); known != stopsAt.end())
            {
                stop = known->second;
                break;
            }
            walked.push_back (offset);

            // The same white-space test as the parser's (it reads the text as UTF-8).
            juce::CharPointer_UTF8 p (bytes + offset);
            p.incrementToEndOfWhitespace();
            const int at = (int) (p.getAddress() - bytes);
            if (at >= length || bytes[at] == 0)
                break;

            if (bytes[at] == '<' && at + 3 < length && bytes[at + 1] == '!' && bytes[at + 2] == '-' && bytes[at + 3] == '-')
            {
                const int end = firstAtOrAfter (commentEnds, at + 4);
                if (end < 0)
                    break;
                offset = end + 3;
                continue;
            }

            if (bytes[at] == '<' && at + 1 < length && bytes[at + 1] == '?')
            {
                const int end = firstAtOrAfter (instructionEnds, at + 2);
                if (end < 0)
                    break;
                offset = end + 2;
                continue;
            }

            stop = at;
            break;
        }

        for (auto w : walked)
            stopsAt[w] = stop;
        return stop;
    };

    for (auto start : instructionStarts)
    {
        const int end = firstAtOrAfter (instructionEnds, start + 2);
        if (end < 0)
            continue; // an unfinished instruction ends the parse

        const int stop = skipFrom (end + 2);
        if (stop >= 0 && bytes[stop] != '<')
            return true;
    }
    return false;
}

juce::String textFromBytes (const void* data, size_t size)
{
    if (data == nullptr || size == 0 || (size == 3 && juce::CharPointer_UTF8::isByteOrderMark (data)))
        return {};
    return juce::String::createStringFromData (data, (int) juce::jmin (size, (size_t) std::numeric_limits<int>::max()));
}

std::unique_ptr<juce::XmlElement> parseXmlText (const juce::String& text, juce::String* error)
{
    if (hasInstructionBeforeText (text))
    {
        if (error != nullptr)
            *error = "processing instruction followed by text";
        return nullptr;
    }

    juce::XmlDocument document (text);
    auto xml = document.getDocumentElement();
    if (error != nullptr)
        *error = xml == nullptr ? document.getLastParseError() : juce::String();
    return xml;
}

} // namespace calvet
