#include <gtest/gtest.h>
#include "core/InputLimits.h"
#include "core/XmlText.h"
#include <memory>
#include <vector>

using calvet::hasInstructionBeforeText;
using calvet::parseXmlText;
using calvet::textFromBytes;

TEST (XmlText, BytesDecodeAsFileTextWithoutReadingPastThem)
{
    // Exactly sized copies, so a read past the end shows under AddressSanitizer.
    struct Case { std::vector<unsigned char> bytes; juce::String text; };
    const Case cases[] = {
        { { 0xef, 0xbb, 0xbf }, {} },
        { { 0xef, 0xbb, 0xbf, 'a' }, "a" },
        { { 'a', 'b' }, "ab" },
        { { 0xe9 }, juce::String::charToString ((juce::juce_wchar) 0xe9) }, // not UTF-8: Windows-1252
        { {}, {} },
    };
    for (const auto& c : cases)
    {
        std::unique_ptr<unsigned char[]> exact (new unsigned char[c.bytes.size() + 0]);
        std::copy (c.bytes.begin(), c.bytes.end(), exact.get());
        EXPECT_EQ (textFromBytes (exact.get(), c.bytes.size()), c.text) << c.bytes.size();
    }
}

TEST (XmlText, InstructionsFollowedByTextAreRefusedBeforeTheyReachTheParser)
{
    // Each of these keeps JUCE's parser stepping over the instruction and back forever.
    const char* stalling[] = {
        "<a><?p?>x</a>",
        "<a>text<?p?>more</a>",
        "<a> <!-- c --> <?p?> <!-- d --> <?q?>\n x</a>",
        "<a><?p ?>?>x</a>",                                       // the instruction ends at its first "?>"
        "<a><?<?<?p?> x</a>",                                     // several starts sharing one end
        "<a>&<b><?p?>x</b>;</a>",                                 // an unknown entity's name is parsed as elements
        "<!DOCTYPE a [ <!ENTITY e \"<r><?p?>x</r>\"> ]><a>&e;</a>", // so is a declared entity's text
        "<.......>.......<?xml version=\"1.0\"?>.... ..",
    };
    for (auto* text : stalling)
    {
        EXPECT_TRUE (hasInstructionBeforeText (text)) << text;
        juce::String error;
        EXPECT_EQ (parseXmlText (text, &error), nullptr) << text;
        EXPECT_TRUE (error.isNotEmpty()) << text;
    }
}

TEST (XmlText, EveryOtherTextParsesExactlyAsJuceParsesIt)
{
    const char* texts[] = {
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<PluginState a=\"1\"><b c=\"x\"/></PluginState>",
        "<?xml version=\"1.0\"?><?style href=\"s\"?>\n<!-- made by hand --><a/>",
        "<a><?p?><b/> <?q?>\n<!-- c --><c/></a>",                 // instructions before tags are skipped
        "<a x=\"&lt;?p?&gt;y\">text &amp; more</a>",
        "<a><?unfinished</a>",
        "<a>text</a><?p?>",
        "",
        "<a b=\"1\"></a>",
    };
    for (auto* text : texts)
    {
        EXPECT_FALSE (hasInstructionBeforeText (text)) << text;
        auto ours = parseXmlText (text);
        auto juces = juce::parseXML (juce::String (text));
        ASSERT_EQ (ours == nullptr, juces == nullptr) << text;
        if (ours != nullptr)
        {
            EXPECT_TRUE (ours->isEquivalentTo (juces.get(), false)) << text;
        }
    }
}

TEST (XmlText, LongRunsOfInstructionsAreCheckedWithoutRescanning)
{
    // Many instruction starts sharing one end and many consecutive instructions: each
    // stretch of text is walked once, so these finish at once however long they are.
    juce::String shared ("<a>");
    shared << juce::String::repeatedString ("<?", 200000) << "?>" << juce::String::repeatedString (" ", 200000) << "<b/></a>";
    EXPECT_FALSE (hasInstructionBeforeText (shared));
    EXPECT_NE (parseXmlText (shared), nullptr);

    juce::String chain ("<a>");
    chain << juce::String::repeatedString ("<?p?> <!-- -->", 100000) << "x</a>";
    EXPECT_TRUE (hasInstructionBeforeText (chain));
}

