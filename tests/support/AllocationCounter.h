#pragma once

namespace vardextest
{
/** Counts heap allocations (operator new and the malloc family) made by the current
    thread while an instance lives, so a test can prove that audio-thread work allocates
    nothing:

        vardextest::AllocationCounter counter;
        envelope.renderIntoBuffer (512, 0);
        EXPECT_EQ (counter.count(), 0);
*/
class AllocationCounter
{
public:
    AllocationCounter();
    ~AllocationCounter();
    AllocationCounter (const AllocationCounter&) = delete;
    AllocationCounter& operator= (const AllocationCounter&) = delete;

    int count() const noexcept;

private:
    int startCount;
};
}
