/*
 * Keeps an ordered list of equal-length frames that can be saved to XML, restored from it, or
 * refilled from a wavetable. Both refills empty the list and then append through addFrame() while
 * holding the lock, which works because juce::CriticalSection is re-entrant.
 */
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
    const juce::ScopedLock sl (lock);
    while (! frames.empty())
        frames.pop_back();
}

void MultiFloatArrayParameter::removeFrame (int index)
{
    const juce::ScopedLock sl (lock);
    if (juce::isPositiveAndBelow (index, getNumFrames()))
        frames.erase (frames.begin() + index);
}

// Reads without the lock. The list keeps ownership, so the pointer dangles once that frame is
// removed or the list is cleared.
FloatArrayParameter* MultiFloatArrayParameter::getFrame (int index) const
{
    return juce::isPositiveAndBelow (index, getNumFrames()) ? frames[(size_t) index].get() : nullptr;
}

FloatArrayParameter* MultiFloatArrayParameter::addFrame()
{
    const juce::ScopedLock sl (lock);
    frames.push_back (std::make_unique<FloatArrayParameter> (id + juce::String (getNumFrames()), frameLength, 0.0f, true));
    frames.back()->addListener (this);
    return frames.back().get();
}

std::unique_ptr<juce::XmlElement> MultiFloatArrayParameter::createXml() const
{
    const juce::ScopedLock sl (lock);
    auto xml = std::make_unique<juce::XmlElement> (id);
    xml->setAttribute ("size", getNumFrames());
    for (size_t i = 0; i < frames.size(); ++i)
        xml->setAttribute (id + juce::String ((int) i), frames[i]->toString());
    return xml;
}

void MultiFloatArrayParameter::loadFromXml (const juce::XmlElement* xml)
{
    // A null or foreign element leaves the present frames as they are; past this test they are
    // gone.
    if (xml == nullptr || xml->getTagName() != id)
        return;

    const juce::ScopedLock sl (lock);
    clearFrames();

    // A claimed size of 5000 gives 1024 frames; a missing or negative size gives an empty list.
    const int count = juce::jmin (xml->getIntAttribute ("size", 0), maxFrames);
    for (int i = 0; i < count; ++i)
    {
        auto* frame = addFrame();
        frame->setFromString (xml->getStringAttribute (id + juce::String (i)));
    }
}

void MultiFloatArrayParameter::setFromWavetable (Wavetable& wavetable)
{
    const juce::ScopedLock sl (lock);
    clearFrames();

    if (wavetable.getData() == nullptr)
        return;

    const int count = juce::jmin (wavetable.getNumFrames(), maxFrames);
    for (int i = 0; i < count; ++i)
    {
        auto* frame = addFrame();
        // When the wavetable has no frame i, the new one stays as addFrame() made it, so later
        // indices still line up.
        if (auto* source = wavetable.getFrame (i))
            source->readCycle (frame->values, frameLength);
    }
}

} // namespace calvet
