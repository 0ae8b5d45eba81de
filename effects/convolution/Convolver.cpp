#include "effects/convolution/Convolver.h"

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
    thread = std::make_unique<ConvolverBackgroundThread> (*this);
    thread->startThread (juce::Thread::Priority::high);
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
    done.reset();
    thread->notify();
}

void Convolver::waitForBackgroundProcessing()
{
    done.wait (-1);
}

} // namespace calvet
