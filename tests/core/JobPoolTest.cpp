// The project's worker pool: a job is stopped only by asking it, and whoever stops it waits
// for its end however long that takes. JUCE's ThreadPool gives a thread half a second and
// then kills it, which aborts the process (a host with every project in it) whenever a busy
// machine leaves the thread unscheduled that long.
#include <gtest/gtest.h>
#include "core/JobPool.h"
#include "support/ThreadStartRefusal.h"
#include <atomic>
#include <future>
#include <new>
#include <thread>

namespace JobPoolTests
{
namespace
{
/** Runs until told to stop, then keeps going until released: a job that is slow to notice
    its stop request, as one is on a busy machine. */
struct SlowToStopJob : calvet::PoolJob
{
    SlowToStopJob() : calvet::PoolJob ("slow to stop") {}

    void run() override
    {
        started.signal();
        while (! shouldExit())
            juce::Thread::sleep (1);
        stopSeen.signal();
        released.wait (-1);
        ended.store (true);
    }

    juce::WaitableEvent started, stopSeen, released;
    std::atomic<bool> ended { false };
};

/** Counts its runs; blocks in each until let through. */
struct GatedJob : calvet::PoolJob
{
    explicit GatedJob (std::atomic<int>& runCounter, std::atomic<int>* deletions = nullptr)
        : calvet::PoolJob ("gated"), runs (runCounter), deleted (deletions) {}
    ~GatedJob() override
    {
        if (deleted != nullptr)
            ++*deleted;
    }

    void run() override
    {
        ++runs;
        entered.signal();
        while (! shouldExit() && ! gate.wait (1))
        {
        }
    }

