#include <gtest/gtest.h>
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
