/*
 * Tests an array of floats that is saved as comma-separated text, either in whole hundredths or at
 * full precision, and a list of such arrays saved as XML. The cases go from values to text with
 * toString and back with setFromString, and check that a later save equals the first. Others cover
 * damaged input, listener calls, saves on one thread during rewrites on another, and copying
 * frames from a wavetable.
 */
#include "core/MultiFloatArrayParameter.h"
#include <gtest/gtest.h>
#include <atomic>
#include <thread>

using namespace calvet;

namespace
{
// The tests read the count right after a write and run no message loop, so a notification has to
// arrive before the writing call returns.
struct CountingListener : FloatArrayParameter::Listener
{
    int calls = 0;
    void floatArrayChanged (FloatArrayParameter*) override { ++calls; }
};
} // namespace

TEST (FloatArrayParameter, TextFormsInHundredthsAndFullPrecision)
{
    FloatArrayParameter half ("a", 16, 0.5f, false);
    EXPECT_EQ (half.toString(), "50,50,50,50,50,50,50,50,50,50,50,50,50,50,50,50");

    struct Case { float value; bool full; const char* text; };
    // Hundredths drop the fraction toward zero: -0.019 is -1.9 hundredths and prints -1, not -2.
    // Yet 0.71f, which is stored slightly below 0.71, has to print 71. Full precision keeps six
    // significant digits, so 0.1234567 prints 0.123457.
    const Case cases[] = {
        { 0.71f, false, "71" }, { 0.5f, false, "50" }, { -0.019f, false, "-1" },
        { 0.1f, true, "0.1" }, { 0.1234567f, true, "0.123457" }, { 0.0000001f, true, "1e-07" }, { 0.3333333f, true, "0.333333" },
        // "-0" would read back as +0 and save differently the second time.
        { -0.0f, true, "0" },
    };
    for (auto& c : cases)
    {
        FloatArrayParameter a ("a", 1, c.value, c.full);
        EXPECT_EQ (a.toString(), juce::String (c.text)) << c.value;
    }

    FloatArrayParameter back ("a", 16, 0.0f, false);
    back.setFromString (half.toString());
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (back.values[i], 0.5f);

    FloatArrayParameter third ("a", 1, 0.0f, true);
    third.setFromString ("0.333333");
    EXPECT_FLOAT_EQ (third.values[0], 0.333333f);

    EXPECT_EQ (reinterpret_cast<juce::pointer_sized_uint> (half.values) % 16, 0u);
}

TEST (FloatArrayParameter, HundredthsSurviveRepeatedSaveAndLoad)
{
    // Every value the text form can hold reads back and writes out unchanged, so a state
    // saved after a load is the state that was loaded.
    FloatArrayParameter a ("a", 201, 0.0f, false);
    // k from -100 to 100 fills indices 0 to 200. k = 1 gives 5.47 hundredths, which prints as 5,
    // so the first save loses the fraction and serves as the text that later saves are compared
    // with.
    for (int k = -100; k <= 100; ++k)
        a.values[k + 100] = (float) k * 0.0547f;
    const auto first = a.toString();
    for (int cycle = 0; cycle < 3; ++cycle)
    {
        FloatArrayParameter b ("b", 201, 0.0f, false);
        b.setFromString (first);
        EXPECT_EQ (b.toString(), first) << cycle;
        a.setFromString (b.toString());
    }

    // Large hundredths too, where the product's rounding error is larger than the bias;
    // beyond +-2^23 a text is limited there.
    const std::pair<const char*, const char*> large[] = {
        { "233334", "233334" }, { "-233334", "-233334" }, { "8388607", "8388607" },
        { "99999999", "8388608" }, { "-2147483648", "-8388608" },
    };
    for (const auto& [text, expected] : large)
    {
        FloatArrayParameter loaded ("c", 1, 0.0f, false);
        loaded.setFromString (text);
        EXPECT_EQ (loaded.toString(), juce::String (expected)) << text;
        FloatArrayParameter again ("d", 1, 0.0f, false);
        again.setFromString (loaded.toString());
        EXPECT_EQ (again.toString(), juce::String (expected)) << text;
    }
}

TEST (FloatArrayParameter, ReadingTextChangesOnlyWhatTheTextHolds)
{
    struct Case { const char* text; int notifications; std::vector<float> expectedStart; };
    const Case cases[] = {
        { "71,71", 1, { 0.71f, 0.71f, 0.3f } },      // the rest unchanged
        { "", 0, { 0.3f, 0.3f, 0.3f } },             // nothing at all
        { ",,", 1, { 0.0f, 0.0f, 0.0f, 0.3f } },     // three empty pieces read as 0
        { "12abc,x,-5", 1, { 0.12f, 0.0f, -0.05f } },
    };
    for (auto& c : cases)
    {
        FloatArrayParameter a ("a", 16, 0.3f, false);
        CountingListener l;
        a.addListener (&l);
        // One call notifies once however many values it changes, and not at all for an empty text.
        a.setFromString (c.text);
        EXPECT_EQ (l.calls, c.notifications) << c.text;
        for (size_t i = 0; i < c.expectedStart.size(); ++i)
            EXPECT_FLOAT_EQ (a.values[i], c.expectedStart[i]) << c.text << " at " << i;
        EXPECT_FLOAT_EQ (a.values[15], 0.3f) << c.text;
    }
}

