#include "core/XmlText.h"
#include "core/FileInput.h"
#include "core/InputLimits.h"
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

namespace
{
/** Follows the text as JUCE's XML parser (`juce::XmlDocument`, JUCE 7) walks it, step for
    step, without building anything, and stops as soon as the parser would go wrong: nest
    elements deeper than the limit, read past the end of its text, or expand entities that a
    document type declares. The parser recurses once an element level (twice with the
    entity names it parses as elements) and expands declared entities recursively without
    bound; a document naming an entity by itself overflows the stack in a few dozen bytes.
    The scan recurses as the parser does, but never past the limit. */
class ParserWalk
{
public:
    enum class Verdict { fine, tooDeep, pastEnd, declaresEntities, stalls };

    ParserWalk (juce::String::CharPointerType text, int depthLimit) : input (text), limit (depthLimit) {}

    Verdict run()
    {
        // XmlDocument::parseDocumentElement with the whole document asked for.
        if (input.isEmpty())
            return verdict;

        // parseHeader
        skipNextWhiteSpace();
        if (juce::CharacterFunctions::compareUpTo (input, juce::CharPointer_ASCII ("<?xml"), 5) == 0)
        {
            auto headerEnd = juce::CharacterFunctions::find (input, juce::CharPointer_ASCII ("?>"));
            if (headerEnd.isEmpty())
                return verdict;
            input = headerEnd + 2;
            skipNextWhiteSpace();
        }

        // parseDTD: only its entity declarations matter, which the parser would expand.
        if (juce::CharacterFunctions::compareUpTo (input, juce::CharPointer_ASCII ("<!DOCTYPE"), 9) == 0)
        {
            input += 9;
            const auto dtdStart = input;
            for (int n = 1; n > 0;)
            {
                const auto c = readNextChar();
                if (outOfData)
                    return verdict;
                if (c == '<')
                    ++n;
                else if (c == '>')
                    --n;
            }
            if (juce::String (dtdStart, input).containsIgnoreCase ("<!entity"))
                return Verdict::declaresEntities;
        }

        readNextElement (0);
        return verdict;
    }

private:
    juce::String::CharPointerType input;
    const int limit;
    bool outOfData = false;
    Verdict verdict = Verdict::fine;

    bool stopped() const noexcept { return verdict != Verdict::fine; }

    static bool isIdentifierChar (juce::juce_wchar c) noexcept
    {
        static const juce::uint32 legalChars[] = { 0, 0x7ff6000, 0x87fffffe, 0x7fffffe, 0 };
        return ((int) c < (int) juce::numElementsInArray (legalChars) * 32)
                   ? ((legalChars[c >> 5] & (juce::uint32) (1 << (c & 31))) != 0)
                   : (juce::CharacterFunctions::isLetterOrDigit (c) || c == '_' || c == '-' || c == ':' || c == '.');
    }

    static juce::String::CharPointerType findEndOfToken (juce::String::CharPointerType p) noexcept
    {
        while (isIdentifierChar (*p))
            ++p;
        return p;
    }

    juce::juce_wchar readNextChar() noexcept
    {
        auto c = input.getAndAdvance();
        if (c == 0)
        {
            outOfData = true;
            --input;
        }
        return c;
    }

    /** Steps over a comment or an instruction whose opening (openLength characters) the
        input is at, to just after its close; false, out of data, when it is never closed. */
    bool skipPast (int openLength, const char* close)
    {
        input += openLength;
        const auto closeAt = input.indexOf (juce::CharPointer_ASCII (close));
        if (closeAt < 0)
        {
            outOfData = true;
            return false;
        }
        input += closeAt + (int) std::strlen (close);
        return true;
    }

    void skipNextWhiteSpace()
    {
        for (;;)
        {
            input.incrementToEndOfWhitespace();
            if (input.isEmpty())
            {
                outOfData = true;
                break;
            }
            if (*input == '<')
            {
                if (input[1] == '!' && input[2] == '-' && input[3] == '-')
                {
                    if (! skipPast (4, "-->"))
                        break;
                    continue;
                }
                if (input[1] == '?')
                {
                    if (! skipPast (2, "?>"))
                        break;
                    continue;
                }
            }
            break;
        }
    }

