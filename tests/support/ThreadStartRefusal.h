#pragma once

// For the tests of work that starts threads: a system out of threads refuses a start
// (std::system_error), one out of memory throws from it (std::bad_alloc).
#include "core/ThreadStart.h"
#include <atomic>
#include <new>
#include <system_error>

namespace vardextest
{
/** Makes every thread start of the system's own work fail while it lives, after the first
    startsAllowed of them. One lives at a time. */
class ThreadStartRefusal
{
public:
    enum class Failure { refused, outOfMemory };

    explicit ThreadStartRefusal (Failure how, int startsAllowed = 0)
    {
        failure.store (how);
        allowed.store (startsAllowed);
        failed.store (0);
        calvet::setThreadStartHook (&failStart);
    }

    ~ThreadStartRefusal() { calvet::setThreadStartHook (nullptr); }

    /** Starts that failed so far. */
    int failures() const noexcept { return failed.load(); }

    ThreadStartRefusal (const ThreadStartRefusal&) = delete;
    ThreadStartRefusal& operator= (const ThreadStartRefusal&) = delete;

private:
    static void failStart()
    {
        if (allowed.fetch_sub (1) > 0)
            return;
        ++failed;
        if (failure.load() == Failure::outOfMemory)
            throw std::bad_alloc();
        throw std::system_error (std::make_error_code (std::errc::resource_unavailable_try_again), "no thread");
    }

    static inline std::atomic<Failure> failure { Failure::refused };
    static inline std::atomic<int> allowed { 0 }, failed { 0 };
};
} // namespace vardextest
