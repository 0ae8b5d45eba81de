#include "effects/convolution/PartitionedConvolution.h"

namespace calvet
{

bool PartitionedConvolution::init (int newBlockSize, const float* ir, int irLength, int first, int endSample)
{
    blockSize = newBlockSize;
    numBins = blockSize + 1;
    firstPartition = first;
    const int fftSize = 2 * blockSize;
    fft = std::make_unique<juce::dsp::FFT> (juce::roundToInt (std::log2 ((double) fftSize)));

    const int end = juce::jmin (irLength, endSample);
    numPartitions = end > first * blockSize ? (end + blockSize - 1) / blockSize : 0;

    filterRe.assign ((size_t) (numPartitions * numBins), 0.0f);
    filterIm.assign ((size_t) (numPartitions * numBins), 0.0f);
    inputRe.assign ((size_t) (numPartitions * numBins), 0.0f);
    inputIm.assign ((size_t) (numPartitions * numBins), 0.0f);
    lastBlock.assign ((size_t) blockSize, 0.0f);
    fftBuffer.assign ((size_t) (2 * fftSize), 0.0f);
    accRe.assign ((size_t) numBins, 0.0f);
    accIm.assign ((size_t) numBins, 0.0f);
    ringPosition = 0;

    for (int p = first; p < numPartitions; ++p)
    {
        std::fill (fftBuffer.begin(), fftBuffer.end(), 0.0f);
        const int start = p * blockSize;
        const int count = juce::jmin (blockSize, end - start);
        // The filter sits in the second half so that, with overlap-save, the last
        // B output points of each inverse transform are the valid ones.
        std::copy (ir + start, ir + start + count, fftBuffer.begin());
        fft->performRealOnlyForwardTransform (fftBuffer.data(), true);
        for (int k = 0; k < numBins; ++k)
        {
            filterRe[(size_t) (p * numBins + k)] = fftBuffer[(size_t) (2 * k)];
            filterIm[(size_t) (p * numBins + k)] = fftBuffer[(size_t) (2 * k + 1)];
        }
    }

    return isActive();
}

void PartitionedConvolution::reset() noexcept
{
    std::fill (inputRe.begin(), inputRe.end(), 0.0f);
    std::fill (inputIm.begin(), inputIm.end(), 0.0f);
    std::fill (lastBlock.begin(), lastBlock.end(), 0.0f);
    ringPosition = 0;
}

void PartitionedConvolution::forward (const float* previousBlock, const float* block, float* re, float* im) noexcept
{
    std::copy (previousBlock, previousBlock + blockSize, fftBuffer.begin());
    std::copy (block, block + blockSize, fftBuffer.begin() + blockSize);
    std::fill (fftBuffer.begin() + 2 * blockSize, fftBuffer.end(), 0.0f);
    fft->performRealOnlyForwardTransform (fftBuffer.data(), true);
    for (int k = 0; k < numBins; ++k)
    {
        re[k] = fftBuffer[(size_t) (2 * k)];
        im[k] = fftBuffer[(size_t) (2 * k + 1)];
    }
}

void PartitionedConvolution::inverseAndAdd (const float* re, const float* im, int from, int count, float* out) noexcept
{
    const int fftSize = 2 * blockSize;
    for (int k = 0; k < numBins; ++k)
    {
        fftBuffer[(size_t) (2 * k)] = re[k];
        fftBuffer[(size_t) (2 * k + 1)] = im[k];
    }
    std::fill (fftBuffer.begin() + 2 * numBins, fftBuffer.end(), 0.0f);
    fft->performRealOnlyInverseTransform (fftBuffer.data());
    juce::ignoreUnused (fftSize);
    const float* valid = fftBuffer.data() + blockSize + from;
    for (int i = 0; i < count; ++i)
        out[i] += valid[i];
}

void PartitionedConvolution::pushInputBlock (const float* block) noexcept
{
    if (numPartitions <= 0)
        return;

    ringPosition = ringPosition + 1 >= numPartitions ? 0 : ringPosition + 1;
    forward (lastBlock.data(), block,
             inputRe.data() + ringPosition * numBins, inputIm.data() + ringPosition * numBins);
    std::copy (block, block + blockSize, lastBlock.begin());
}

void PartitionedConvolution::computeOutputBlock (int blocksAhead, float* out) noexcept
{
    if (! isActive())
        return;

    std::fill (accRe.begin(), accRe.end(), 0.0f);
    std::fill (accIm.begin(), accIm.end(), 0.0f);

    // Output block n = newest + blocksAhead needs input spectrum n - p for partition p,
    // that is ring slot newest - (p - blocksAhead).
    const int firstUsed = juce::jmax (firstPartition, blocksAhead);
    float* const aRe = accRe.data();
    float* const aIm = accIm.data();
    const int bins = numBins;

    for (int p = firstUsed; p < numPartitions; ++p)
    {
        int slot = ringPosition - (p - blocksAhead);
        while (slot < 0)
            slot += numPartitions;

        const float* xr = inputRe.data() + slot * bins;
        const float* xi = inputIm.data() + slot * bins;
        const float* hr = filterRe.data() + p * bins;
        const float* hi = filterIm.data() + p * bins;

        for (int k = 0; k < bins; ++k)
        {
            aRe[k] += xr[k] * hr[k] - xi[k] * hi[k];
            aIm[k] += xr[k] * hi[k] + xi[k] * hr[k];
        }
    }

    inverseAndAdd (aRe, aIm, 0, blockSize, out);
}

void PartitionedConvolution::addPartitionZero (const float* currentBlock, int from, int count, float* out) noexcept
{
    if (numPartitions <= 0 || firstPartition > 0)
        return;

    forward (lastBlock.data(), currentBlock, accRe.data(), accIm.data());
    const int bins = numBins;
    for (int k = 0; k < bins; ++k)
    {
        const float xr = accRe[(size_t) k], xi = accIm[(size_t) k];
        const float hr = filterRe[(size_t) k], hi = filterIm[(size_t) k];
        accRe[(size_t) k] = xr * hr - xi * hi;
        accIm[(size_t) k] = xr * hi + xi * hr;
    }
    inverseAndAdd (accRe.data(), accIm.data(), from, count, out);
}

} // namespace calvet
