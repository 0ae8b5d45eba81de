#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "gui/frame/DragComponent.h"

namespace calvet
{

/** The on/off switch of every panel, and the tab button of TabbedScreen.

    Without skin images it draws the hover glow (0xd56e when its property "Colour2" is
    true, else 0xd56d) and then the look-and-feel's toggle drawing with its text. Once
    images are set it shows the on image while on, the hover image while off, hovered
    and not pressed (when there is one), else the off image, stretched over its bounds.
    Clicking toggles it unless clicking-toggles is switched off. */
class ImageToggleButton : public juce::ToggleButton,
                          public DragComponent,
                          public juce::Button::Listener
{
public:
    ImageToggleButton();
    ~ImageToggleButton() override;

    /** Switches to image drawing for good (on = the skin's "_PRESSED" image, off = the
        plain one, hover = "_HOVER"). */
    void setImages (const juce::Image& onImage, const juce::Image& offImage, const juce::Image& hoverImage);
    bool usesDefaultDrawing() const noexcept { return useDefaultDrawing; }
    bool isPressed() const noexcept { return pressed; }

    /** The tab this button selects in a TabbedScreen. */
    int tabIndex = 0;

    void paint (juce::Graphics&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    void buttonClicked (juce::Button*) override {}

private:
    bool pressed = false;
    bool useDefaultDrawing = true;
    juce::Image onImage, offImage, hoverImage;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImageToggleButton)
};

} // namespace calvet
