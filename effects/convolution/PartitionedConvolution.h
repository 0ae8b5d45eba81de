#pragma once

#include <juce_dsp/juce_dsp.h>
#include <vector>

namespace calvet
{

/** One uniformly partitioned stage of an overlap-save FFT convolution: the impulse
    response segment [firstPartition * B, end) cut into partitions of B samples, each
    held as the spectrum of a 2B-point FFT. The stage is fed whole input blocks of B
    samples; because its first partition starts at least one block into the response,
    the output block it computes only needs input that has already arrived.
    Spectra are kept as split real / imaginary arrays so the multiply-accumulate loop
    vectorises. Everything is sized in init(); processing never allocates (for FFT
    sizes up to 16384 points; larger stages only run on the background thread). */
class PartitionedConvolution
{
public:
    /** blockSize must be a power of two. Returns false when the segment is empty. */
    bool init (int blockSize, const float* impulseResponse, int impulseLength, int firstPartition, int endSample);
    void reset() noexcept;
    bool isActive() const noexcept { return numPartitions > firstPartition; }
    int getBlockSize() const noexcept { return blockSize; }

    /** Adds a completed input block (B samples) to the history of input spectra. */
    void pushInputBlock (const float* block) noexcept;

    /** Computes the output block that lies 'blocksAhead' blocks after the last pushed
        input block (1: the block now starting), from the partitions at or beyond
        'blocksAhead'; adds it into out (B samples). */
    void computeOutputBlock (int blocksAhead, float* out) noexcept;

    /** computeOutputBlock in steps, so its work can be spread over several calls: begin,
        then accumulate the partitions [from, to) (clamped to the ones computeOutputBlock
        uses, in any number of consecutive ranges), then finish adds the block into out.
        The sum per bin runs in the same order, so the samples are the same. */
    void beginOutputBlock() noexcept;
    void accumulatePartitions (int blocksAhead, int from, int to) noexcept;
    void finishOutputBlock (float* out) noexcept;

    int getFirstPartition() const noexcept { return firstPartition; }
    int getNumPartitions() const noexcept { return numPartitions; }

    /** Partial-block support for zero latency: output of partition 0 only, for the
        current (possibly incomplete) input block given as a full B-sample block
        padded with zeros; adds samples [from, from + count) of it into out. */
    void addPartitionZero (const float* currentBlock, int from, int count, float* out) noexcept;

private:
    void forward (const float* previousBlock, const float* block, float* re, float* im) noexcept;
    void inverseAndAdd (const float* re, const float* im, int from, int count, float* out) noexcept;

    int blockSize = 0, numBins = 0, numPartitions = 0, firstPartition = 0;
    // Real transforms of 2B points run as complex transforms of B points on the
    // even/odd samples, with one twiddle pass: half the work of a full complex one.
    std::unique_ptr<juce::dsp::FFT> halfFft;
    std::vector<juce::dsp::Complex<float>> twiddles;  // e^{-i pi k / B}, k < B
    std::vector<juce::dsp::Complex<float>> packed, transformed;
    std::vector<float> filterRe, filterIm;   // numPartitions x numBins
    std::vector<float> inputRe, inputIm;     // ring of numPartitions spectra
    int ringPosition = 0;                    // slot of the newest pushed spectrum
    std::vector<float> lastBlock;            // previous input block (B)
    std::vector<float> segment;              // 2B time samples
    std::vector<float> accRe, accIm;         // accumulation spectrum
};

} // namespace calvet
