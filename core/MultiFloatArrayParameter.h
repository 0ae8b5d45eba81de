#pragma once

#include "core/FloatArrayParameter.h"
#include <memory>
#include <vector>

namespace calvet
{

class Wavetable;

/** A list of 2048-value frames (an oscillator's edited wavetable), saved as one XML
    element tagged with the ID whose attribute "size" counts the frames and whose
    attributes ID + index hold each frame. */
class MultiFloatArrayParameter : public FloatArrayParameter::Listener
{
public:
    explicit MultiFloatArrayParameter (const juce::String& id);
    ~MultiFloatArrayParameter() override;

    void floatArrayChanged (FloatArrayParameter*) override {}

    std::unique_ptr<juce::XmlElement> createXml() const;
    void loadFromXml (const juce::XmlElement*);
    /** Replaces the frames by the wavetable's frames, each resampled to 2048 values
        (when the editor starts editing an oscillator's wavetable). */
    void setFromWavetable (Wavetable&);

    int getNumFrames() const noexcept { return (int) frames.size(); }
    FloatArrayParameter* getFrame (int index) const;
    FloatArrayParameter* addFrame();
    void clearFrames();

    /** A saved element claims its frame count: more frames than any wavetable holds
        means a damaged element, which would otherwise allocate without bound. */
    static constexpr int maxFrames = 1024;

    const juce::String id;
    juce::CriticalSection lock;
    const int frameLength = 2048;

private:
    std::vector<std::unique_ptr<FloatArrayParameter>> frames;

    JUCE_DECLARE_NON_COPYABLE (MultiFloatArrayParameter)
};

} // namespace calvet
