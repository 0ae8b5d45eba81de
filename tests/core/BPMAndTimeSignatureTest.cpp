#include <gtest/gtest.h>
#include "core/BPMAndTimeSignature.h"
#include <atomic>
#include <limits>
#include <thread>
#include <vector>

namespace BPMAndTimeSignatureTests
{

using calvet::BPMAndTimeSignature;

namespace
{
struct RecordingListener : BPMAndTimeSignature::Listener
{
    struct Call { double bpm; int numerator, denominator; };
    std::vector<Call> calls;
    void tempoChanged (double bpm, int numerator, int denominator) override { calls.push_back ({ bpm, numerator, denominator }); }
};
}

TEST (BPMAndTimeSignature, AnnouncesOnlyAfterAChangeAndOncePerTick)
{
    BPMAndTimeSignature tempo;
    RecordingListener listener;
    tempo.addListener (&listener);

    // A new record holds 120 BPM 4/4 and announces nothing until the host differs.
    EXPECT_FALSE (tempo.updateFromHost (120.0, 4, 4));
    tempo.announcePendingChange();
    EXPECT_TRUE (listener.calls.empty());

    // Several changes within one period: one announcement with the latest values.
    EXPECT_TRUE (tempo.updateFromHost (140.0, 6, 8));
    EXPECT_TRUE (tempo.updateFromHost (150.0, 6, 8));
    EXPECT_DOUBLE_EQ (tempo.getBpm(), 150.0);
    EXPECT_DOUBLE_EQ (tempo.getMinutesPerBeat(), 1.0 / 150.0);
    tempo.announcePendingChange();
    ASSERT_EQ (listener.calls.size(), 1u);
    EXPECT_DOUBLE_EQ (listener.calls[0].bpm, 150.0);
    EXPECT_EQ (listener.calls[0].numerator, 6);
    EXPECT_EQ (listener.calls[0].denominator, 8);

    tempo.announcePendingChange();
    EXPECT_EQ (listener.calls.size(), 1u);

    // The numerator alone is a change.
    EXPECT_TRUE (tempo.updateFromHost (150.0, 3, 8));
    tempo.announcePendingChange();
    ASSERT_EQ (listener.calls.size(), 2u);
    EXPECT_EQ (listener.calls[1].numerator, 3);
}

TEST (BPMAndTimeSignature, IgnoresTemposThatAreNotPositiveAndFinite)
{
    BPMAndTimeSignature tempo;
    ASSERT_TRUE (tempo.updateFromHost (90.0, 4, 4));

    for (double bad : { 0.0, -120.0, std::numeric_limits<double>::quiet_NaN(),
                        std::numeric_limits<double>::infinity() })
    {
        EXPECT_FALSE (tempo.updateFromHost (bad, 4, 4)) << bad;
        EXPECT_DOUBLE_EQ (tempo.getBpm(), 90.0) << bad;
        EXPECT_DOUBLE_EQ (tempo.getMinutesPerBeat(), 1.0 / 90.0) << bad;
    }

    // The time signature still follows the host while its tempo is unusable.
    EXPECT_TRUE (tempo.updateFromHost (0.0, 7, 8));
    EXPECT_DOUBLE_EQ (tempo.getBpm(), 90.0);
    EXPECT_EQ (tempo.getNumerator(), 7);
}

TEST (BPMAndTimeSignature, ListenersMayRemoveThemselvesWhileBeingTold)
{
    BPMAndTimeSignature tempo;

    struct SelfRemover : BPMAndTimeSignature::Listener
    {
        BPMAndTimeSignature* owner = nullptr;
        int calls = 0;
        void tempoChanged (double, int, int) override { ++calls; owner->removeListener (this); }
    };

    RecordingListener first, last;
    SelfRemover middle;
    middle.owner = &tempo;
    tempo.addListener (&first);
    tempo.addListener (&middle);
    tempo.addListener (&middle); // duplicates are ignored
    tempo.addListener (nullptr);
    tempo.addListener (&last);

    tempo.updateFromHost (100.0, 4, 4);
    tempo.announcePendingChange();
    EXPECT_EQ (first.calls.size(), 1u);
    EXPECT_EQ (middle.calls, 1);
    EXPECT_EQ (last.calls.size(), 1u);

    tempo.updateFromHost (101.0, 4, 4);
    tempo.announcePendingChange();
    EXPECT_EQ (middle.calls, 1);
    EXPECT_EQ (first.calls.size(), 2u);

    // One removed by a listener told before it is not told in that round.
    struct OtherRemover : BPMAndTimeSignature::Listener
    {
        BPMAndTimeSignature* owner = nullptr;
        BPMAndTimeSignature::Listener* victim = nullptr;
        void tempoChanged (double, int, int) override { owner->removeListener (victim); }
    } remover;
    remover.owner = &tempo;
    remover.victim = &first;
    tempo.addListener (&remover); // added last, told first
    tempo.updateFromHost (102.0, 4, 4);
    tempo.announcePendingChange();
    EXPECT_EQ (first.calls.size(), 2u);
    EXPECT_EQ (last.calls.size(), 3u);
}

TEST (BPMAndTimeSignature, ListenersComeAndGoOnAnotherThreadWhileTheTimerAnnounces)
{
    // Value callbacks on the host's audio thread make tempo-synced types, which add
    // themselves, while the message thread announces and retires old types.
    BPMAndTimeSignature tempo;
    RecordingListener steady;
    tempo.addListener (&steady);
    std::vector<RecordingListener> transient (32);

    std::atomic<bool> done { false };
    std::thread churn ([&]
    {
        for (int round = 0; round < 2000; ++round)
        {
            for (auto& l : transient)
                tempo.addListener (&l);
            for (auto& l : transient)
                tempo.removeListener (&l);
        }
        done = true;
    });

    int announced = 0;
    for (double bpm = 61.0; ! done; bpm += 1.0)
    {
        tempo.updateFromHost (bpm, 4, 4);
        tempo.announcePendingChange();
        ++announced;
    }
    churn.join();

    EXPECT_EQ ((int) steady.calls.size(), announced);
}

TEST (BPMAndTimeSignature, ChangesWrittenWhileTheTimerRunsAreNeitherLostNorTorn)
{
    // One thread writes consistent sets (bpm = 60 + numerator) while the message
    // thread announces: every announced set must be one that was written, and the
    // last written set must be announced in the end.
    BPMAndTimeSignature tempo;

    struct ConsistencyCheck : BPMAndTimeSignature::Listener
    {
        std::atomic<int> torn { 0 };
        double lastBpm = 0.0;
        void tempoChanged (double bpm, int numerator, int denominator) override
        {
            if (bpm != 60.0 + numerator || denominator != 4)
                ++torn;
            lastBpm = bpm;
        }
    } check;
    tempo.addListener (&check);

    std::atomic<bool> done { false };
    std::thread writer ([&]
    {
        for (int i = 1; i <= 20000; ++i)
            tempo.updateFromHost (60.0 + (i % 97 + 1), i % 97 + 1, 4);
        done = true;
    });

    while (! done)
        tempo.announcePendingChange();
    writer.join();
    tempo.announcePendingChange();

    EXPECT_EQ (check.torn.load(), 0);
    EXPECT_DOUBLE_EQ (check.lastBpm, 60.0 + (20000 % 97 + 1));
}

} // namespace BPMAndTimeSignatureTests
