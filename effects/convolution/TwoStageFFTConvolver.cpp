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
    mid = {};
    tail = {};
    headInput.clear(); headRest.clear(); midInput.clear(); midOutput.clear();
    tailInput.clear(); tailBackgroundInput.clear(); tailOutput.clear(); tailBackgroundOutput.clear();
    headFill = midFill = tailFill = 0;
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
    headSize = nextPowerOfTwoAtLeast (headBlockSize, 1);
    tailSize = nextPowerOfTwoAtLeast (juce::jmax (tailBlockSize, headSize), headSize);
    midSize = juce::jmin (headSize * 8, tailSize);

    const int foregroundEnd = 2 * tailSize; // the calling thread covers [0, 2T)
    const int headEnd = midSize > headSize ? midSize : foregroundEnd; // head: [0, 8H)

    head.init (headSize, ir, length, 0, headEnd);
    headInput.assign ((size_t) headSize, 0.0f);
    headRest.assign ((size_t) headSize, 0.0f);

    if (midSize > headSize && length > headEnd)
    {
        mid.init (midSize, ir, length, headEnd / midSize, foregroundEnd);
        midInput.assign ((size_t) midSize, 0.0f);
        midOutput.assign ((size_t) midSize, 0.0f);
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
    headFill = midFill = tailFill = 0;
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

    if (mid.isActive())
        for (int i = 0; i < n; ++i)
            out[i] += midOutput[(size_t) (midFill + i)];

    if (tailActive)
        for (int i = 0; i < n; ++i)
            out[i] += tailOutput[(size_t) (tailFill + i)];

    const float* newInput = headInput.data() + headFill;

    if (mid.isActive())
    {
        std::copy (newInput, newInput + n, midInput.begin() + midFill);
        midFill += n;
    }

    if (tailActive)
    {
        std::copy (newInput, newInput + n, tailInput.begin() + tailFill);
        tailFill += n;
    }

    headFill += n;
    std::copy (out, out + n, output);

    if (headFill == headSize)
    {
        head.pushInputBlock (headInput.data());
        std::fill (headRest.begin(), headRest.end(), 0.0f);
        head.computeOutputBlock (1, headRest.data());
        std::fill (headInput.begin(), headInput.end(), 0.0f);
        headFill = 0;
    }

    if (mid.isActive() && midFill == midSize)
    {
        mid.pushInputBlock (midInput.data());
        std::fill (midOutput.begin(), midOutput.end(), 0.0f);
        mid.computeOutputBlock (1, midOutput.data());
        midFill = 0;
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

void TwoStageFFTConvolver::doBackgroundProcessing() noexcept
{
    // Runs while the caller plays tailOutput: works only on the background buffers.
    tail.pushInputBlock (tailBackgroundInput.data());
    std::fill (tailBackgroundOutput.begin(), tailBackgroundOutput.end(), 0.0f);
    tail.computeOutputBlock (2, tailBackgroundOutput.data());
}

} // namespace calvet
