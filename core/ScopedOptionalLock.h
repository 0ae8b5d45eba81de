#pragma once

#include <juce_core/juce_core.h>

namespace calvet
{

/** Holds a lock for as long as it lives, or nothing when there is no lock to hold (an
    object that no processor owns has no callback lock to take). */
class ScopedOptionalLock
{
public:
    explicit ScopedOptionalLock (const juce::CriticalSection* lockToHold) noexcept : lock (lockToHold)
    {
        if (lock != nullptr)
            lock->enter();
    }

    ~ScopedOptionalLock()
    {
        if (lock != nullptr)
            lock->exit();
    }

private:
    const juce::CriticalSection* lock;

    JUCE_DECLARE_NON_COPYABLE (ScopedOptionalLock)
};

} // namespace calvet
