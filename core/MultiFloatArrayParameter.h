#pragma once

#include "core/FloatArrayParameter.h"
#include <memory>
#include <vector>

namespace calvet
{

class Wavetable;

/** A list of 2048-value frames (an oscillator's edited wavetable), saved as one XML
    element tagged with the ID whose attribute "size" counts the frames and whose
    attributes ID + index hold each frame, by its position in the list (a frame keeps the
    name it was created with after frames before it were removed, so the name is not what
    is saved). The list changes under the lock, so a host saving the state from another
    thread never walks a list being changed. */
class MultiFloatArrayParameter : public FloatArrayParameter::Listener
{
public:
    explicit MultiFloatArrayParameter (const juce::String& id);
    ~MultiFloatArrayParameter() override;

    void floatArrayChanged (FloatArrayParameter*) override {}

    std::unique_ptr<juce::XmlElement> createXml() const;
    void loadFromXml (const juce::XmlElement*);
    /** Replaces the frames by the wavetable's frames, each the cycle it was made from,
        resampled to 2048 values (when the editor starts editing an oscillator's wavetable). */
    void setFromWavetable (Wavetable&);

    int getNumFrames() const noexcept { return (int) frames.size(); }
    FloatArrayParameter* getFrame (int index) const;
    /** Appends a frame named the ID followed by the frame count before the append. */
    FloatArrayParameter* addFrame();
    /** Removes and deletes the frame at index; an index outside the list changes nothing. */
    void removeFrame (int index);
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
