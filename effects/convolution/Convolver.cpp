#include "effects/convolution/Convolver.h"
#include "core/ThreadStart.h"

namespace calvet
{

ConvolverBackgroundThread::ConvolverBackgroundThread (Convolver& convolver)
    : juce::Thread ("ConvolverThread"), owner (convolver)
{
}

ConvolverBackgroundThread::~ConvolverBackgroundThread()
{
    // Never kill the thread: it may be inside a tail block that the convolver's
    // buffers are still needed for. It leaves its loop as soon as it sees the flag.
    signalThreadShouldExit();
    notify();
    stopThread (-1);
}

void ConvolverBackgroundThread::run()
{
    for (;;)
    {
        if (threadShouldExit())
            return;
        wait (-1);
        if (threadShouldExit())
            return;

        owner.doBackgroundProcessing();
        owner.done.signal();
    }
}

Convolver::Convolver()
{
    // Without a tail thread (the system refused one, or memory ran short) the tail blocks
    // are computed where they are handed over: nothing ever waits for a thread that is not
    // there, which on the audio thread would stop the host.
    try
    {
        checkThreadStart();
        auto tailThread = std::make_unique<ConvolverBackgroundThread> (*this);
        if (tailThread->startThread (juce::Thread::Priority::high))
            thread = std::move (tailThread);
    }
    catch (...)
    {
    }
    done.signal();
}

Convolver::~Convolver()
{
    // Let a running tail block finish before the thread and the buffers go.
    done.wait (-1);
    thread.reset();
}

void Convolver::startBackgroundProcessing()
{
    if (thread == nullptr)
    {
        doBackgroundProcessing(); // done stays signalled: the wait for it returns at once
        return;
    }

    done.reset();
    thread->notify();
}

void Convolver::waitForBackgroundProcessing()
{
    done.wait (-1);
}

} // namespace calvet
