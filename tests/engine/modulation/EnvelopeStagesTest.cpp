/*
 * Checks calvet::EnvelopeStages through its public calls: the built-in shapes, point editing,
 * listener order, XML saving and loading, and the lookup table. Small helpers copy points out, log
 * notifications into a shared vector and build XML elements from raw strings. Tests build their
 * own envelopes, change them and compare what the getters or the log report. Loop indices are
 * plain fields that insertPoint and removePoint shift, so tests set them after the points are in
 * place. Table values are read after updateLookupTable, which follows the point edits.
 */
#include <gtest/gtest.h>
#include "engine/modulation/EnvelopeStages.h"

namespace EnvelopeStagesTests
{

using calvet::EnvelopeStages;

namespace
{
// Curve type is left out, so tests that care about it ask getCurveType separately.
struct Point { float time, amp, curve; };

std::vector<Point> pointsOf (const EnvelopeStages& e)
{
    std::vector<Point> result;
    for (int i = 0; i < e.getNumPoints(); ++i)
        result.push_back ({ e.getTime (i), e.getAmp (i), e.getCurve (i) });
    return result;
}

// The log is held by reference, so several listeners can write their numbers into one vector and
// reveal the order of calls. The vector must outlive them.
struct RecordingListener : EnvelopeStages::Listener
{
    RecordingListener (std::vector<int>& log, int tag) : calls (log), number (tag) {}
    void envelopeChanged (const juce::String& id) override { calls.push_back (number); lastId = id; }
    std::vector<int>& calls;
    int number;
    juce::String lastId;
};

// A null argument leaves its attribute out altogether, which lets a case tell a missing list from
// a damaged one.
std::unique_ptr<juce::XmlElement> envelopeElement (const char* times, const char* amps,
                                                   const char* types, const char* curves)
{
    auto xml = std::make_unique<juce::XmlElement> ("mEn1");
    if (times != nullptr)  xml->setAttribute ("times", times);
    if (amps != nullptr)   xml->setAttribute ("amps", amps);
    if (types != nullptr)  xml->setAttribute ("curveTypes", types);
    if (curves != nullptr) xml->setAttribute ("curves", curves);
    return xml;
}
}

TEST (EnvelopeStages, BuiltInShapes)
{
    EnvelopeStages main ("maEn", EnvelopeStages::mainEnvelopeShape, false);
    const auto mainPoints = pointsOf (main);
    ASSERT_EQ (mainPoints.size(), 5u);
    // Times here are stage lengths, not positions: they drop from 0.01 back to 0, which positions
    // along one axis could not do.
    const Point expected[] = { { 0, 0, 0.6f }, { 0.01f, 1, 0.5f }, { 0, 1, 0.2f }, { 0.2f, 1, 0.1f }, { 0.08f, 0, 0.5f } };
    for (size_t i = 0; i < 5; ++i)
    {
        EXPECT_FLOAT_EQ (mainPoints[i].time, expected[i].time) << i;
        EXPECT_FLOAT_EQ (mainPoints[i].amp, expected[i].amp) << i;
        EXPECT_FLOAT_EQ (mainPoints[i].curve, expected[i].curve) << i;
        EXPECT_EQ (main.getCurveType ((int) i), 0);
    }
    EXPECT_TRUE (main.sustainOn);
    EXPECT_EQ (main.loopStart, 3);
    // -1 stands for no loop end, leaving just a loop start at the fourth point.
    EXPECT_EQ (main.loopEnd, -1);

    EnvelopeStages modEnv ("mEn1", EnvelopeStages::modulationEnvelopeShape, false);
    ASSERT_EQ (modEnv.getNumPoints(), 2);
    EXPECT_EQ (modEnv.getAmp (0), 1.0f);
    EXPECT_EQ (modEnv.getAmp (1), 0.0f);
    EXPECT_EQ (modEnv.getTime (1), 1.0f);
    EXPECT_EQ (modEnv.loopStart, 0);
    EXPECT_EQ (modEnv.loopEnd, 1);

    EnvelopeStages curve ("ex1Sh", EnvelopeStages::expressionShape, true);
    EXPECT_EQ (curve.getLookupTableSize(), 256);
    // Entry k holds k / 256, so the last one is 255/256 and not 1. Dividing by a power of two is
    // exact in a float, which permits the exact comparison.
    for (int k = 0; k < 256; ++k)
        ASSERT_EQ (curve.getLookupValue (k), (float) k / 256.0f) << k;
}

TEST (EnvelopeStages, InsertAndRemoveShiftTheLoopIndices)
{
    struct Case { bool insert; int index, loopStart, loopEnd, expectedStart, expectedEnd; };
    // Inserting at the loop start counts as before the loop: index 0 with loop 0..1 gives 1..2.
    // Index 1 lies past the start but not past the end, so 0..1 becomes 0..2. Removing point 2
    // from 0..3 pulls just the end back, to 0..2.
    const Case cases[] = {
        { true,   0,  0,  1,  1, 2 },   // before the loop: both move
        { true,   2,  0,  1,  0, 1 },   // after the loop end: unchanged
        { true,   1,  0,  1,  0, 2 },   // inside the loop: only the end moves
        { true,   0,  3, -1,  4, 1 },   // no loop end yet: it becomes at least 1
        { false,  0,  0,  1,  0, 1 },   // removing point 0 keeps a loop of 0..1
        { false,  0,  2,  3,  1, 2 },
        { false,  2,  0,  3,  0, 2 },
        { false,  4,  0,  1,  0, 1 },
        { true,  -1,  2,  3,  2, 3 },   // -1 means no point
        { false, -1,  2,  3,  2, 3 },
    };

    for (const auto& c : cases)
    {
        EnvelopeStages e ("mEn2", EnvelopeStages::modulationEnvelopeShape, false);
        // Two built-in points plus these three make five, so index 4 and a loop end of 3 are valid
        // in the cases above.
        e.addPoint (0.5f, 0.5f);
        e.addPoint (0.25f, 0.25f);
        e.addPoint (0.1f, 0.0f);
        e.loopStart = c.loopStart;
        e.loopEnd = c.loopEnd;
        std::vector<int> log;
        RecordingListener listener (log, 1);
        // Registered after the setup, so the log counts just the one edit under test.
        e.addListener (&listener);

        const int before = e.getNumPoints();
        if (c.insert)
            e.insertPoint (c.index, 0.3f, 0.7f);
        else
            e.removePoint (c.index);

        // Index -1 leaves the count alone, yet the log check below still expects one notification
        // for it.
        const int expectedCount = c.index == -1 ? before : before + (c.insert ? 1 : -1);
        EXPECT_EQ (e.getNumPoints(), expectedCount) << c.insert << " " << c.index;
        EXPECT_EQ (e.loopStart, c.expectedStart) << c.insert << " " << c.index;
        EXPECT_EQ (e.loopEnd, c.expectedEnd) << c.insert << " " << c.index;
        EXPECT_EQ (log.size(), 1u) << "every insert and remove notifies";
    }

    EnvelopeStages e ("mEn3", EnvelopeStages::modulationEnvelopeShape, false);
    // The new point takes index 1 and pushes the old end point, amp 0, to index 2. Its curve
    // starts at 0.5 because insertPoint is given none.
    e.insertPoint (1, 0.4f, 0.6f);
    EXPECT_EQ (e.getTime (1), 0.4f);
    EXPECT_EQ (e.getAmp (1), 0.6f);
    EXPECT_EQ (e.getCurve (1), 0.5f);
    EXPECT_EQ (e.getAmp (2), 0.0f);
    e.removePoint (0);
    EXPECT_EQ (e.getAmp (0), 0.6f);
}

TEST (EnvelopeStages, ListenersAreCalledLastRegisteredFirstWithoutDuplicates)
{
    EnvelopeStages e ("ex3Sh", EnvelopeStages::expressionShape, true);
    std::vector<int> log;
    RecordingListener first (log, 1), second (log, 2);
    e.addListener (&first);
    e.addListener (nullptr);
    e.addListener (&second);
    // Adding the same listener again must neither add a second call nor move it: a second entry
    // would log 1, 2, 1 and a move would log 1, 2.
    e.addListener (&first);
    e.sendChangeMessage();
    EXPECT_EQ (log, (std::vector<int> { 2, 1 }));
    EXPECT_EQ (first.lastId, "ex3Sh");

    // A closed editor panel is no longer called.
    log.clear();
    {
        RecordingListener panel (log, 3);
        e.addListener (&panel);
        // Removal has to come before the panel goes out of scope, since the envelope is given a
        // pointer and the next message would otherwise reach a destroyed object.
        e.removeListener (&panel);
    }
    e.removeListener (&second);
    e.sendChangeMessage();
    EXPECT_EQ (log, (std::vector<int> { 1 }));
}

TEST (EnvelopeStages, XmlRoundTrip)
{
    EnvelopeStages saved ("mEn1", EnvelopeStages::modulationEnvelopeShape, false);
    saved.insertPoint (1, 0.125f, 0.75f);
    saved.setCurve (1, 0.8f);
    saved.setCurveType (1, 2);
    // Set after insertPoint, which would shift them: a loop of 1..2 would become 2..3 when a point
    // goes in at index 1.
    saved.loopStart = 1;
    saved.loopEnd = 2;
    saved.setMode (EnvelopeStages::loopRelease);
    saved.polarity = EnvelopeStages::bipolar;
    saved.grid = 3;
    saved.trigger = 0;
    saved.presetName = "Wobble";
    saved.source = 5;

    auto xml = saved.createXml();
    EXPECT_EQ (xml->getTagName(), "mEn1");
    EXPECT_EQ (xml->getStringAttribute ("times"), "0,0.125,1");
    EXPECT_EQ (xml->getStringAttribute ("curveTypes"), "0,2,0");

    EnvelopeStages loaded ("mEn1", EnvelopeStages::modulationEnvelopeShape, false);
    std::vector<int> log;
    RecordingListener listener (log, 1);
    loaded.addListener (&listener);
    loaded.loadFromXml (*xml);

    ASSERT_EQ (loaded.getNumPoints(), 3);
    for (int i = 0; i < 3; ++i)
    {
        // Compared exactly, so the text in the XML must carry enough digits to give back the same
        // float, also for a curve such as 0.8f.
        EXPECT_EQ (loaded.getTime (i), saved.getTime (i));
        EXPECT_EQ (loaded.getAmp (i), saved.getAmp (i));
        EXPECT_EQ (loaded.getCurve (i), saved.getCurve (i));
        EXPECT_EQ (loaded.getCurveType (i), saved.getCurveType (i));
    }
    EXPECT_EQ (loaded.loopStart, 1);
    EXPECT_EQ (loaded.loopEnd, 2);
    EXPECT_EQ (loaded.getMode(), EnvelopeStages::loopRelease);
    EXPECT_TRUE (loaded.sustainOn);
    EXPECT_TRUE (loaded.releaseEnabled);
    EXPECT_FALSE (loaded.holdAtLoopEnd);
    EXPECT_EQ (loaded.polarity, EnvelopeStages::bipolar);
    EXPECT_EQ (loaded.grid, 3);
    EXPECT_EQ (loaded.trigger, 0);
    EXPECT_EQ (loaded.presetName, "Wobble");
    EXPECT_EQ (loaded.source, 5);
    // A whole load sends one notification, not one per point or field.
    EXPECT_EQ (log.size(), 1u);

    // The mode decides the flags, whatever the saved sustain switch says.
    xml->setAttribute ("Mode", EnvelopeStages::sustain);
    xml->setAttribute ("SustainOn", 1);
    // With the attribute gone, the load keeps the name the envelope already has.
    xml->removeAttribute ("PresetName");
    loaded.loadFromXml (*xml);
    EXPECT_FALSE (loaded.sustainOn);
    EXPECT_TRUE (loaded.holdAtLoopEnd);
    EXPECT_EQ (loaded.presetName, "Wobble");
}

TEST (EnvelopeStages, DamagedPointListsLoadAsWholePoints)
{
    struct Case
    {
        const char* what;
        const char *times, *amps, *types, *curves;
        std::vector<float> expectedAmps;
    };
    // In the first case the lists hold 4, 3, 5 and 4 entries, so three points remain. A single
    // point is too few for an envelope, so its amp of 0.3 is dropped for the built-in 1, 0.
    const Case cases[] = {
        { "lists of unequal length are cut to the shortest",
          "0,0.5,1,2", "0,1,0.5", "0,0,0,0,0", "0.5,0.5,0.5,0.5", { 0, 1, 0.5f } },
        { "one point gives the built-in shape", "0", "0.3", "0", "0.5", { 1, 0 } },
        { "a missing list gives the built-in shape", "0,1", "0,1", nullptr, "0.5,0.5", { 1, 0 } },
        { "no lists at all give the built-in shape", nullptr, nullptr, nullptr, nullptr, { 1, 0 } },
        { "unreadable numbers read as 0", "0,1", "abc,1", "0,0", "0.5,0.5", { 0, 1 } },
    };

    for (const auto& c : cases)
    {
        EnvelopeStages e ("mEn1", EnvelopeStages::modulationEnvelopeShape, false);
        // A third point makes the envelope differ from the built-in shape, so a load that merely
        // left the old points in place would show up as 1, 0.5, 0.
        e.insertPoint (1, 0.5f, 0.5f);
        auto xml = envelopeElement (c.times, c.amps, c.types, c.curves);
        // Both indices lie past the end of all the lists and must come back as at most the last
        // point's index; for the end, -1 is also allowed.
        xml->setAttribute ("LoopStart", 9);
        xml->setAttribute ("LoopEnd", 12);
        e.loadFromXml (*xml);

        std::vector<float> amps;
        for (int i = 0; i < e.getNumPoints(); ++i)
            amps.push_back (e.getAmp (i));
        EXPECT_EQ (amps, c.expectedAmps) << c.what;
        EXPECT_LE (e.loopStart, e.getNumPoints() - 1) << c.what;
        EXPECT_LE (e.loopEnd, e.getNumPoints() - 1) << c.what;
        EXPECT_GE (e.loopEnd, -1) << c.what;
    }

    // Non-finite numbers never reach the players.
    EnvelopeStages e ("mEn1", EnvelopeStages::modulationEnvelopeShape, false);
    // Bad numbers are replaced, not dropped, so all three points survive the load.
    e.loadFromXml (*envelopeElement ("0,inf,nan", "nan,1,0", "0,0,0", "0.5,nan,0.5"));
    ASSERT_EQ (e.getNumPoints(), 3);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_TRUE (std::isfinite (e.getTime (i)));
        EXPECT_TRUE (std::isfinite (e.getAmp (i)));
        EXPECT_TRUE (std::isfinite (e.getCurve (i)));
    }

