#pragma once

#include <cstddef>

namespace vardextest
{
/** Counts heap allocations (operator new and the malloc family) made by the current
    thread while an instance lives, so a test can prove that audio-thread work allocates
    nothing:

        vardextest::AllocationCounter counter;
        envelope.renderIntoBuffer (512, 0);
        EXPECT_EQ (counter.count(), 0);

    It also keeps the largest single request, so a test can prove that loading a file
    never asks for more than a bound (an outer counter's includes its inner counters'), and
    the sum of its requests. */
class AllocationCounter
{
public:
    AllocationCounter();
    ~AllocationCounter();
    AllocationCounter (const AllocationCounter&) = delete;
    AllocationCounter& operator= (const AllocationCounter&) = delete;

    int count() const noexcept;
    /** The largest single request (bytes) the thread made while this counter lived. */
    std::size_t largestBytes() const noexcept;
    /** Every request (bytes) the thread made while this counter lived, added up: an upper
        bound on what the counted work holds afterwards. */
    std::size_t totalBytes() const noexcept;

private:
    int startCount;
    std::size_t outerLargest, startTotal;
};
}