    std::atomic<int>& runs;
    std::atomic<int>* deleted;
    juce::WaitableEvent entered, gate;
};
} // namespace

// The stop waits past JUCE's half second: a pool that killed the thread would abort the test
// program here, and one that returned early would report the job unfinished.
TEST (JobPool, StoppingWaitsForAJobThatIsSlowToEndAndKillsNothing)
{
    for (const bool byDestructor : { true, false })
    {
        SCOPED_TRACE (byDestructor ? "destroying the pool" : "removing its jobs");
        auto pool = std::make_unique<calvet::JobPool> ("test pool", 2);
        SlowToStopJob job;
        pool->addJob (&job, false);
        ASSERT_TRUE (job.started.wait (60000));

        std::atomic<bool> endedBeforeStopReturned { false };
        std::thread stopper ([&]
        {
            if (byDestructor)
                pool.reset();
            else
                pool->removeAllJobs (true);
            endedBeforeStopReturned.store (job.ended.load());
        });

        ASSERT_TRUE (job.stopSeen.wait (60000));
        juce::Thread::sleep (700);
        job.released.signal();
        stopper.join();
        EXPECT_TRUE (endedBeforeStopReturned.load());
    }
}

// Without waiting: queued jobs are dropped (owned ones deleted), running ones asked to stop and
// left to end on their own; a job added again starts with its stop request cleared.
TEST (JobPool, RemovingJobsDropsTheQueuedOnesAndAsksTheRunningOnesToStop)
{
    std::atomic<int> runs { 0 }, deletions { 0 };
    calvet::JobPool pool ("test pool", 1);
    auto* running = new GatedJob (runs, &deletions);
    pool.addJob (running, true);
    ASSERT_TRUE (running->entered.wait (60000));
    pool.addJob (new GatedJob (runs, &deletions), true);
    pool.addJob (new GatedJob (runs, &deletions), true);
    EXPECT_EQ (pool.getNumJobs(), 3);

    pool.removeAllJobs (false);
    EXPECT_TRUE (pool.waitUntilIdle (-1));
    EXPECT_EQ (runs.load(), 1);
    EXPECT_EQ (deletions.load(), 3);

    GatedJob reused (runs);
    pool.addJob (&reused, false);
    ASSERT_TRUE (reused.entered.wait (60000));
    pool.removeAllJobs (true);
    EXPECT_TRUE (reused.shouldExit());
    EXPECT_FALSE (pool.contains (&reused));

    pool.addJob (&reused, false);
    ASSERT_TRUE (reused.entered.wait (60000));
    EXPECT_FALSE (reused.shouldExit()) << "a job added again must not start out stopped";
    EXPECT_FALSE (pool.waitForJobToFinish (&reused, 0)) << "giving up a wait must not end the job";
    EXPECT_TRUE (pool.contains (&reused));
    reused.gate.signal();
    EXPECT_TRUE (pool.waitForJobToFinish (&reused, -1));
    EXPECT_EQ (runs.load(), 3);
}

// Owned jobs ending (and being deleted) while their pool is asked to stop them: a stop must
// never reach a job whose destructor runs or ran. A sanitized run (ThreadSanitizer, or the
// AddressSanitizer suite) reports the freed job if one does.
TEST (JobPool, JobsEndingWhileTheyAreStoppedAreNotTouchedOnceDeleted)
{
    struct QuickJob : calvet::PoolJob
    {
        explicit QuickJob (std::atomic<int>& counter) : calvet::PoolJob ("quick"), runs (counter) {}
        void run() override { ++runs; }
        std::atomic<int>& runs;
    };

    std::atomic<int> runs { 0 };
    calvet::JobPool pool ("test pool", 4);
    for (int round = 0; round < 2000; ++round)
    {
        for (int i = 0; i < 4; ++i)
            pool.addJob (new QuickJob (runs), true);
        // Now and then every job of the round runs, so that jobs surely run and end.
        if (round % 10 == 0)
        {
            EXPECT_TRUE (pool.waitUntilIdle (-1));
        }
        pool.removeAllJobs ((round % 2) == 0);
    }
    EXPECT_TRUE (pool.waitUntilIdle (-1));
    EXPECT_GE (runs.load(), 4 * 200);
}

// A job that throws ends as if it had returned: the exception never leaves the pool's thread
// (where it would end the process, a host with every project in it), the thread goes on with
// the next job, and an owned job is deleted as usual.
TEST (JobPool, AJobThatThrowsEndsAndTheJobsAfterItRun)
{
    struct ThrowingJob : calvet::PoolJob
    {
        ThrowingJob (bool memory, std::atomic<int>& deletions)
            : calvet::PoolJob ("throwing"), outOfMemory (memory), deleted (deletions) {}
        ~ThrowingJob() override { ++deleted; }
        void run() override
        {
            if (outOfMemory)
                throw std::bad_alloc();
            throw 42;
        }
        const bool outOfMemory;
        std::atomic<int>& deleted;
    };
    struct CountingJob : calvet::PoolJob
    {
        explicit CountingJob (std::atomic<int>& counter) : calvet::PoolJob ("counting"), runs (counter) {}
        void run() override { ++runs; }
        std::atomic<int>& runs;
    };

    std::atomic<int> runs { 0 }, deletions { 0 };
    {
        calvet::JobPool pool ("test pool", 1);
        for (const bool outOfMemory : { true, false })
        {
            pool.addJob (new ThrowingJob (outOfMemory, deletions), true);
            pool.addJob (new CountingJob (runs), true);
        }
        EXPECT_TRUE (pool.waitUntilIdle (-1));
        EXPECT_EQ (runs.load(), 2);
        EXPECT_EQ (deletions.load(), 2);

        CountingJob afterwards (runs);
        pool.addJob (&afterwards, false);
        EXPECT_TRUE (pool.waitForJobToFinish (&afterwards, -1));
        EXPECT_EQ (runs.load(), 3);
    }
}

// Jobs beyond the threads wait their turn; up to the limit they run side by side.
TEST (JobPool, RunsAtMostItsThreadLimitAtOnce)
{
    std::atomic<int> runs { 0 };
    calvet::JobPool pool ("test pool", 2);
    GatedJob a (runs), b (runs), c (runs);
    for (auto* job : { &a, &b, &c })
        pool.addJob (job, false);
    ASSERT_TRUE (a.entered.wait (60000));
    ASSERT_TRUE (b.entered.wait (60000));
    EXPECT_FALSE (c.entered.wait (50));
    EXPECT_EQ (runs.load(), 2);
    a.gate.signal();
    ASSERT_TRUE (c.entered.wait (60000));
    b.gate.signal();
    c.gate.signal();
    EXPECT_TRUE (pool.waitUntilIdle (-1));
    EXPECT_EQ (runs.load(), 3);
}

// Starting a thread fails when the system has none to give, or memory runs short, and may
// throw anything. A job is queued only when a thread will take it: with no thread at all it
// is not queued (an owned job is deleted) and the owner hears of it, instead of waiting for
// a thread that a later job may never start; with a thread there it waits for that one. Once
// threads start again, the next job starts one.
TEST (JobPool, AJobIsQueuedOnlyWhenAThreadWillTakeIt)
{
    using Failure = vardextest::ThreadStartRefusal::Failure;
    for (const auto failure : { Failure::refused, Failure::outOfMemory })
    {
        SCOPED_TRACE (failure == Failure::refused ? "start refused" : "out of memory");
        std::atomic<int> runs { 0 }, deletions { 0 };
        calvet::JobPool pool ("test pool", 2);
        GatedJob first (runs), second (runs);
        {
            vardextest::ThreadStartRefusal refusal (failure);
            EXPECT_FALSE (pool.addJob (new GatedJob (runs, &deletions), true));
            EXPECT_EQ (deletions.load(), 1);
            EXPECT_FALSE (pool.addJob (&first, false));
            EXPECT_FALSE (pool.contains (&first));
            EXPECT_EQ (pool.getNumJobs(), 0);
            EXPECT_EQ (refusal.failures(), 2);
        }

        ASSERT_TRUE (pool.addJob (&first, false));
        ASSERT_TRUE (first.entered.wait (60000));
        {
            // The pool's one thread takes the job once it is free.
            vardextest::ThreadStartRefusal refusal (failure);
            EXPECT_TRUE (pool.addJob (&second, false));
            EXPECT_EQ (refusal.failures(), 1);
        }
        EXPECT_TRUE (pool.contains (&second));
        first.gate.signal();
        ASSERT_TRUE (second.entered.wait (60000));
        second.gate.signal();
        EXPECT_TRUE (pool.waitUntilIdle (-1));
        EXPECT_EQ (runs.load(), 2);
    }
}

// A job that waits for the message thread gives up that wait when it is asked to stop: the
// message thread itself may be the one waiting for the job to end (a table destroyed, a state
// restored on it), and neither would ever go on.
TEST (JobPool, AJobWaitingForTheMessageThreadGivesUpWhenTheMessageThreadStopsIt)
{
    ASSERT_TRUE (juce::MessageManager::getInstance()->isThisTheMessageThread());

    struct MessageThreadJob : calvet::PoolJob
    {
        MessageThreadJob() : calvet::PoolJob ("message thread") {}
        void run() override
        {
            started.signal();
            const calvet::JobMessageThreadLock hold (*this);
            held.store (hold.held());
        }
        juce::WaitableEvent started;
        std::atomic<bool> held { true };
    } job;

    calvet::JobPool pool ("test pool", 1);
    pool.addJob (&job, false);
    ASSERT_TRUE (job.started.wait (60000));
    pool.removeAllJobs (true); // on the message thread, which never dispatches meanwhile
    EXPECT_FALSE (job.held.load());

    // Not stopped, the job gets the message thread as soon as it dispatches.
    pool.addJob (&job, false);
    ASSERT_TRUE (job.started.wait (60000));
    while (pool.contains (&job))
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    EXPECT_TRUE (job.held.load());
}
} // namespace JobPoolTests
