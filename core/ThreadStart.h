#pragma once

#include <thread>
#include <utility>

namespace calvet
{

/** For tests: called before every thread the system starts for its own work; what it throws
    is what the start throws, as a system out of threads (std::system_error) or out of memory
    (std::bad_alloc) makes a start throw. Null, as in normal use, lets every start go ahead. */
using ThreadStartHook = void (*)();
void setThreadStartHook (ThreadStartHook hook) noexcept;

/** Throws what the test hook throws; nothing without one. Code that starts a thread its own
    way (a juce::Thread) calls it first and treats what it throws as a start that failed. */
void checkThreadStart();

/** Starts a thread running work. Throws what starting a thread throws: the caller goes on
    without the thread, so nothing it throws may end the process. */
template <typename Work>
std::thread startWorkerThread (Work&& work)
{
    checkThreadStart();
    return std::thread (std::forward<Work> (work));
}

} // namespace calvet
