#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "gui/frame/ImageToggleButton.h"

/** A row or column of tab buttons with one content component per tab.

    Layout 0 puts the tabs at the bottom, 1 on top, 2 stacked on the left. Owners set the
    public settings right after construction. Contents are not owned (the owner keeps
    and deletes them); tab buttons are. Before the first setCurrentTab every content is
    hidden. */
class TabbedScreen : public juce::Component,
                     public juce::Button::Listener
{
public:
    struct Listener
    {
        virtual ~Listener() = default;
        /** index is the tab just made current. */
        virtual void tabChanged (TabbedScreen*, int index) = 0;
    };

    TabbedScreen();
    ~TabbedScreen() override;

    juce::Colour tabBarColour { 0x00000000 };
    float barProportion = 0.1f;   ///< tab bar thickness (layouts 0, 1) or each tab's height (layout 2)
    float contentMargin = 0.0f;   ///< horizontal margin of every content, proportion of the width
    float leftTabsTop = 0.02f;    ///< layout 2: top of the first tab and of the content
    int specialTabIndex = -1;
    float specialTabMargin = 0.0f;
    int layout = 0;               ///< 0 tabs at the bottom, 1 on top, 2 on the left

    /** Adds a tab button (text = name, radio group 1) and its content (a hidden child).
        A hidden tab gets no button space; its content is still placed. */
    void addTab (const juce::String& name, juce::Component* content, bool hidden);

    /** Shows only content index, sets the tab buttons' states without notification and
        tells every listener (the last added first), also when index is already current
        or outside the tabs (then every content is hidden). */
    void setCurrentTab (int index);
    int getCurrentTab() const noexcept { return currentTab; }

    void addListener (Listener*);
    void removeListener (Listener*);
    void setSpecialTabMargin (int index, float margin);

    int getNumTabs() const noexcept { return tabButtons.size(); }
    calvet::ImageToggleButton* getTabButton (int index) const noexcept { return tabButtons[index]; }
    juce::Component* getTabContent (int index) const noexcept { return contents[index]; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;

private:
    juce::Array<Listener*> listeners;
    juce::OwnedArray<calvet::ImageToggleButton> tabButtons;
    juce::Array<juce::Component*> contents;
    int currentTab = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TabbedScreen)
};