TEST (FloatArrayParameter, OverlongTextNeverWritesPastTheArray)
{
    // Four spare floats follow the values: a text with more pieces must not reach them.
    FloatArrayParameter a ("a", 4, 0.0f, false);
    // 7.0 marks the spare slots. No piece of the text below can produce it, since even "7" reads
    // as 0.07.
    for (int i = 0; i < 4; ++i)
        a.values[4 + i] = 7.0f;

    a.setFromString ("1,2,3,4,5,6,7,8,9,10,11,12");
    EXPECT_FLOAT_EQ (a.values[0], 0.01f);
    EXPECT_FLOAT_EQ (a.values[3], 0.04f);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (a.values[4 + i], 7.0f);

    a.setValueAt (4, 1.0f);
    a.setValueAt (-1, 1.0f);
    EXPECT_EQ (a.values[4], 7.0f);
}

// An editor rewrites a whole drawn shape (a resampled wave) on the message thread while a
// host saves the state on another: the save must see the old array or the new, never a mix.
TEST (FloatArrayParameter, WholeArrayRewritesAndSavesNeverInterleave)
{
    FloatArrayParameter array ("l1Edit", 2048, 0.0f, true);
    CountingListener listener;
    array.addListener (&listener);

    std::atomic<bool> done { false };
    std::atomic<int> mixed { 0 }, saves { 0 };
    std::thread saver ([&]
    {
        while (! done)
        {
            // A consistent save holds one value 2048 times, so removing duplicates leaves a single
            // token, and two tokens mean that it caught a half-written array. The array starts as
            // all zeros, so a save made before the first rewrite passes too.
            juce::StringArray values;
            values.addTokens (array.toString(), ",", {});
            values.removeDuplicates (false);
            mixed += values.size() != 1 ? 1 : 0;
            ++saves;
        }
    });
    // Goes on past 400 passes until the saver has made 50 saves, so that saves do happen while the
    // array is being rewritten. The value alternates so that each rewrite changes every element.
    for (int pass = 0; pass < 400 || saves < 50; ++pass)
        array.writeAll ([pass] (float* v, int n)
        {
            for (int i = 0; i < n; ++i)
                v[i] = (pass % 2 == 0) ? 0.25f : 0.75f;
        });
    done = true;
    saver.join();
    EXPECT_EQ (mixed.load(), 0);
    EXPECT_GE (listener.calls, 400);
}

TEST (MultiFloatArrayParameter, XmlRoundTripAndDamagedElements)
{
    MultiFloatArrayParameter frames ("o1Ew");
    frames.addFrame()->setValueAt (5, 0.25f);
    frames.addFrame()->setValueAt (2047, -0.5f);

    auto xml = frames.createXml();
    EXPECT_EQ (xml->getTagName(), "o1Ew");
    EXPECT_EQ (xml->getStringAttribute ("size"), "2");
    EXPECT_EQ (xml->getAttributeName (1), "o1Ew0");

    MultiFloatArrayParameter copy ("o1Ew");
    copy.loadFromXml (xml.get());
    ASSERT_EQ (copy.getNumFrames(), 2);
    EXPECT_FLOAT_EQ (copy.getFrame (0)->values[5], 0.25f);
    EXPECT_FLOAT_EQ (copy.getFrame (1)->values[2047], -0.5f);

    // Frame 1 has no attribute and must come out as zeros without frame 2 moving down. "2" reads
    // as 2.0, so frames use full precision, not hundredths.
    juce::XmlElement gap ("o1Ew");
    gap.setAttribute ("size", 3);
    gap.setAttribute ("o1Ew0", "1,1");
    gap.setAttribute ("o1Ew2", "2");
    copy.loadFromXml (&gap);
    ASSERT_EQ (copy.getNumFrames(), 3);
    EXPECT_FLOAT_EQ (copy.getFrame (1)->values[0], 0.0f);
    EXPECT_FLOAT_EQ (copy.getFrame (2)->values[0], 2.0f);

    // An element with another tag is ignored and the 3 frames stay, while the right tag without a
    // size, below, empties the list.
    juce::XmlElement other ("o2Ew");
    other.setAttribute ("size", 1);
    copy.loadFromXml (&other);
    EXPECT_EQ (copy.getNumFrames(), 3);

    juce::XmlElement noSize ("o1Ew");
    copy.loadFromXml (&noSize);
    EXPECT_EQ (copy.getNumFrames(), 0);

    // A damaged size would otherwise allocate gigabytes.
    juce::XmlElement huge ("o1Ew");
    huge.setAttribute ("size", 2000000000);
    copy.loadFromXml (&huge);
    EXPECT_EQ (copy.getNumFrames(), MultiFloatArrayParameter::maxFrames);
}

#include "engine/wavetable/MultiBandlimitedWavetable.h"

namespace FloatArrayParameterTests
{

TEST (MultiFloatArrayParameter, TakesTheFramesOfAWavetable)
{
    MultiBandlimitedWavetable wave ("o1Tab");
    std::vector<float> sine (4096);
    for (int i = 0; i < 4096; ++i)
        sine[(size_t) i] = (float) std::sin (juce::MathConstants<double>::twoPi * i / 4096.0);
    ASSERT_NE (wave.getFrame (0), nullptr);
    wave.getFrame (0)->setData (sine.data(), 4096);

    MultiFloatArrayParameter frames ("o1Ew");
    // These two frames must be replaced, not added to, so that the count ends equal to the
    // wavetable's.
    frames.addFrame();
    frames.addFrame();
    frames.setFromWavetable (wave);
    ASSERT_EQ (frames.getNumFrames(), wave.getNumFrames());
    ASSERT_GE (frames.getNumFrames(), 1);
    // One sine cycle of 4096 samples lands in a frame of 2048 values, so its peak lies a quarter
    // in, at 512, and its trough at three quarters, 1536.
    EXPECT_NEAR (frames.getFrame (0)->values[512], 1.0f, 1.0e-3f);
    EXPECT_NEAR (frames.getFrame (0)->values[1536], -1.0f, 1.0e-3f);
    EXPECT_EQ (frames.getFrame (0)->id, "o1Ew0");
}

} // namespace FloatArrayParameterTests
