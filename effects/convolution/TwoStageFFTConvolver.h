#pragma once

#include "effects/convolution/PartitionedConvolution.h"
#include <vector>

namespace calvet
{

/** Zero-latency convolution of a mono signal with a long impulse response.
    init (headBlockSize, tailBlockSize, ...) raises both sizes to powers of two, H and T.
    The first 2T samples of the response run on the calling thread in partitions that
    grow along the response: H/8 for the first H samples (each call recomputes the
    current, partly filled block, so nothing is delayed), then H up to 16H, then 8H, each
    fed a whole block at a time. Short partitions keep the per-call work small, long
    ones keep the number of partitions small. The 8H stage starts two of its blocks into
    the response, so its output for a block depends only on input that was complete a
    whole block earlier: its work (input transform, the partitions, output transform)
    is spread over that block in steps of H/8 samples instead of landing in one call,
    which keeps the worst call close to the average one. The rest of the
    response runs as one stage of partitions of T that a subclass may move to a
    background thread through the two hooks: waitForBackgroundProcessing() is called
    before a tail result is used, startBackgroundProcessing() after the next tail input
    has been handed over, and doBackgroundProcessing() does the work. By default the
    tail runs synchronously inside startBackgroundProcessing(). */
class TwoStageFFTConvolver
{
public:
    TwoStageFFTConvolver() = default;
    virtual ~TwoStageFFTConvolver() = default;

    /** Sizes every buffer (allocates); returns false for an empty response, which
        leaves the convolver silent. Not for the audio thread. */
    bool init (int headBlockSize, int tailBlockSize, const float* impulseResponse, size_t impulseLength);

    /** Forgets the response and the history; the output is silence until the next init. */
    void reset();

    /** Convolves n samples; input and output may be the same buffer. */
    void process (const float* input, float* output, int n) noexcept;

    bool hasImpulseResponse() const noexcept { return active; }
    bool hasBackgroundTail() const noexcept { return tailActive; }

protected:
    virtual void startBackgroundProcessing() { doBackgroundProcessing(); }
    virtual void waitForBackgroundProcessing() {}

    /** The tail's work for one handed-over block of T input samples. */
    void doBackgroundProcessing() noexcept;

private:
    void processHeadChunk (const float* input, float* output, int n) noexcept;

    /** A foreground stage after the head: input collected per block, output played
        over the next block. A spread stage (first partition two blocks in) transforms
        the block it last collected (pendingInput) and accumulates the following output
        block (nextOutput) step by step while it collects the next one. */
    struct Stage
    {
        PartitionedConvolution convolution;
        std::vector<float> input, output, pendingInput, nextOutput;
        int fill = 0;
        bool spread = false;
    };

    void advanceSpreadStage (Stage&) noexcept;

    bool active = false, tailActive = false;
    int headSize = 0, tailSize = 0;

    PartitionedConvolution head, tail;
    Stage stages[2];
    int numStages = 0;

    // head stage: current partial input block and the rest-of-partitions output
    std::vector<float> headInput, headRest;
    int headFill = 0;

    // tail stage: input handed to the background, its result played over the next block
    std::vector<float> tailInput, tailBackgroundInput, tailOutput, tailBackgroundOutput;
    int tailFill = 0;
    bool tailPending = false;

    std::vector<float> scratch;
};

} // namespace calvet
