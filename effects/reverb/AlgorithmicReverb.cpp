/*
 * Runs a mono sum of the input through a pre-delay, filters and diffusion allpasses into a loop of
 * two halves, each fed by the other, and builds both outputs from weighted taps on the loop's
 * lines. A Design holds what differs between the plate, AR1 and room variants; the constructor
 * builds the diffusers from it and setSampleRate turns its lengths into delays and tap positions.
 * processStereo does the audio work one sample at a time and carries the loop in feedbackSample
 * from one sample, and one call, to the next. The setters store base values that processStereo
 * combines with per-sample modulation.
 */
#include "effects/reverb/AlgorithmicReverb.h"
#include <cmath>

namespace calvet
{

// Everything after the initialiser reads the member design, because d has been moved from. The
// diffusers must exist before the setSampleRate call at the end, which sizes them by index.
AlgorithmicReverb::AlgorithmicReverb (Design d) : design (std::move (d))
{
    for (const auto& spec : design.inputAllpasses)
    {
        inputDiffusers.push_back (std::make_unique<AllpassFilterDelay>());
        inputDiffusers.back()->coefficient = spec.gain;
    }

    decayDiffuser1.coefficient = decayDiffuser2.coefficient = design.decayDiffuserGain;
    modulatedAllpass1.coefficient = modulatedAllpass2.coefficient = design.modulatedGain;

    bandwidthFilter.coefficient = 0.99f;
    dampingFilter1.coefficient = dampingFilter2.coefficient = 0.8f;
    highPassFilter.coefficient = design.highPassCoefficient;
    leftOutputFilter.coefficient = rightOutputFilter.coefficient = 0.6f;

    // Qualified because virtual dispatch does not reach a subclass during construction; this gives
    // the lines and taps valid lengths before the first real rate arrives.
    AlgorithmicReverb::setSampleRate (44100.0);
}

// Lengths are samples at 44.1 kHz divided by 44.1, which gives milliseconds: 6241 becomes about
// 141.5 ms, so 6241 samples at 44.1 kHz and 12482 at 88.2 kHz.
void AlgorithmicReverb::setSampleRate (double rate)
{
    ReverbBase::setSampleRate (rate);
    lfo.setSampleRate (rate);
    lfo.setFrequency (design.lfoFrequency);

    preDelay.setSampleRate (rate);
    preDelay.setMaximumDelay (500.0);
    preDelay.updateDelay();

    for (size_t i = 0; i < inputDiffusers.size(); ++i)
    {
        auto& line = *inputDiffusers[i];
        const auto& spec = design.inputAllpasses[i];
        line.setSampleRate (rate);
        line.setMaximumDelay (spec.samples / 44.1);
        // The buffer keeps the full length while the set factor shortens only the delay: 210 with
        // a factor of 0.5 gives room for 4.76 ms and a delay of 2.38 ms.
        line.setDelay (spec.setFactor * spec.samples / 44.1);
    }

    for (int i = 0; i < 4; ++i)
    {
        longDelays[i].setSampleRate (rate);
        longDelays[i].setMaximumDelay (longDelaySamples[i] / 44.1);
        longDelays[i].setDelay (design.longDelaySetFactors[(size_t) i] * longDelaySamples[i] / 44.1);
    }

    AllpassFilterDelay* decay[2] = { &decayDiffuser1, &decayDiffuser2 };
    AllpassFilterDelay* modulated[2] = { &modulatedAllpass1, &modulatedAllpass2 };
    for (int i = 0; i < 2; ++i)
    {
        decay[i]->setSampleRate (rate);
        decay[i]->setMaximumDelay (decayDiffuserSamples[i] / 44.1);
        decay[i]->setDelay (design.decayDiffuserSetFactor * decayDiffuserSamples[i] / 44.1);

        modulated[i]->setSampleRate (rate);
        // The extra 30 ms is room for the LFO excursion. setModulation only stores the depth and
        // does not resize the line, so a depth raised later has to fit in this margin.
        modulated[i]->setMaximumDelay (modulatedSamples[i] / 44.1 + modulationDepthMs + 30.0);
        modulated[i]->setDelay (modulatedSamples[i] / 44.1 + modulationDepthMs);
    }

    // One flat list, left taps first and then right; readTaps relies on that order. A tap at 394
    // with scale 0.5 becomes 197 samples at 44.1 kHz.
    tapDelays.clear();
    for (const auto* taps : { &design.leftTaps, &design.rightTaps })
        for (const auto& tap : *taps)
            tapDelays.push_back ((float) (design.tapScale * tap.samplesAt44k / 44100.0f * (float) rate));

    clear();
}

// The ramp is read only while pre-delay modulation is connected, as the base it is added to;
// without modulation the delay set here applies directly.
void AlgorithmicReverb::setPreDelay (float milliseconds)
{
    preDelayRamp.setTarget (milliseconds);
    preDelay.setDelay (milliseconds);
}

void AlgorithmicReverb::setHighCut (float value)
{
    // The stored value is the one after squaring, so modulation is added on the coefficient's
    // scale: with squaring, 0.5 is kept as 0.25.
    const float v = design.squaredHighCut ? value * value : value;
    highCutValue = v;
    bandwidthFilter.coefficient = v;
}

void AlgorithmicReverb::setDamping (float value)
{
    const float d = value * value;
    dampingRamp.setTarget (d);
    dampingFilter1.coefficient = dampingFilter2.coefficient = d;
}

void AlgorithmicReverb::clear()
{
    // Designs that skip the restart let the LFO phase run on through a clear.
    if (design.clearRestartsLfo)
        lfo.restart();

    bandwidthFilter.state = dampingFilter1.state = dampingFilter2.state = 0.0f;
    preDelay.clear();
    for (auto& line : inputDiffusers)
        line->clear();
    for (auto& line : longDelays)
        line.clear();
    decayDiffuser1.clear();
    decayDiffuser2.clear();
    modulatedAllpass1.clear();
    modulatedAllpass2.clear();
}

const InterpolatedDelay& AlgorithmicReverb::lineFor (Line line) const noexcept
{
    switch (line)
    {
        case D1: return longDelays[0];
        case D2: return longDelays[1];
        case D3: return longDelays[2];
        case D4: return longDelays[3];
        case AP4: return decayDiffuser1;
        case AP5: return decayDiffuser2;
    }
    return longDelays[0];
}

float AlgorithmicReverb::readTaps (const std::vector<Tap>& taps) const noexcept
{
    // The side is recognised by the vector's address, so callers must pass the design's own lists;
    // a copy of leftTaps would be read with the right side's delays. With seven left taps, the
    // right side starts at index 7.
    const size_t offset = &taps == &design.leftTaps ? 0 : design.leftTaps.size();
    float sum = 0.0f;
    for (size_t i = 0; i < taps.size(); ++i)
        sum += taps[i].weight * lineFor (taps[i].line).readTap (tapDelays[offset + i]);
    return sum;
}

void AlgorithmicReverb::processStereo (float* left, float* right, int numSamples)
{
    if (numSamples <= 0)
        return;

    const float* sizeMod = getModulation (sizeDestination);
    const float* preDelayMod = getModulation (preDelayDestination);
    const float* mixMod = getModulation (mixDestination);
    const float* widthMod = getModulation (widthDestination);
    const float* highCutMod = getModulation (highCutDestination);
    const float* dampingMod = getModulation (dampingDestination);

    const double mod1Base = modulatedSamples[0] / 44.1;
    const double mod2Base = modulatedSamples[1] / 44.1;

    for (int i = 0; i < numSamples; ++i)
    {
        // Modulation step.
        float s = sizeRamp.getNextValue();
        if (sizeMod != nullptr)
            s += sizeMod[i];
        // s scales the signal entering each half, so one trip round the loop applies it twice: 0.9
        // gives 0.81. A size of 0.8 with modulation of 0.5 would reach 1.3 and is held at 0.999.
        s = juce::jlimit (-maximumDecay, maximumDecay, s);

        if (preDelayMod != nullptr)
        {
            const float p = preDelayRamp.getNextValue();
            // Full modulation spans 499 ms, and the limit stays below the 500 ms the line was
            // sized for.
            preDelay.setDelay (juce::jlimit (0.0, 499.0, (double) (preDelayMod[i] * 499.0f + p)));
        }

        if (mixMod != nullptr)
        {
            // Dry stays full up to a mix of one half, then fades, while wet rises and then holds.
            // At 0.25, dry is 1 and wetQuarter 0.125; at 0.75, dry is 0.5 and wetQuarter 0.25.
            const float mm = juce::jlimit (0.0f, 1.0f, mixMod[i] + mixValue);
            dryHalf = juce::jmin (1.0f - mm, 0.5f);
            wetQuarter = juce::jmin (mm, 0.5f) * 0.5f;
            dryRamp.setTarget (2.0f * dryHalf);
            directWetRamp.setTarget ((widthValue + 1.0f) * 1.5f * wetQuarter);
            crossWetRamp.setTarget ((1.0f - widthValue) * 1.5f * wetQuarter);
        }

        // Must follow the mix step: it reuses dryHalf and wetQuarter and replaces the wet targets
        // just set from the unmodulated width.
        if (widthMod != nullptr)
        {
            const float w = juce::jlimit (design.widthMin, design.widthMax, widthMod[i] + widthValue);
            dryRamp.setTarget (2.0f * dryHalf);
            directWetRamp.setTarget (juce::jmin (w + 1.0f, 2.0f) * 1.5f * wetQuarter);
            crossWetRamp.setTarget (juce::jmax (1.0f - w, 0.0f) * 1.5f * wetQuarter);
        }

        // Coefficients at or above 1 would stop the filters from passing anything, or
        // make them unstable: keep them inside (0.01, 0.99).
        if (highCutMod != nullptr)
            bandwidthFilter.coefficient = juce::jlimit (0.01f, 0.99f, highCutMod[i] + highCutValue);

        if (dampingMod != nullptr)
            dampingFilter1.coefficient = juce::jlimit (0.01f, 0.99f, dampingRamp.getNextValue() + dampingMod[i]);

        // Input.
        const float u = preDelay.processSample (left[i] + right[i]);
        const float b = bandwidthFilter.process (u);
        float x = b - highPassFilter.process (b);

        for (auto& line : inputDiffusers)
            x = line->processSample (x);

        const float l = lfo.getNextSample();
        const double depth = modulationDepthMs + design.baseExcursionMs;

        // First half.
        float a;
        if (design.firstHalfModulated)
        {
            // Only the positive half of the LFO lengthens the line; during the negative half it
            // rests at its base length.
            const double e = juce::jmax (0.0, depth * (double) l);
            modulatedAllpass1.setDelay (mod1Base + e);
            a = modulatedAllpass1.processSample (s * feedbackSample + x);
            a = longDelays[0].processSample (a);
            a = dampingFilter1.process (a);
        }
        else
        {
            // feedbackSample is the second half's output from the previous sample, which is what
            // closes the loop.
            a = longDelays[0].processSample (s * feedbackSample + x);
            a = dampingFilter1.process (a);
        }
        a = decayDiffuser1.processSample (a);
        a = longDelays[1].processSample (a);

        // Second half.
        const double e2 = design.bipolarExcursion ? depth * (double) l : juce::jmax (0.0, depth * (double) l);
        modulatedAllpass2.setDelay (mod2Base + e2);
        // The diffused input enters this half too, beside the first half's output from the same
        // sample.
        float c = modulatedAllpass2.processSample (s * a + x);
        c = longDelays[2].processSample (c);
        c = dampingFilter2.process (c);
        c = decayDiffuser2.processSample (c);
        feedbackSample = longDelays[3].processSample (c);

        float tl = readTaps (design.leftTaps);
        float tr = readTaps (design.rightTaps);

        if (design.outputFilters)
        {
            tl = leftOutputFilter.process (tl);
            tr = rightOutputFilter.process (tr);
        }

        const float dry = dryRamp.getNextValue();
        const float direct = directWetRamp.getNextValue();
        const float cross = crossWetRamp.getNextValue();
        const float inL = left[i], inR = right[i];
        left[i] = direct * tl + cross * tr + dry * inL;
        right[i] = direct * tr + cross * tl + dry * inR;
    }

    // A non-finite value in the loop would ring forever: start the tank again empty.
    if (! std::isfinite (feedbackSample) || ! std::isfinite (highPassFilter.state)
        || ! std::isfinite (leftOutputFilter.state) || ! std::isfinite (rightOutputFilter.state))
    {
        // clear() does not touch these four values, so they are zeroed here; a bad feedbackSample
        // would otherwise re-enter the emptied lines on the next sample.
        feedbackSample = 0.0f;
        highPassFilter.state = leftOutputFilter.state = rightOutputFilter.state = 0.0f;
        clear();
    }
}

//==============================================================================
AlgorithmicReverb::Design DattorroPlateReverb::makeDesign()
{
    Design d;
    d.lfoFrequency = 0.8f;
    d.baseExcursionMs = 12.0 / 44.1;
    d.highPassCoefficient = 0.9f;
    d.inputAllpasses = { { 210, 1, 0.75f }, { 158, 1, 0.75f }, { 561, 1, 0.625f }, { 410, 1, 0.625f } };
    d.decayDiffuserGain = 0.5f;
    d.modulatedGain = 0.7f;
    const float w = 0.6f;
    // The right list mirrors this one with the halves exchanged (D1 with D3, D2 with D4, AP4 with
    // AP5) and the same signs, so the sides differ but balance. Each position must stay inside its
    // line: 4401 of D1's 6241.
    d.leftTaps = { { D1, 394, w }, { D1, 4401, w }, { AP4, 2831, -w }, { D2, 2954, w },
                   { D3, 2945, -w }, { AP5, 277, -w }, { D4, 1578, -w } };
    d.rightTaps = { { D3, 522, w }, { D3, 5368, w }, { AP5, 1817, -w }, { D4, 3956, w },
                    { D1, 3124, -w }, { AP4, 496, -w }, { D2, 179, -w } };
    return d;
}

// makeDesign is static, so it can run before the base class is constructed.
DattorroPlateReverb::DattorroPlateReverb() : AlgorithmicReverb (makeDesign()) {}

AlgorithmicReverb::Design AR1Reverb::makeDesign()
{
    Design d;
    d.lfoFrequency = 0.5f;
    d.baseExcursionMs = 24.0 / 44.1;
    d.highPassCoefficient = 0.95f;
    d.inputAllpasses = { { 210, 1, 0.75f }, { 158, 1, 0.75f }, { 561, 1, 0.625f }, { 410, 1, 0.625f },
                         { 105, 1, 0.35f }, { 77, 1, 0.35f } };
    d.decayDiffuserGain = 0.5f;
    d.modulatedGain = 0.6f;
    d.squaredHighCut = true;
    d.outputFilters = true;
    const float a = 0.6f, b = 1.2f;
    d.leftTaps = { { D1, 394, a }, { D1, 4401, b }, { D2, 2253, b }, { D2, 2954, a }, { D2, 394, a },
                   { D4, 2954, a }, { AP4, 2831, -b }, { AP5, 277, -b }, { D3, 2945, -b }, { D4, 1578, -b } };
    d.rightTaps = { { D3, 522, a }, { D3, 5368, b }, { D4, 3753, b }, { D4, 3956, a }, { D1, 3956, a },
                    { D4, 522, a }, { AP5, 1817, -b }, { AP4, 496, -b }, { D1, 3124, -b }, { D2, 179, -b } };
    return d;
}

AR1Reverb::AR1Reverb() : AlgorithmicReverb (makeDesign()) {}

AlgorithmicReverb::Design RoomReverb::makeDesign()
{
    // Starts from the plate's design and keeps its tap lists and weights; the lines below override
    // the rest.
    Design d = DattorroPlateReverb::makeDesign();
    d.lfoFrequency = 0.8f;
    d.baseExcursionMs = 6.0 / 44.1;
    d.highPassCoefficient = 0.95f;
    d.tapScale = 0.5f;
    d.inputAllpasses = { { 210, 0.5f, 0.7f }, { 158, 1, 0.7f } };
    // The taps are halved as well, so they still fall inside the shortened lines: 4401 becomes
    // 2200.5, within D1's 3120.5.
    d.longDelaySetFactors = { 0.5f, 0.5f, 0.75f, 0.75f };
    d.decayDiffuserSetFactor = 0.5f;
    d.decayDiffuserGain = 0.4f;
    d.modulatedGain = 0.5f;
    d.firstHalfModulated = false;
    d.bipolarExcursion = true;
    d.clearRestartsLfo = false;
    d.widthMin = 0.0f;
    // No upper limit here; processStereo caps the gains instead, so any width above 1 gives a
    // direct factor of 2 and no cross signal.
    d.widthMax = std::numeric_limits<float>::max();
    return d;
}

RoomReverb::RoomReverb() : AlgorithmicReverb (makeDesign()) {}

} // namespace calvet
