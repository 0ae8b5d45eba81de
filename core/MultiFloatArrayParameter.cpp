#include "core/MultiFloatArrayParameter.h"
#include "engine/wavetable/Wavetable.h"

namespace calvet
{

MultiFloatArrayParameter::MultiFloatArrayParameter (const juce::String& arrayId) : id (arrayId) {}

MultiFloatArrayParameter::~MultiFloatArrayParameter()
{
    clearFrames();
}

void MultiFloatArrayParameter::clearFrames()
{
    while (! frames.empty())
        frames.pop_back();
}

FloatArrayParameter* MultiFloatArrayParameter::getFrame (int index) const
{
    return juce::isPositiveAndBelow (index, getNumFrames()) ? frames[(size_t) index].get() : nullptr;
}

FloatArrayParameter* MultiFloatArrayParameter::addFrame()
{
    frames.push_back (std::make_unique<FloatArrayParameter> (id + juce::String (getNumFrames()), frameLength, 0.0f, true));
    frames.back()->addListener (this);
    return frames.back().get();
}

std::unique_ptr<juce::XmlElement> MultiFloatArrayParameter::createXml() const
{
    auto xml = std::make_unique<juce::XmlElement> (id);
    xml->setAttribute ("size", getNumFrames());
    for (auto& frame : frames)
        xml->setAttribute (frame->id, frame->toString());
    return xml;
}

void MultiFloatArrayParameter::loadFromXml (const juce::XmlElement* xml)
{
    if (xml == nullptr || xml->getTagName() != id)
        return;

    clearFrames();

    const int count = juce::jmin (xml->getIntAttribute ("size", 0), maxFrames);
    for (int i = 0; i < count; ++i)
    {
        auto* frame = addFrame();
        frame->setFromString (xml->getStringAttribute (frame->id));
    }
}

void MultiFloatArrayParameter::setFromWavetable (Wavetable& wavetable)
{
    clearFrames();

    if (wavetable.getData() == nullptr)
        return;

    const int count = juce::jmin (wavetable.getNumFrames(), maxFrames);
    for (int i = 0; i < count; ++i)
    {
        auto* frame = addFrame();
        if (auto* source = wavetable.getFrame (i); source != nullptr && source->getData() != nullptr)
            wavetable.resample (frame->values, frameLength, source->getData(), source->getLength());
    }
}

} // namespace calvet
