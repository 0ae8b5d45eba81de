#pragma once

#include "gui/frame/QuixAudioProcessorEditor.h"
#include "gui/frame/OpenGLRender.h"
#include "gui/frame/HalvernTooltip.h"
#include "gui/frame/QueuedWindowEvents.h"

class VardexAudioProcessor;
namespace calvet { class PluginState; }

/** The editor the processor creates: the scaled main screen, rendered through OpenGL
    when the driver offers 3.2 or later, with the tooltip window of the help texts. */
class VardexAudioProcessorEditor : public calvet::QuixAudioProcessorEditor
{
public:
    explicit VardexAudioProcessorEditor (VardexAudioProcessor&);
    ~VardexAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;

    OpenGLRender& getOpenGLRender() noexcept { return openGL; }
    HalvernTooltip& getTooltipWindow() noexcept { return tooltipWindow; }

    /** The "Disable Tooltips" setting of the content folder's "Settings.txt", as the
        settings page shows it. */
    static bool readTooltipsDisabledSetting (calvet::PluginState&);

private:
    OpenGLRender openGL;
    HalvernTooltip tooltipWindow;
    QueuedWindowEvents queuedWindowEvents; ///< repaints what a closed dialog or menu uncovered
    VardexAudioProcessor* vardexProcessor;
    calvet::PluginState* state;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VardexAudioProcessorEditor)
};
