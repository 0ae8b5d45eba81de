#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The screen laid over the whole editor after a sound pack was packed into an archive:
    a tick in a circle, "Zip Successful!", a button that shows the archive in the file
    browser and one that closes the screen. It never deletes itself; the sound-pack list
    owns it. */
class ZipSuccessComponent : public juce::Component,
                            public juce::Button::Listener
{
public:
    explicit ZipSuccessComponent (const juce::File& archive);
    ~ZipSuccessComponent() override;

    const juce::File& getArchive() const noexcept { return archive; }
    juce::Button& getShowButton() noexcept { return showButton; }
    juce::Button& getCloseButton() noexcept { return closeButton; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;

private:
    juce::File archive;
    juce::Label title;
    juce::TextButton showButton, closeButton;
    juce::Path tick;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZipSuccessComponent)
};