    // More points than the storage holds are cut to its size.
    juce::StringArray many;
    for (int i = 0; i < EnvelopeStages::maxPoints + 20; ++i)
        many.add ("0.5");
    const auto list = many.joinIntoString (",");
    // The raw pointers refer to the storage of list, which stays alive through the call.
    e.loadFromXml (*envelopeElement (list.toRawUTF8(), list.toRawUTF8(), list.toRawUTF8(), list.toRawUTF8()));
    EXPECT_EQ (e.getNumPoints(), EnvelopeStages::maxPoints);
    EXPECT_FALSE (e.addPoint (1.0f, 1.0f));
}

TEST (EnvelopeStages, ReadsNeverLeaveThePoints)
{
    EnvelopeStages e ("mEn1", EnvelopeStages::modulationEnvelopeShape, false);
    // An index below the range reads the first point and one above it reads the last.
    EXPECT_EQ (e.getAmp (-3), 1.0f);
    EXPECT_EQ (e.getAmp (57), 0.0f);
    // The fields accept any number; the getters bring it into range. With two points 40 reads as
    // 1, and -7 further down reads as -1, no loop end.
    e.loopStart = 40;
    e.loopEnd = 40;
    EXPECT_EQ (e.getLoopStart(), 1);
    EXPECT_EQ (e.getLoopEnd(), 1);
    EXPECT_FLOAT_EQ (e.getTimeToLoopStart(), 1.0f);
    e.loopEnd = -7;
    EXPECT_EQ (e.getLoopEnd(), -1);
}

