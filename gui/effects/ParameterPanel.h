#pragma once

#include "gui/effects/EffectComponent.h"
#include <memory>
#include <vector>

namespace calvet { class Knob; class QuixComboBox; class ImageToggleButton; }

/** One control of a plain parameter panel, in the panel's 600 x 600 design area. */
struct EffectControlSpec
{
    enum Kind { knob, comboBox, toggle };

    Kind kind;
    const char* label;         ///< text of the label under the control (toggles: the button text)
    const char* suffix;        ///< parameter ID = rack ID + suffix
    int destination;           ///< rack-1 modulation destination, 0 when none (rack 2: + 32)
    const char* tooltip;
    juce::Rectangle<int> bounds;
    juce::Rectangle<int> labelBounds; ///< empty: no label
};

/** A panel that holds only controls bound to its rack's parameters: knobs (with a
    modulation ring when their parameter is a destination), choice boxes and switches,
    each with a label and a help text. The compressor, delay, distortion, panner,
    phaser and chorus panels are this with their own control tables. */
class ParameterPanel : public EffectComponent
{
public:
    explicit ParameterPanel (std::vector<EffectControlSpec> controls);
    ~ParameterPanel() override;

    void attach (calvet::PluginState* state, juce::String rackId) override;
    void setModulationDisplays (juce::String rackId) override;
    void resized() override;

    const std::vector<EffectControlSpec>& getSpecs() const noexcept { return specs; }
    /** The control bound to suffix (tests, snapshots), or null. */
    juce::Component* getControl (const juce::String& suffix) const;
    calvet::Knob* getKnob (const juce::String& suffix) const;

private:
    std::vector<EffectControlSpec> specs;
    std::vector<std::unique_ptr<juce::Component>> controls;
    std::vector<std::unique_ptr<juce::Label>> labels;
};

class CompressorComponent : public ParameterPanel { public: CompressorComponent(); };
class DelayComponent : public ParameterPanel { public: DelayComponent(); };
class MultiDistortionComponent : public ParameterPanel { public: MultiDistortionComponent(); };
class PannerComponent : public ParameterPanel { public: PannerComponent(); };
class PhaserComponent : public ParameterPanel { public: PhaserComponent(); };
class ChorusComponent : public ParameterPanel { public: ChorusComponent(); };
