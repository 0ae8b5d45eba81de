/*
 * Convolves a stream with one stretch of an impulse response, block by block, in the frequency
 * domain. After init has turned the response into partition spectra, each completed input block is
 * transformed into a ring of input spectra. An output block sums ring slots times their matching
 * partitions, transforms back and adds to the caller's buffer. The stepwise and zero-latency paths
 * share one accumulator and the transforms share scratch buffers, so calls on one object must not
 * overlap.
 */
#include "effects/convolution/PartitionedConvolution.h"

namespace calvet
{

using Complex = juce::dsp::Complex<float>;

bool PartitionedConvolution::init (int newBlockSize, const float* ir, int irLength, int first, int endSample)
{
    blockSize = newBlockSize;
    numBins = blockSize + 1;
    firstPartition = first;
    halfFft = std::make_unique<juce::dsp::FFT> (juce::roundToInt (std::log2 ((double) blockSize)));

    twiddles.resize ((size_t) blockSize);
    for (int k = 0; k < blockSize; ++k)
    {
        const double angle = -juce::MathConstants<double>::pi * k / blockSize;
        twiddles[(size_t) k] = Complex ((float) std::cos (angle), (float) std::sin (angle));
    }
    packed.assign ((size_t) blockSize, Complex());
    transformed.assign ((size_t) blockSize, Complex());

    const int end = juce::jmin (irLength, endSample);
    // Counts partitions from the start of the response, not from first, so p indexes the filter
    // arrays directly. With B = 64, first = 1 and end = 200 this gives 263 / 64 = 4, of which 1 to
    // 3 are used.
    numPartitions = end > first * blockSize ? (end + blockSize - 1) / blockSize : 0;

    filterRe.assign ((size_t) (numPartitions * numBins), 0.0f);
    filterIm.assign ((size_t) (numPartitions * numBins), 0.0f);
    inputRe.assign ((size_t) (numPartitions * numBins), 0.0f);
    inputIm.assign ((size_t) (numPartitions * numBins), 0.0f);
    lastBlock.assign ((size_t) blockSize, 0.0f);
    segment.assign ((size_t) (2 * blockSize), 0.0f);
    accRe.assign ((size_t) numBins, 0.0f);
    accIm.assign ((size_t) numBins, 0.0f);
    ringPosition = 0;

    std::vector<float> partition ((size_t) blockSize), zeros ((size_t) blockSize, 0.0f);
    for (int p = first; p < numPartitions; ++p)
    {
        std::fill (partition.begin(), partition.end(), 0.0f);
        const int start = p * blockSize;
        const int count = juce::jmin (blockSize, end - start);
        std::copy (ir + start, ir + start + count, partition.begin());
        // The filter sits in the first half so that, with overlap-save, the last B
        // output points of each inverse transform are the valid ones.
        forward (partition.data(), zeros.data(), filterRe.data() + p * numBins, filterIm.data() + p * numBins);
    }

    return isActive();
}

// Forgets the input history but keeps the filter spectra, so no new init is needed. The
// accumulator is left alone; beginOutputBlock clears it.
void PartitionedConvolution::reset() noexcept
{
    std::fill (inputRe.begin(), inputRe.end(), 0.0f);
    std::fill (inputIm.begin(), inputIm.end(), 0.0f);
    std::fill (lastBlock.begin(), lastBlock.end(), 0.0f);
    ringPosition = 0;
}

void PartitionedConvolution::forward (const float* previousBlock, const float* block, float* re, float* im) noexcept
{
    const int b = blockSize;
    std::copy (previousBlock, previousBlock + b, segment.begin());
    std::copy (block, block + b, segment.begin() + b);

    for (int n = 0; n < b; ++n)
        packed[(size_t) n] = Complex (segment[(size_t) (2 * n)], segment[(size_t) (2 * n + 1)]);
    halfFft->perform (packed.data(), transformed.data(), false);

    for (int k = 0; k <= b; ++k)
    {
        // The B-point result repeats with period B: k = 0 and k = B both read bin 0, and only the
        // twiddle, 1 against -1, tells them apart.
        const Complex zk = transformed[(size_t) (k % b)];
        const Complex zc = std::conj (transformed[(size_t) ((b - k) % b)]);
        const Complex even = (zk + zc) * 0.5f;
        const Complex oddTimesI = (zk - zc) * 0.5f;             // i * odd
        const Complex odd (oddTimesI.imag(), -oddTimesI.real()); // divide by i
        const Complex w = k < b ? twiddles[(size_t) k] : Complex (-1.0f, 0.0f);
        const Complex x = even + w * odd;
        re[k] = x.real();
        im[k] = x.imag();
    }
}

void PartitionedConvolution::inverseAndAdd (const float* re, const float* im, int from, int count, float* out) noexcept
{
    const int b = blockSize;
    for (int k = 0; k < b; ++k)
    {
        const Complex xk (re[k], im[k]);
        const Complex xc (re[b - k], -im[b - k]);
        const Complex even = (xk + xc) * 0.5f;
        // The conjugate twiddle undoes the rotation that forward applied to the odd samples.
        const Complex odd = (xk - xc) * 0.5f * std::conj (twiddles[(size_t) k]);
        packed[(size_t) k] = even + Complex (-odd.imag(), odd.real()); // even + i * odd
    }
    halfFft->perform (packed.data(), transformed.data(), true);

    // Output samples B + from .. B + from + count - 1 of the 2B-point result.
    for (int i = 0; i < count; ++i)
    {
        // With B = 64, from = 0 and i = 3, t is 67, so the sample is the imaginary part of point
        // 33.
        const int t = b + from + i;
        const Complex z = transformed[(size_t) (t >> 1)];
        out[i] += (t & 1) ? z.imag() : z.real();
    }
}

void PartitionedConvolution::pushInputBlock (const float* block) noexcept
{
    if (numPartitions <= 0)
        return;

    // Steps before writing, so the oldest spectrum is the one overwritten.
    ringPosition = ringPosition + 1 >= numPartitions ? 0 : ringPosition + 1;
    forward (lastBlock.data(), block,
             inputRe.data() + ringPosition * numBins, inputIm.data() + ringPosition * numBins);
    // Must follow forward, which still needs the block before this one as its first half.
    std::copy (block, block + blockSize, lastBlock.begin());
}

void PartitionedConvolution::computeOutputBlock (int blocksAhead, float* out) noexcept
{
    if (! isActive())
        return;

    beginOutputBlock();
    accumulatePartitions (blocksAhead, firstPartition, numPartitions);
    finishOutputBlock (out);
}

void PartitionedConvolution::beginOutputBlock() noexcept
{
    std::fill (accRe.begin(), accRe.end(), 0.0f);
    std::fill (accIm.begin(), accIm.end(), 0.0f);
}

// Adds to what earlier ranges left, so beginOutputBlock must come first. Partitions below
// blocksAhead are skipped, since they would need input not yet pushed.
void PartitionedConvolution::accumulatePartitions (int blocksAhead, int from, int to) noexcept
{
    // Output block n = newest + blocksAhead needs input spectrum n - p for partition p,
    // that is ring slot newest - (p - blocksAhead).
    const int firstUsed = juce::jmax (firstPartition, blocksAhead, from);
    const int end = juce::jmin (to, numPartitions);
    float* const aRe = accRe.data();
    float* const aIm = accIm.data();
    const int bins = numBins;

    for (int p = firstUsed; p < end; ++p)
    {
        // With 4 partitions, ringPosition 0 and blocksAhead 1, partition 3 gives -2 and wraps to
        // slot 2, the block pushed two before the newest.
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
}

void PartitionedConvolution::finishOutputBlock (float* out) noexcept
{
    if (isActive())
        inverseAndAdd (accRe.data(), accIm.data(), 0, blockSize, out);
}

// Can be repeated while a block fills, since neither the ring nor lastBlock changes. The zero
// padding does no harm because an output sample depends on no later input. It overwrites the
// accumulator, so it must not come between beginOutputBlock and finishOutputBlock.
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