TEST (EnvelopeStages, LookupTableFollowsTheSegments)
{
    EnvelopeStages e ("ex2Sh", EnvelopeStages::expressionShape, true);
    e.clearPoints();
    e.addPoint (0.0f, 0.0f);
    e.addPoint (0.25f, 1.0f);  // rises over entries 0..63
    e.addPoint (1.0f, 0.0f);   // falls over the rest
    e.updateLookupTable (256);
    EXPECT_FLOAT_EQ (e.getLookupValue (0), 0.0f);
    // Times act as positions here: entry 32 is input 0.125, halfway to the point at 0.25. Entry
    // 160 is input 0.625, halfway between 0.25 and 1, so the fall has reached 0.5.
    EXPECT_FLOAT_EQ (e.getLookupValue (32), 0.5f);
    EXPECT_FLOAT_EQ (e.getLookupValue (63), 63.0f / 64.0f);
    EXPECT_FLOAT_EQ (e.getLookupValue (64), 1.0f);
    EXPECT_FLOAT_EQ (e.getLookupValue (64 + 96), 0.5f);

    // A bent segment follows the shared curve formula.
    e.setCurve (0, 0.8f);
    e.updateLookupTable (256);
    const float k = EnvelopeStages::curveConstant (0.8f);
    // Entry 16 lies a quarter of the way through the 64 entries of the rise. Since the amp runs
    // from 0 to 1, the shaped fraction is the table value itself.
    EXPECT_FLOAT_EQ (e.getLookupValue (16), EnvelopeStages::shapeAt (0.25f, k));
    EXPECT_LT (e.getLookupValue (16), 0.25f) << "a curve above 0.5 starts slowly";

    // A curve ending before input 1 stays finite past its last point.
    e.clearPoints();
    e.addPoint (0.0f, 0.0f);
    e.addPoint (0.5f, 1.0f);
    e.setCurve (0, 0.9f);
    e.updateLookupTable (256);
    for (int i = 0; i < 256; ++i)
        ASSERT_TRUE (std::isfinite (e.getLookupValue (i))) << i;
    // Entries from 128 on lie past the last point at 0.5 and hold its amp.
    EXPECT_FLOAT_EQ (e.getLookupValue (255), 1.0f);

    // Without a table nothing is built.
    EnvelopeStages plain ("maEn", EnvelopeStages::mainEnvelopeShape, false);
    plain.updateLookupTable (256);
    EXPECT_EQ (plain.getLookupValue (200), 0.0f);
}

} // namespace EnvelopeStagesTests