TEST (XmlText, DocumentsThatWouldCrashTheParserAreRefusedBeforeIt)
{
    const auto limit = calvet::inputlimits::maxXmlNestingDepth;
    auto nested = [] (const char* open, const char* close, int depth)
    {
        return juce::String::repeatedString (open, depth) + juce::String::repeatedString (close, depth);
    };

    struct Case { juce::String text; const char* reasonPart; };
    const Case cases[] = {
        // Nesting deep enough to overflow any stack, unclosed and closed, in a state root.
        { juce::String::repeatedString ("<a>", 100000), "nested" },
        { "<PluginState x=\"1\">" + nested ("<e>", "</e>", 100000) + "</PluginState>", "nested" },
        { nested ("<a>", "</a>", limit + 1), "nested" },
        { "<r>" + nested ("<b k='&amp;'><!-- c --><![CDATA[<x>]]>", "</b>", limit) + "</r>", "nested" },
        // An unknown entity's name is parsed as elements inside its element.
        { "<r>" + nested ("<a>", "", limit - 2) + "&" + juce::String::repeatedString ("<b>", 10) + ";</r>", "nested" },
        // Declared entities expand recursively (this one overflows the stack by itself).
        { "<!DOCTYPE r [<!ENTITY a \"&aa;\">]><r>&a;</r>", "entity" },
        { "<!doctype r [ <!entity e 'x'> ]><r/>", nullptr },
        // A hexadecimal reference running into the end of the text: the parser reads past it.
        { "<a>&#x", "reference" },
        { "<a>&#x4", "reference" },
        { "<a b=\"&#x", "reference" },
        { "<r>&<b>&#x;</r>", "reference" },
    };

    for (const auto& c : cases)
    {
        juce::String error;
        EXPECT_EQ (parseXmlText (c.text, &error), nullptr) << c.text.substring (0, 80);
        EXPECT_TRUE (error.isNotEmpty());
        if (c.reasonPart != nullptr)
        {
            EXPECT_TRUE (error.contains (c.reasonPart)) << error;
        }
    }
}

TEST (XmlText, NestingUpToTheLimitStillParsesAsJuceParsesIt)
{
    const auto limit = calvet::inputlimits::maxXmlNestingDepth;
    const juce::String texts[] = {
        juce::String::repeatedString ("<a>", limit) + juce::String::repeatedString ("</a>", limit),
        juce::String::repeatedString ("<a x=\"</a></a>\">", limit) + juce::String::repeatedString ("</a>", limit),
        "<r>" + juce::String::repeatedString ("<a>", limit - 1) + "&<b/>;" + juce::String::repeatedString ("</a>", limit - 1) + "</r>",
        "<!DOCTYPE r SYSTEM \"r.dtd\"><r>&#x3c;&#60;&lt;<b/></r>",
        "<a>&#65;&#x41;&#x;B</a>",
        juce::String::repeatedString ("<a/>", 100000),
    };
    for (const auto& text : texts)
    {
        auto ours = parseXmlText (text);
        auto juces = juce::parseXML (text);
        ASSERT_NE (ours, nullptr) << text.substring (0, 80);
        ASSERT_NE (juces, nullptr);
        EXPECT_TRUE (ours->isEquivalentTo (juces.get(), false)) << text.substring (0, 80);
    }
}

TEST (XmlText, FilesAreReadOnlyWhenRegularAndWithinTheirLimit)
{
    const auto folder = juce::File::createTempFile ("xmltext");
    folder.createDirectory();
    const auto plain = folder.getChildFile ("plain.xml");
    ASSERT_TRUE (plain.replaceWithText ("<Settings SkinName=\"Mine\"/>"));
    const auto deep = folder.getChildFile ("deep.xml");
    ASSERT_TRUE (deep.replaceWithText (juce::String::repeatedString ("<a>", 50000)));

    juce::String error;
    auto xml = calvet::parseXmlFile (plain, 1000, &error);
    ASSERT_NE (xml, nullptr) << error;
    EXPECT_EQ (xml->getStringAttribute ("SkinName"), "Mine");

    EXPECT_EQ (calvet::parseXmlFile (plain, 10, &error), nullptr);
    EXPECT_TRUE (error.contains ("larger than 10 bytes")) << error;
    EXPECT_EQ (calvet::parseXmlFile (deep, 1 << 20, &error), nullptr);
    EXPECT_TRUE (error.contains ("nested")) << error;
    EXPECT_EQ (calvet::parseXmlFile (folder.getChildFile ("missing.xml"), 1000, &error), nullptr);
    EXPECT_TRUE (error.isNotEmpty());
    EXPECT_EQ (calvet::parseXmlFile (folder, 1000, &error), nullptr);
    EXPECT_TRUE (error.contains ("not a regular file")) << error;
    folder.deleteRecursively();
}
