// An envelope or expression-curve shape as saved in states, presets and envelope files.
#include "fuzz/support/FuzzSupport.h"
#include "core/XmlText.h"
#include "engine/modulation/EnvelopeStages.h"
#include <cmath>

using calvet::EnvelopeStages;

VARDEX_FUZZ_TARGET (envelope_xml)
{
    vardexfuzz::initialiseOnce();
    auto xml = calvet::parseXmlText (vardexfuzz::asText (data, size));
    if (xml == nullptr)
        return;

    for (int shape : { (int) EnvelopeStages::mainEnvelopeShape, (int) EnvelopeStages::modulationEnvelopeShape,
                       (int) EnvelopeStages::expressionShape })
    {
        EnvelopeStages stages ("fuzzEnv", shape, shape == EnvelopeStages::expressionShape);
        stages.setDefaultShape (shape);
        stages.loadFromXml (*xml);

        // The players read two points and every point they reach; loop indices stay inside.
        const int n = stages.getNumPoints();
        FUZZ_CHECK (n >= EnvelopeStages::minPoints && n <= EnvelopeStages::maxPoints);
        FUZZ_CHECK (stages.getLoopStart() >= 0 && stages.getLoopStart() <= stages.getLastPointIndex());
        FUZZ_CHECK (stages.getLoopEnd() >= -1 && stages.getLoopEnd() <= stages.getLastPointIndex());
        for (int i = 0; i < n; ++i)
        {
            FUZZ_CHECK (std::isfinite (stages.getTime (i)));
            FUZZ_CHECK (std::isfinite (stages.getAmp (i)));
            FUZZ_CHECK (std::isfinite (stages.getCurve (i)));
        }
        FUZZ_CHECK (std::isfinite (stages.getTimeToLoopStart()));

        if (stages.hasLookupTable())
        {
            stages.updateLookupTable (EnvelopeStages::defaultLookupTableSize);
            for (int i = 0; i < EnvelopeStages::defaultLookupTableSize; ++i)
                FUZZ_CHECK (std::isfinite (stages.getLookupValue (i)));
        }

        // What was loaded saves as an element that loads back to the same shape.
        auto saved = stages.createXml();
        EnvelopeStages reloaded ("fuzzEnv", shape, shape == EnvelopeStages::expressionShape);
        reloaded.loadFromXml (*saved);
        FUZZ_CHECK (reloaded.createXml()->isEquivalentTo (saved.get(), false));
    }
}
