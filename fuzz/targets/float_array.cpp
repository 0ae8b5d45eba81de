// Drawn shapes and per-voice settings saved as comma-separated float texts, and an
// edited wavetable saved as a list of 2048-value frames.
#include "fuzz/support/FuzzSupport.h"
#include "core/XmlText.h"
#include "core/FloatArrayParameter.h"
#include "core/MultiFloatArrayParameter.h"

using calvet::FloatArrayParameter;
using calvet::MultiFloatArrayParameter;

VARDEX_FUZZ_TARGET (float_array)
{
    vardexfuzz::initialiseOnce();
    const auto text = vardexfuzz::asText (data, size);

    // Audio-thread readers take the values as they are: they must be finite.
    for (bool fullPrecision : { true, false })
    {
        FloatArrayParameter array ("fuzzArray", 64, 0.5f, fullPrecision);
        array.setFromString (text);
        FUZZ_CHECK (vardexfuzz::allFinite (array.values, array.length));

        const auto saved = array.toString();
        FloatArrayParameter reloaded ("fuzzArray", 64, 0.5f, fullPrecision);
        reloaded.setFromString (saved);
        FUZZ_CHECK (reloaded.toString() == saved);
    }

    if (auto xml = calvet::parseXmlText (text))
    {
        MultiFloatArrayParameter frames (xml->getTagName().isNotEmpty() ? xml->getTagName() : juce::String ("fuzzFrames"));
        frames.loadFromXml (xml.get());
        FUZZ_CHECK (frames.getNumFrames() >= 0 && frames.getNumFrames() <= MultiFloatArrayParameter::maxFrames);
        for (int i = 0; i < frames.getNumFrames(); ++i)
        {
            auto* frame = frames.getFrame (i);
            FUZZ_CHECK (frame != nullptr && frame->length == frames.frameLength);
            if (frame != nullptr)
                FUZZ_CHECK (vardexfuzz::allFinite (frame->values, frame->length));
        }
    }
}