    /** XmlDocument::readEntity: where the input goes, and the text the entity stands for
        (only its first two characters matter: whether it is parsed as elements). Without
        declared entities, an unknown entity stands for its own name. */
    juce::String readEntity()
    {
        ++input; // the ampersand
        for (auto* named : { "amp;", "quot;", "apos;", "lt;", "gt;" })
        {
            const auto length = (int) std::strlen (named);
            if (input.compareIgnoreCaseUpTo (juce::CharPointer_ASCII (named), length) == 0)
            {
                input += length;
                return "&"; // one character: never parsed as elements
            }
        }

        if (*input == '#')
        {
            ++input;
            if (*input == 'x' || *input == 'X')
            {
                ++input;
                int numChars = 0;
                while (input[0] != ';')
                {
                    if (input[0] == 0)
                    {
                        // The parser steps over the terminator and reads on past its text.
                        verdict = Verdict::pastEnd;
                        return {};
                    }
                    if (juce::CharacterFunctions::getHexDigitValue (input[0]) < 0 || ++numChars > 8)
                        break;
                    ++input;
                }
                ++input;
            }
            else if (input[0] >= '0' && input[0] <= '9')
            {
                int numChars = 0;
                for (;;)
                {
                    const auto firstChar = input[0];
                    if (firstChar == 0)
                        return {};
                    if (firstChar == ';' || ++numChars > 12)
                        break;
                    ++input;
                }
                ++input;
            }
            return "&";
        }

        const auto closingSemiColon = input.indexOf ((juce::juce_wchar) ';');
        if (closingSemiColon < 0)
        {
            outOfData = true;
            return "&";
        }
        const juce::String name (input, (size_t) closingSemiColon);
        input += closingSemiColon + 1;
        return name;
    }

    void readQuotedString()
    {
        const auto quote = readNextChar();
        while (! outOfData && ! stopped())
        {
            const auto c = readNextChar();
            if (c == quote)
                break;
            --input;

            if (c == '&')
            {
                readEntity();
            }
            else
            {
                for (;;)
                {
                    const auto character = *input;
                    if (character == quote)
                    {
                        ++input;
                        return;
                    }
                    if (character == '&')
                        break;
                    if (character == 0)
                    {
                        outOfData = true;
                        break;
                    }
                    ++input;
                }
            }
        }
    }

    /** XmlDocument::readNextElement (with its children): true when the parser makes an element. */
    bool readNextElement (int depth)
    {
        skipNextWhiteSpace();
        if (outOfData || *input != '<')
            return false;

        ++input;
        auto endOfToken = findEndOfToken (input);
        if (endOfToken == input)
        {
            skipNextWhiteSpace();
            endOfToken = findEndOfToken (input);
            if (endOfToken == input)
                return false;
        }
        input = endOfToken;

        for (;;)
        {
            skipNextWhiteSpace();
            const auto c = *input;

            if (c == '/' && input[1] == '>')
            {
                input += 2;
                break;
            }

            if (c == '>')
            {
                ++input;
                readChildElements (depth + 1);
                break;
            }

            if (isIdentifierChar (c))
            {
                input = findEndOfToken (input);
                skipNextWhiteSpace();
                if (readNextChar() == '=')
                {
                    skipNextWhiteSpace();
                    const auto nextChar = *input;
                    if (nextChar == '"' || nextChar == '\'')
                    {
                        readQuotedString();
                        if (stopped())
                            return true;
                        continue;
                    }
                }
            }
            break;
        }
        return true;
    }

