/*
 * Keeps tab buttons and contents in two parallel arrays, so one index names a tab in both. A click
 * on a button arrives in buttonClicked and goes on to setCurrentTab, which switches contents and
 * button states and then tells the listeners. Placement happens in resized(), in proportions of
 * the component's size. The public settings are plain fields: a change to one shows at the next
 * layout or repaint.
 */
#include "gui/frame/TabbedScreen.h"

TabbedScreen::TabbedScreen() = default;

TabbedScreen::~TabbedScreen()
{
    for (auto* b : tabButtons)
        b->removeListener (this);
}

void TabbedScreen::addTab (const juce::String& name, juce::Component* content, bool hidden)
{
    jassert (content != nullptr);

    auto* button = new calvet::ImageToggleButton();
    // Read before the button is added, so it equals the position the button and its content are
    // about to take.
    button->tabIndex = tabButtons.size();
    button->setRadioGroupId (1);
    button->setButtonText (name);
    button->addListener (this);

    tabButtons.add (button);
    // A null content is stored too, otherwise later contents would slip out of step with their
    // buttons.
    contents.add (content);

    if (content != nullptr)
        addChildComponent (content);
    addChildComponent (button);
    // Must come before resized(), which shares the bar among the visible buttons.
    button->setVisible (! hidden);
    resized();
}

void TabbedScreen::setCurrentTab (int index)
{
    currentTab = index;
    for (int i = 0; i < tabButtons.size(); ++i)
    {
        if (auto* content = contents[i])
            content->setVisible (i == index);
        tabButtons[i]->setToggleState (i == index, juce::dontSendNotification);
    }

    // A listener may remove itself or others during the call. If the third of three removes two,
    // index 1 is now past the end and is skipped.
    for (int i = listeners.size(); --i >= 0;)
        if (i < listeners.size())
            listeners.getUnchecked (i)->tabChanged (this, index);
}

void TabbedScreen::addListener (Listener* l)
{
    if (l != nullptr)
        listeners.addIfNotAlreadyThere (l);
}

void TabbedScreen::removeListener (Listener* l)
{
    listeners.removeFirstMatchingValue (l);
}

void TabbedScreen::setSpecialTabMargin (int index, float margin)
{
    specialTabIndex = index;
    specialTabMargin = margin;
}

void TabbedScreen::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    g.setColour (tabBarColour);
    if (layout == 1)
        g.fillRect (0.0f, 0.0f, w, h * barProportion);
    else if (layout == 0)
        g.fillRect (0.0f, h - h * barProportion, w, h * barProportion);
}

void TabbedScreen::resized()
{
    int visibleTabs = 0;
    for (auto* b : tabButtons)
        if (b->isVisible())
            ++visibleTabs;

    // Four visible tabs get 0.25 each; hidden ones advance neither x nor y, so they leave no gap.
    const float w = visibleTabs > 0 ? 1.0f / (float) visibleTabs : 0.0f;
    float x = 0.0f, y = leftTabsTop;

    for (int i = 0; i < tabButtons.size(); ++i)
    {
        auto* button = tabButtons[i];
        auto* content = contents[i];
        const bool visible = button->isVisible();

        // The special margin adds to the common one: 0.05 and 0.1 give 0.15 on both sides and a
        // content width of 0.7.
        const float margin = (layout != 2 && i == specialTabIndex) ? contentMargin + specialTabMargin : contentMargin;
        const float contentWidth = 1.0f - 2.0f * margin;

        if (layout == 0)
        {
            if (visible)
            {
                button->setBoundsRelative (x, 1.0f - barProportion, w, barProportion);
                x += w;
            }
            if (content != nullptr)
                content->setBoundsRelative (margin, 0.0f, contentWidth, 1.0f - barProportion);
        }
        else if (layout == 1)
        {
            if (visible)
            {
                button->setBoundsRelative (x, 0.0f, w, barProportion);
                x += w;
            }
            if (content != nullptr)
                content->setBoundsRelative (margin, barProportion, contentWidth, 1.0f - barProportion);
        }
        else if (layout == 2)
        {
            if (visible)
            {
                button->setBoundsRelative (0.01f, y, 0.4f, barProportion);
                y += barProportion;
            }
            if (content != nullptr)
                content->setBoundsRelative (0.4f + contentMargin, leftTabsTop, 0.6f - contentMargin,
                                            1.0f - barProportion - leftTabsTop);
        }
    }
}

void TabbedScreen::buttonClicked (juce::Button* b)
{
    if (auto* tab = dynamic_cast<calvet::ImageToggleButton*> (b))
        if (tabButtons.contains (tab))
            setCurrentTab (tab->tabIndex);
}
