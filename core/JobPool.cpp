#include "core/JobPool.h"
#include "core/ThreadStart.h"
#include <algorithm>
#include <chrono>

namespace calvet
{

void PoolJob::signalJobShouldExit()
{
    exitRequested.store (true);
    const std::lock_guard<std::mutex> guard (waitLock);
    if (waitingFor != nullptr)
        waitingFor->abort();
}

//==============================================================================
JobMessageThreadLock::JobMessageThreadLock (PoolJob& job)
{
    if (juce::MessageManager::getInstanceWithoutCreating() == nullptr)
    {
        locked = true;
        return;
    }

    {
        const std::lock_guard<std::mutex> guard (job.waitLock);
        job.waitingFor = &lock;
    }

    // tryEnter also returns false when a stop request aborted it, or spuriously: the loop
    // ends only on the lock or on the job's stop request.
    while (! job.shouldExit())
    {
        if (lock.tryEnter())
        {
            entered = true;
            break;
        }
    }

    {
        const std::lock_guard<std::mutex> guard (job.waitLock);
        job.waitingFor = nullptr;
    }

    locked = entered && ! job.shouldExit();
}

JobMessageThreadLock::~JobMessageThreadLock()
{
    if (entered)
        lock.exit();
}

//==============================================================================
JobPool::JobPool (juce::String name, int threadLimit)
    : threadName (std::move (name)), maxThreads (juce::jmax (1, threadLimit))
{
    // A worker moves its job into this list; it never has to grow on the worker's thread.
    running.reserve ((size_t) maxThreads);
    // Nor does the list of threads grow once a thread is started: a started thread is
    // never dropped unjoined because its list could not take it.
    threads.reserve ((size_t) maxThreads);
}

JobPool::~JobPool()
{
    std::vector<PoolJob*> ownedLeftovers;
    {
        const std::lock_guard<std::mutex> guard (mutex);
        stopping = true;
        for (auto& entry : queued)
        {
            entry.job->signalJobShouldExit();
            if (entry.owned)
                ownedLeftovers.push_back (entry.job);
        }
        queued.clear();
        for (auto& entry : running)
            if (! entry.ended)
                entry.job->signalJobShouldExit();
    }
    jobArrived.notify_all();

    // However long a busy machine takes to schedule them: a running job ends at its next
    // check of the stop request, an idle thread as soon as it wakes.
    for (auto& thread : threads)
        thread.join();

    for (auto* job : ownedLeftovers)
        delete job;
}

bool JobPool::addJob (PoolJob* job, bool deleteWhenFinished)
{
    if (job == nullptr)
        return false;

    {
        const std::lock_guard<std::mutex> guard (mutex);
        const auto isJob = [job] (const Entry& entry) { return entry.job == job; };
        if (std::any_of (queued.begin(), queued.end(), isJob) || std::any_of (running.begin(), running.end(), isJob))
            return true;

        if (! stopping && queue (job, deleteWhenFinished))
        {
            jobArrived.notify_one();
            return true;
        }
    }

    // The job never runs.
    if (deleteWhenFinished)
        delete job;
    return false;
}

bool JobPool::queue (PoolJob* job, bool deleteWhenFinished)
{
    job->exitRequested.store (false);
    try
    {
        queued.push_back ({ job, deleteWhenFinished, ++lastEntryNumber });
    }
    catch (...)
    {
        return false;
    }

    startThreadIfNeeded();

    // Threads end only with the pool: any thread there is takes the job once it is free.
    // Without one the job would wait for a thread that a later job may never start.
    if (threads.empty())
    {
        queued.pop_back();
        return false;
    }
    return true;
}

void JobPool::startThreadIfNeeded()
{
    if (idleThreads >= (int) queued.size() || (int) threads.size() >= maxThreads)
        return;

    // A thread that cannot be started (the system refuses one, or memory runs short) leaves
    // the job to the threads there are.
    try
    {
        threads.push_back (startWorkerThread ([this] { workerLoop(); }));
    }
    catch (...)
    {
    }
}

void JobPool::workerLoop()
{
    juce::Thread::setCurrentThreadName (threadName);

    std::unique_lock<std::mutex> held (mutex);
    for (;;)
    {
        ++idleThreads;
        jobArrived.wait (held, [this] { return stopping || ! queued.empty(); });
        --idleThreads;

        if (stopping)
            return;

        const auto entry = queued.front();
        queued.pop_front();
        running.push_back (entry);
        held.unlock();

        // A job that throws (memory running out while it loads, say) ends as if it had
        // returned: nothing it throws may leave this thread, where it would end the process
        // and the host with it. Its owner's own catch reports the failure; this one keeps the
        // pool and its other jobs going whatever a job misses.
        try
        {
            entry.job->run();
        }
        catch (...)
        {
        }

        // The entry stays until an owned job is deleted, so that whoever waits for the job
        // to end also waits for its destructor; marked ended, no one signals it meanwhile.
        const auto isThisEntry = [&entry] (const Entry& e) { return e.number == entry.number; };
        held.lock();
        std::find_if (running.begin(), running.end(), isThisEntry)->ended = true;
        held.unlock();
        if (entry.owned)
            delete entry.job;

        held.lock();
        running.erase (std::find_if (running.begin(), running.end(), isThisEntry));
        jobEnded.notify_all();
    }
}

bool JobPool::contains (const PoolJob* job) const
{
    const std::lock_guard<std::mutex> guard (mutex);
    return isInPool (job);
}

bool JobPool::isInPool (const PoolJob* job) const
{
    const auto isJob = [job] (const Entry& entry) { return entry.job == job; };
    return std::any_of (queued.begin(), queued.end(), isJob) || std::any_of (running.begin(), running.end(), isJob);
}

int JobPool::getNumJobs() const
{
    const std::lock_guard<std::mutex> guard (mutex);
    return (int) (queued.size() + running.size());
}

void JobPool::removeAllJobs (bool waitForRunningJobs)
{
    std::vector<PoolJob*> dropped;
    {
        std::unique_lock<std::mutex> held (mutex);
        for (auto& entry : queued)
        {
            entry.job->signalJobShouldExit();
            if (entry.owned)
                dropped.push_back (entry.job);
        }
        queued.clear();
        jobEnded.notify_all();

        std::vector<juce::uint64> stopped;
        for (auto& entry : running)
        {
            if (! entry.ended)
                entry.job->signalJobShouldExit();
            stopped.push_back (entry.number);
        }

        if (waitForRunningJobs)
            jobEnded.wait (held, [this, &stopped]
            {
                return std::none_of (running.begin(), running.end(), [&stopped] (const Entry& entry)
                {
                    return std::find (stopped.begin(), stopped.end(), entry.number) != stopped.end();
                });
            });
    }

    for (auto* job : dropped)
        delete job;
}

bool JobPool::waitForJobToFinish (const PoolJob* job, int timeoutMs) const
{
    std::unique_lock<std::mutex> held (mutex);
    return waitFor (held, timeoutMs, [this, job] { return ! isInPool (job); });
}

bool JobPool::waitUntilIdle (int timeoutMs) const
{
    std::unique_lock<std::mutex> held (mutex);
    return waitFor (held, timeoutMs, [this] { return queued.empty() && running.empty(); });
}

template <typename Predicate>
bool JobPool::waitFor (std::unique_lock<std::mutex>& held, int timeoutMs, Predicate done) const
{
    if (timeoutMs < 0)
    {
        jobEnded.wait (held, done);
        return true;
    }
    return jobEnded.wait_for (held, std::chrono::milliseconds (timeoutMs), done);
}

} // namespace calvet
