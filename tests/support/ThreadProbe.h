#pragma once

// What another thread of this process is doing, read from the kernel: lets a test that
// needs two threads interleaved a given way wait for the interleaving itself instead of
// sleeping and hoping a slow machine keeps up.
#include <juce_core/juce_core.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace vardextest
{
/** The calling thread's kernel id, for threadWaitsOnLock. */
inline long currentThreadId()
{
    return (long) ::syscall (SYS_gettid);
}

/** True when thread (a kernel id of this process) is blocked waiting for lock: asleep in a
    futex wait on the lock's own word (a juce::CriticalSection is a pthread mutex, whose
    futex word is its first). */
inline bool threadWaitsOnLock (long thread, const juce::CriticalSection& lock)
{
    const auto text = juce::File ("/proc/self/task/" + juce::String (thread) + "/syscall").loadFileAsString();
    const auto fields = juce::StringArray::fromTokens (text, " \n", {});
    return fields.size() >= 2 && fields[0] == juce::String (SYS_futex)
           && (juce::uint64) fields[1].getHexValue64() == (juce::uint64) (juce::pointer_sized_uint) &lock;
}

/** Waits (up to timeoutMs) until condition holds; returns whether it did. */
template <typename Condition>
bool waitUntil (Condition&& condition, int timeoutMs = 30000)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounterHiRes() > end)
            return false;
        juce::Thread::sleep (1);
    }
    return true;
}
} // namespace vardextest
