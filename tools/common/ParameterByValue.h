#pragma once

#include "core/VardexAudioProcessor.h"
#include "core/QuixAudioParameter.h"

namespace vardextools
{
/** Sets a parameter by its real value, whatever its type: bisection on the parameter's own
    conversion, with the ends taken exactly so switches read exactly 0 or 1. Returns false
    for an unknown ID. For the content tool, tests and benchmarks that build patches. */
inline bool setReal (VardexAudioProcessor& processor, const juce::String& id, float real)
{
    auto* parameter = processor.getPluginState().getParameter (id);
    if (parameter == nullptr)
        return false;

    for (float end : { 0.0f, 1.0f })
        if (parameter->getRealValueFor (end) == real)
        {
            parameter->setValue (end);
            return true;
        }

    float lo = 0.0f, hi = 1.0f;
    const bool rising = parameter->getRealValueFor (1.0f) >= parameter->getRealValueFor (0.0f);
    for (int i = 0; i < 40; ++i)
    {
        const float mid = 0.5f * (lo + hi);
        if ((parameter->getRealValueFor (mid) < real) == rising) lo = mid; else hi = mid;
    }
    parameter->setValue (0.5f * (lo + hi));
    return true;
}
}
