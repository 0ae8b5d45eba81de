#pragma once

#include "gui/synth/ExpressionEnvelope.h"
#include "core/QuixAudioParameter.h"
#include "gui/frame/ImageToggleButton.h"
#include "gui/frame/QuixComboBox.h"
#include <array>
#include <memory>

namespace calvet { class PluginState; class ModulationMatrixState; }

/** The "Xpress" page: the eight expression sources, each a column with its source selector
    (velocity, aftertouch, mod wheel, key tracking, or with "MPE Mode" on an MPE dimension),
    its response curve and a "Dest" switch that swaps the curve for the source's four
    destination buttons (matrix rows 48 + 4 (e - 1) .. 51 + 4 (e - 1)). The selector's text
    is kept in "exp1S" .. "exp8S" and its index is the shape's source type, which voices
    read at note start. */
class XpressComponent : public juce::Component,
                        public juce::Button::Listener,
                        public calvet::QuixAudioParameter::Listener,
                        public juce::ComboBox::Listener
{
public:
    static constexpr int numSources = 8, firstRow = 48;

    XpressComponent();
    ~XpressComponent() override;

    void attach (calvet::PluginState*);
    void refresh();

    /** The selector items: five always, five more MPE dimensions in MPE mode. */
    static juce::StringArray buildSourceList (bool mpeMode);
    /** The matrix source index of a "Source" property ("e3" -> 12); 0 for an unknown ID. */
    static int sourceIndexOf (const juce::String& sourceId);

    struct Column
    {
        std::unique_ptr<ExpressionEnvelope> curve;
        calvet::QuixComboBox selector { false };
        calvet::ImageToggleButton dest;
        std::array<juce::TextButton, 4> destinations;
    };
    std::array<Column, numSources> columns;
    const juce::StringArray& getSourceItems() const noexcept { return sourceItems; }

    void paint (juce::Graphics&) override {}
    void resized() override;
    void buttonClicked (juce::Button*) override;
    void parameterChanged (calvet::QuixAudioParameter*) override;
    void comboBoxChanged (juce::ComboBox*) override;

private:
    void fillSelector (juce::ComboBox&);
    /** Shows source e's input on its selector, without notification. */
    void showSource (int e);

    calvet::PluginState* pluginState = nullptr;
    calvet::ModulationMatrixState* matrix = nullptr;
    juce::StringArray sourceItems;
    bool built = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (XpressComponent)
};
