#include "effects/convolution/TwoStageFFTConvolver.h"

namespace calvet
{

namespace
{
int nextPowerOfTwoAtLeast (int n, int minimum)
{
    int p = minimum;
    while (p < n)
        p <<= 1;
    return p;
}
} // namespace

void TwoStageFFTConvolver::reset()
{
    // A tail block still being computed must finish before its buffers go.
    if (tailPending)
    {
        waitForBackgroundProcessing();
        tailPending = false;
    }

    active = tailActive = false;
    head = {};
    tail = {};
    for (auto& stage : stages)
        stage = {};
    numStages = 0;
    headInput.clear(); headRest.clear();
    tailInput.clear(); tailBackgroundInput.clear(); tailOutput.clear(); tailBackgroundOutput.clear();
    headFill = tailFill = 0;
}

bool TwoStageFFTConvolver::init (int headBlockSize, int tailBlockSize, const float* ir, size_t irLength)
{
    reset();

    // Trailing zeros cost partitions and add nothing.
    while (irLength > 0 && ir[irLength - 1] == 0.0f)
        --irLength;

    if (ir == nullptr || irLength == 0 || headBlockSize <= 0)
        return false;

    const int length = (int) juce::jmin (irLength, (size_t) std::numeric_limits<int>::max() / 2);
    const int requestedHead = nextPowerOfTwoAtLeast (headBlockSize, 1);
    tailSize = nextPowerOfTwoAtLeast (juce::jmax (tailBlockSize, requestedHead), requestedHead);
    const int foregroundEnd = 2 * tailSize; // the calling thread covers [0, 2T)

    // Partition sizes along the response: H/8 up to H, H up to 16H, 8H up to 2T. The 8H
    // stage starts two of its blocks in, so its work can be spread over a block.
    headSize = juce::jmax (1, requestedHead / 8);
    int sizes[3] = { headSize, requestedHead, juce::jmin (requestedHead * 8, tailSize) };
    int ends[3] = { requestedHead, juce::jmin (2 * sizes[2], foregroundEnd), foregroundEnd };
    if (sizes[1] <= sizes[0]) { ends[0] = ends[1]; sizes[1] = sizes[0]; }
    if (sizes[2] <= sizes[1]) { ends[1] = foregroundEnd; ends[0] = juce::jmin (ends[0], ends[1]); }

    head.init (headSize, ir, length, 0, ends[0]);
    headInput.assign ((size_t) headSize, 0.0f);
    headRest.assign ((size_t) headSize, 0.0f);

    numStages = 0;
    for (int k = 1; k < 3; ++k)
    {
        if (sizes[k] <= sizes[k - 1] || ends[k - 1] >= ends[k] || length <= ends[k - 1])
            continue;
        auto& stage = stages[numStages];
        if (stage.convolution.init (sizes[k], ir, length, ends[k - 1] / sizes[k], ends[k]))
        {
            stage.input.assign ((size_t) sizes[k], 0.0f);
            stage.output.assign ((size_t) sizes[k], 0.0f);
            stage.fill = 0;
            stage.spread = stage.convolution.getFirstPartition() >= 2;
            if (stage.spread)
            {
                stage.pendingInput.assign ((size_t) sizes[k], 0.0f);
                stage.nextOutput.assign ((size_t) sizes[k], 0.0f);
            }
            ++numStages;
        }
    }

    if (length > foregroundEnd)
    {
        tail.init (tailSize, ir, length, foregroundEnd / tailSize, length);
        tailInput.assign ((size_t) tailSize, 0.0f);
        tailBackgroundInput.assign ((size_t) tailSize, 0.0f);
        tailOutput.assign ((size_t) tailSize, 0.0f);
        tailBackgroundOutput.assign ((size_t) tailSize, 0.0f);
        tailActive = tail.isActive();
    }

    scratch.assign ((size_t) headSize, 0.0f);
    headFill = tailFill = 0;
    active = true;
    return true;
}

void TwoStageFFTConvolver::process (const float* input, float* output, int n) noexcept
{
    if (! active)
    {
        if (n > 0)
            std::fill (output, output + n, 0.0f);
        return;
    }

    int done = 0;
    while (done < n)
    {
        const int chunk = juce::jmin (n - done, headSize - headFill);
        processHeadChunk (input + done, output + done, chunk);
        done += chunk;
    }
}

void TwoStageFFTConvolver::processHeadChunk (const float* input, float* output, int n) noexcept
{
    // Copy the input first: output may alias it.
    std::copy (input, input + n, headInput.begin() + headFill);
    float* out = scratch.data();
    std::fill (out, out + n, 0.0f);

    // Partition 0 on the partly filled block, the older partitions precomputed.
    head.addPartitionZero (headInput.data(), headFill, n, out);
    for (int i = 0; i < n; ++i)
        out[i] += headRest[(size_t) (headFill + i)];

    for (int k = 0; k < numStages; ++k)
    {
        const float* stageOut = stages[k].output.data() + stages[k].fill;
        for (int i = 0; i < n; ++i)
            out[i] += stageOut[i];
    }

    if (tailActive)
        for (int i = 0; i < n; ++i)
            out[i] += tailOutput[(size_t) (tailFill + i)];

    const float* newInput = headInput.data() + headFill;

    for (int k = 0; k < numStages; ++k)
    {
        auto& stage = stages[k];
        std::copy (newInput, newInput + n, stage.input.begin() + stage.fill);
        stage.fill += n;
    }

    if (tailActive)
    {
        std::copy (newInput, newInput + n, tailInput.begin() + tailFill);
        tailFill += n;
    }

    headFill += n;
    std::copy (out, out + n, output);

    const bool headBlockDone = headFill == headSize;
    if (headBlockDone)
    {
        head.pushInputBlock (headInput.data());
        std::fill (headRest.begin(), headRest.end(), 0.0f);
        head.computeOutputBlock (1, headRest.data());
        std::fill (headInput.begin(), headInput.end(), 0.0f);
        headFill = 0;
    }

    for (int k = 0; k < numStages; ++k)
    {
        auto& stage = stages[k];
        if (stage.spread)
        {
            // Stage blocks are whole numbers of head blocks and start together with them.
            if (headBlockDone)
                advanceSpreadStage (stage);
        }
        else if (stage.fill == stage.convolution.getBlockSize())
        {
            stage.convolution.pushInputBlock (stage.input.data());
            std::fill (stage.output.begin(), stage.output.end(), 0.0f);
            stage.convolution.computeOutputBlock (1, stage.output.data());
            stage.fill = 0;
        }
    }

    if (tailActive && tailFill == tailSize)
    {
        // The result computed from the blocks before this one is due now.
        if (tailPending)
            waitForBackgroundProcessing();

        std::swap (tailOutput, tailBackgroundOutput);
        std::copy (tailInput.begin(), tailInput.end(), tailBackgroundInput.begin());
        tailFill = 0;
        tailPending = true;
        startBackgroundProcessing();
    }
}

void TwoStageFFTConvolver::advanceSpreadStage (Stage& stage) noexcept
{
    // Step s of S (one per head block) while the stage collects its block m: step 1
    // transforms block m - 1, the middle steps accumulate an even share of the
    // partitions for output block m + 1 (partition p >= 2 reads input block m + 1 - p,
    // at most m - 1), step S - 1 transforms it back, and step S plays it and keeps
    // block m for the next round. Same sums in the same order as computing it at once.
    auto& convolution = stage.convolution;
    const int steps = convolution.getBlockSize() / headSize;
    const int step = stage.fill / headSize;

    if (step >= steps)
    {
        std::swap (stage.output, stage.nextOutput);
        std::swap (stage.input, stage.pendingInput);
        stage.fill = 0;
        return;
    }

    constexpr int blocksAhead = 2;
    if (step == 1)
    {
        convolution.pushInputBlock (stage.pendingInput.data());
        convolution.beginOutputBlock();
    }

    // With enough steps the transforms get steps of their own.
    const int firstShare = steps >= 4 ? 2 : 1, lastShare = steps >= 4 ? steps - 2 : steps - 1;
    if (step >= firstShare && step <= lastShare)
    {
        const int first = convolution.getFirstPartition();
        const int count = convolution.getNumPartitions() - first;
        const int shares = lastShare - firstShare + 1, share = step - firstShare;
        convolution.accumulatePartitions (blocksAhead, first + count * share / shares, first + count * (share + 1) / shares);
    }

    if (step == steps - 1)
    {
        std::fill (stage.nextOutput.begin(), stage.nextOutput.end(), 0.0f);
        convolution.finishOutputBlock (stage.nextOutput.data());
    }
}

void TwoStageFFTConvolver::doBackgroundProcessing() noexcept
{
    // Runs while the caller plays tailOutput: works only on the background buffers.
    tail.pushInputBlock (tailBackgroundInput.data());
    std::fill (tailBackgroundOutput.begin(), tailBackgroundOutput.end(), 0.0f);
    tail.computeOutputBlock (2, tailBackgroundOutput.data());
}

} // namespace calvet
