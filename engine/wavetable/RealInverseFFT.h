#pragma once

#include <vector>

namespace calvet
{

/** The real signal of a one-sided spectrum, for one power-of-two length N:

        y[m] = Re (sum over j < bins of X[j] e^(-2 pi i jm / N)),  m = 0 .. N - 1,

    with bins at most N / 2 (bin 0 counts once, as it is). It folds the spectrum into a
    Hermitian one and runs a single complex transform of N / 2 points on twiddles computed
    once, so a band-limited table costs less than half a complex transform of N points.
    One instance per thread: synthesise uses the instance's work arrays. */
class RealInverseFFT
{
public:
    explicit RealInverseFFT (int length);

    int getLength() const noexcept { return n; }

    /** Writes y[0 .. N - 1] into out from the first bins of re / im. */
    void synthesise (const double* re, const double* im, int bins, double* out) noexcept;

private:
    void transformHalf() noexcept;

    int n, half;
    std::vector<double> cosN, sinN;   // cos, sin (2 pi q / N), q < N / 2
    std::vector<int> reversed;        // bit-reversed order of N / 2 points
    std::vector<double> workRe, workIm;
};

} // namespace calvet
