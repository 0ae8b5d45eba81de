#pragma once

#include <juce_events/juce_events.h>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace calvet
{

/** A piece of background work for a JobPool. run() checks shouldExit() between its steps
    and returns soon once it is true: that is the only way a job is ever stopped.

    An exception that leaves run() ends the job as if run() had returned; the pool and its
    other jobs go on. A job whose owner waits for its outcome catches what its work throws
    itself and reports a failed job to the owner. */
class PoolJob
{
public:
    explicit PoolJob (juce::String name) : jobName (std::move (name)) {}
    virtual ~PoolJob() = default;

    virtual void run() = 0;

    /** True once the job was asked to stop (by its owner, a newer request or its pool). */
    bool shouldExit() const noexcept { return exitRequested.load(); }

    /** Asks the job to stop; a wait for the message thread that it is in gives up at once. */
    void signalJobShouldExit();

    const juce::String& getName() const noexcept { return jobName; }

private:
    friend class JobPool;
    friend class JobMessageThreadLock;

    const juce::String jobName;
    std::atomic<bool> exitRequested { false };
    std::mutex waitLock;
    juce::MessageManager::Lock* waitingFor = nullptr; // guarded by waitLock

    JUCE_DECLARE_NON_COPYABLE (PoolJob)
};

/** Holds the message thread for a job, unless the job is asked to stop first (the thread
    that asks may be the message thread itself, waiting for the job). Without a message
    manager (command-line tools) there is nothing to hold and held() is true. */
class JobMessageThreadLock
{
public:
    explicit JobMessageThreadLock (PoolJob& job);
    ~JobMessageThreadLock();

    bool held() const noexcept { return locked; }

private:
    juce::MessageManager::Lock lock;
    bool locked = false;
    bool entered = false;

    JUCE_DECLARE_NON_COPYABLE (JobMessageThreadLock)
};

/** Runs jobs on up to maxThreads threads of its own, started as the jobs need them.

    Nothing here ever stops a thread by force: removing jobs asks the running ones to stop
    and waits for them to end however long that takes, and the destructor does the same
    before joining its threads. (JUCE's ThreadPool kills a thread that has not ended half a
    second after being asked, which aborts the whole process, the host with it, whenever a
    busy machine leaves the thread unscheduled that long.) */
class JobPool
{
public:
    JobPool (juce::String threadName, int maxThreads);
    /** Drops the queued jobs, asks the running ones to stop and waits for every thread to end. */
    ~JobPool();

    /** Queues a job; deleteWhenFinished hands its ownership to the pool. A job already in
        the pool is not added twice (true: it is still queued or running). A job added again
        after it ran starts with its stop request cleared.

        False when the job was not queued (an owned job is deleted): the pool is shutting
        down, or it has no thread and none could be started (the system refused one, or
        memory ran short). A queued job so always has a thread that takes it; the owner of
        a job that was not queued ends its request, and a later job tries again to start a
        thread. */
    bool addJob (PoolJob* job, bool deleteWhenFinished);

    /** True while the job is queued or running. */
    bool contains (const PoolJob* job) const;

    /** Jobs queued or running. */
    int getNumJobs() const;

    /** Drops the queued jobs and asks the running ones to stop; with waitForRunningJobs,
        returns only once they have ended. */
    void removeAllJobs (bool waitForRunningJobs);

    /** Waits until the job has left the pool, or until timeoutMs have passed (a negative
        timeout waits for as long as it takes); false when the time ran out. Giving up the
        wait stops nothing. */
    bool waitForJobToFinish (const PoolJob* job, int timeoutMs) const;

    /** Waits until no job is queued or running (a negative timeout waits for as long as it
        takes); false when the time ran out. */
    bool waitUntilIdle (int timeoutMs) const;

private:
    struct Entry
    {
        PoolJob* job = nullptr;
        bool owned = false;
        juce::uint64 number = 0; // tells two entries of one job apart
        bool ended = false;      // run() returned: an owned job may be being deleted
    };

    /** Queues the job and makes sure a thread will take it; false (not queued) when there is
        no thread for it. With mutex held. */
    bool queue (PoolJob* job, bool deleteWhenFinished);
    void startThreadIfNeeded(); // with mutex held
    void workerLoop();
    bool isInPool (const PoolJob* job) const; // with mutex held
    template <typename Predicate>
    bool waitFor (std::unique_lock<std::mutex>& held, int timeoutMs, Predicate done) const;

    const juce::String threadName;
    const int maxThreads;

    mutable std::mutex mutex;
    mutable std::condition_variable jobArrived, jobEnded;
    std::deque<Entry> queued;
    std::vector<Entry> running;
    std::vector<std::thread> threads;
    int idleThreads = 0;
    juce::uint64 lastEntryNumber = 0;
    bool stopping = false;

    JUCE_DECLARE_NON_COPYABLE (JobPool)
};

} // namespace calvet
