#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <atomic>

namespace calvet
{

/** The drop-down list of every panel. It paints its text itself in the accent colour
    (0xd56e when its property "Colour2" is true, else 0xd56d), glows while the mouse is
    over it, can carry "<" and ">" step buttons (shown while hovered) that select the
    previous or next item without wrapping, and can show a progress bar read from a
    published float (a loader's progress, 1 = done).

    Its list opens through MenuRunner, so tests can read and pick its items. */
class QuixComboBox : public juce::ComboBox,
                     public juce::ComboBox::Listener,
                     public juce::Button::Listener,
                     public juce::Timer
{
public:
    explicit QuixComboBox (bool withStepButtons = false);
    explicit QuixComboBox (const juce::String& name);
    explicit QuixComboBox (const char* name) : QuixComboBox (juce::String (name)) {}
    ~QuixComboBox() override;

    /** Points the progress bar at a published value (0..1) and polls it every 100 ms. */
    void setProgressValue (const float* value);
    /** The same for progress published as an atomic (a loader's), read with a relaxed load. */
    void setProgressValue (const std::atomic<float>* value);
    void setDrawOutline (bool shouldDraw) { drawOutline = shouldDraw; repaint(); }
    void setGlowOnHover (bool shouldGlow) { glowOnHover = shouldGlow; repaint(); }

    /** When not empty, shown in the closed box instead of the selected item's text
        (the entry at the selected item's index). */
    juce::StringArray shortItemTexts;

    /** The text the closed box shows. */
    juce::String getDisplayedText() const;

    juce::Button* getPreviousButton() const noexcept { return previousButton.get(); }
    juce::Button* getNextButton() const noexcept { return nextButton.get(); }

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void showPopup() override;

    void comboBoxChanged (juce::ComboBox*) override;
    void buttonClicked (juce::Button*) override;
    void timerCallback() override;

private:
    juce::Label* findLabel() const;
    void setStepButtonsVisible (bool);

    bool glowOnHover = true;
    const float* progressValue = nullptr;
    const std::atomic<float>* atomicProgressValue = nullptr;
    bool hasProgress() const noexcept { return progressValue != nullptr || atomicProgressValue != nullptr; }
    float readProgress() const noexcept;
    float lastProgress = 0.0f;
    bool hasStepButtons = false;
    std::unique_ptr<juce::TextButton> previousButton, nextButton;
    bool drawOutline = true;
    int selectedIndex = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuixComboBox)
};

} // namespace calvet