    /** XmlDocument::readChildElements of an element at `depth` levels. */
    void readChildElements (int depth)
    {
        if (depth > limit)
        {
            verdict = Verdict::tooDeep;
            return;
        }

        for (;;)
        {
            if (stopped())
                return;

            const auto preWhitespaceInput = input;
            skipNextWhiteSpace();
            if (outOfData)
                return;

            if (*input == '<')
            {
                const auto c1 = input[1];
                if (c1 == '/')
                {
                    const auto closeTag = input.indexOf ((juce::juce_wchar) '>');
                    if (closeTag >= 0)
                        input += closeTag + 1;
                    return;
                }

                if (c1 == '!' && juce::CharacterFunctions::compareUpTo (input + 2, juce::CharPointer_ASCII ("[CDATA["), 7) == 0)
                {
                    input += 9;
                    for (;;)
                    {
                        const auto c0 = *input;
                        if (c0 == 0)
                        {
                            outOfData = true;
                            break;
                        }
                        if (c0 == ']' && input[1] == ']' && input[2] == '>')
                        {
                            input += 3;
                            break;
                        }
                        ++input;
                    }
                }
                else if (! readNextElement (depth))
                {
                    return;
                }
                continue;
            }

            // A character block.
            input = preWhitespaceInput;
            const auto blockStart = input;
            for (;;)
            {
                const auto c = *input;
                if (c == '<')
                {
                    if (input[1] == '!' && input[2] == '-' && input[3] == '-')
                    {
                        if (! skipPast (4, "-->"))
                            return;
                        continue;
                    }
                    break;
                }

                if (c == 0)
                {
                    outOfData = true;
                    return;
                }

                if (c == '&')
                {
                    const auto entity = readEntity();
                    if (stopped())
                        return;

                    // An entity whose text starts a tag is parsed as elements of this one.
                    if (entity.startsWithChar ('<') && entity[1] != 0)
                    {
                        const auto oldInput = input;
                        const auto oldOutOfData = outOfData;
                        input = entity.getCharPointer();
                        outOfData = false;
                        while (! stopped() && readNextElement (depth)) {}
                        input = oldInput;
                        outOfData = oldOutOfData;
                        if (stopped())
                            return;
                    }
                }
                else
                {
                    for (;; ++input)
                    {
                        auto nextChar = *input;
                        if (nextChar == '\r')
                        {
                            nextChar = '\n';
                            if (input[1] == '\n')
                                continue;
                        }
                        if (nextChar == '<' || nextChar == '&')
                            break;
                        if (nextChar == 0)
                        {
                            outOfData = true;
                            return;
                        }
                    }
                }
            }

            // The parser loops for ever where a block ends where it began (an instruction
            // followed by text): stop here too.
            if (input == blockStart)
            {
                verdict = Verdict::stalls;
                return;
            }
        }
    }
};
} // namespace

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

    switch (ParserWalk (text.getCharPointer(), inputlimits::maxXmlNestingDepth).run())
    {
        case ParserWalk::Verdict::fine:
            break;
        case ParserWalk::Verdict::tooDeep:
            if (error != nullptr)
                *error = "elements nested more than " + juce::String (inputlimits::maxXmlNestingDepth) + " levels deep";
            return nullptr;
        case ParserWalk::Verdict::pastEnd:
            if (error != nullptr)
                *error = "unterminated character reference at the end of the text";
            return nullptr;
        case ParserWalk::Verdict::declaresEntities:
            if (error != nullptr)
                *error = "entity declarations are not read";
            return nullptr;
        case ParserWalk::Verdict::stalls:
            if (error != nullptr)
                *error = "processing instruction followed by text";
            return nullptr;
    }

    juce::XmlDocument document (text);
    auto xml = document.getDocumentElement();
    // JUCE's parser can return no element without saying why (a text that holds only a
    // declaration): the caller still gets a reason.
    if (error != nullptr)
        *error = xml != nullptr ? juce::String()
               : document.getLastParseError().isNotEmpty() ? document.getLastParseError()
                                                           : juce::String ("no XML element");
    return xml;
}

std::unique_ptr<juce::XmlElement> parseXmlFile (const juce::File& file, std::size_t maxBytes, juce::String* error)
{
    juce::String text;
    if (! readTextFile (file, maxBytes, text, error))
        return nullptr;
    return parseXmlText (text, error);
}

} // namespace calvet
