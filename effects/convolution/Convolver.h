#pragma once

#include "effects/convolution/TwoStageFFTConvolver.h"
#include <juce_core/juce_core.h>
#include <memory>

namespace calvet
{

class Convolver;

/** The convolver's tail thread: sleeps until its convolver hands it a tail block,
    computes it and signals the convolver's done event. */
class ConvolverBackgroundThread : public juce::Thread
{
public:
    explicit ConvolverBackgroundThread (Convolver& owner);
    ~ConvolverBackgroundThread() override;

    void run() override;

private:
    Convolver& owner;
};

/** Two-stage convolver whose long tail partitions run on "ConvolverThread". The audio
    thread only waits for the tail when a tail block is due and the thread has not yet
    finished it, which happens only for responses longer than two tail blocks. A convolver
    whose thread could not be started computes each tail block where it is handed over. */
class Convolver : public TwoStageFFTConvolver
{
public:
    Convolver();
    ~Convolver() override;

protected:
    void startBackgroundProcessing() override;
    void waitForBackgroundProcessing() override;

private:
    friend class ConvolverBackgroundThread;

    juce::WaitableEvent done { true };
    std::unique_ptr<ConvolverBackgroundThread> thread; // null when it could not be started
};

} // namespace calvet
