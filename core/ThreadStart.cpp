/*
 * Keeps one process-wide hook in an atomic, so it can be set while other threads are being
 * started.
 */
#include "core/ThreadStart.h"
#include <atomic>

namespace calvet
{

namespace
{
    std::atomic<ThreadStartHook> threadStartHook { nullptr };
}

void setThreadStartHook (ThreadStartHook hook) noexcept
{
    threadStartHook.store (hook);
}

void checkThreadStart()
{
    // Loaded once, so the pointer tested is the pointer called.
    if (auto* hook = threadStartHook.load())
        hook();
}

} // namespace calvet
