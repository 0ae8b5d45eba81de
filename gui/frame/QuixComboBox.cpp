/*
 * Paints a combo box by hand and routes its input, while the base class's label stays hidden and
 * lends paint its font, border and size. A pick from the popup menu and a click on a step button
 * both change the base class's selection, whose change notification comes back through
 * comboBoxChanged. Mouse events on the step buttons are forwarded to the box's own handlers. A
 * timer polls an outside progress value and repaints the box when it changes.
 */
#include "gui/frame/QuixComboBox.h"
#include "gui/frame/CalvetDefaultLookAndFeel.h"
#include "gui/frame/MenuRunner.h"

namespace calvet
{

QuixComboBox::QuixComboBox (bool withStepButtons) : hasStepButtons (withStepButtons)
{
    addListener (this);
    setRepaintsOnMouseActivity (true);

    if (withStepButtons)
    {
        previousButton = std::make_unique<juce::TextButton> ("<");
        nextButton = std::make_unique<juce::TextButton> (">");
        for (auto* b : { previousButton.get(), nextButton.get() })
        {
            b->setAlwaysOnTop (true);
            addChildComponent (b);
            b->addListener (this);
            // Moving onto a button makes the box itself lose the mouse, which hides the buttons.
            // The button's enter event, forwarded here, shows them again.
            b->addMouseListener (this, false);
        }
    }
}

QuixComboBox::QuixComboBox (const juce::String& name) : juce::ComboBox (name)
{
    addListener (this);
    setRepaintsOnMouseActivity (true);
}

QuixComboBox::~QuixComboBox()
{
    stopTimer();
    removeListener (this);
    for (auto* b : { previousButton.get(), nextButton.get() })
        if (b != nullptr)
            b->removeMouseListener (this);
}

juce::Label* QuixComboBox::findLabel() const
{
    // The base re-creates its label whenever the look-and-feel changes: look it up.
    for (auto* child : getChildren())
        if (auto* textLabel = dynamic_cast<juce::Label*> (child))
            return textLabel;
    return nullptr;
}

void QuixComboBox::setProgressValue (const float* value)
{
    // One source is in use at a time, so the other pointer is cleared. Later ticks and paints read
    // through this pointer, so its target must outlive the box.
    progressValue = value;
    atomicProgressValue = nullptr;
    startTimer (100);
}

void QuixComboBox::setProgressValue (const std::atomic<float>* value)
{
    progressValue = nullptr;
    atomicProgressValue = value;
    startTimer (100);
}

float QuixComboBox::readProgress() const noexcept
{
    if (atomicProgressValue != nullptr)
        return atomicProgressValue->load (std::memory_order_relaxed);
    return progressValue != nullptr ? *progressValue : 1.0f;
}

juce::String QuixComboBox::getDisplayedText() const
{
    // The index is -1 with nothing selected. With 3 short texts, index 2 shows the last of them,
    // while -1 and 3 fall back to the base text.
    const int index = getSelectedItemIndex();
    if (! shortItemTexts.isEmpty() && juce::isPositiveAndBelow (index, shortItemTexts.size()))
        return shortItemTexts[index];
    return getText();
}

void QuixComboBox::paint (juce::Graphics& g)
{
    const auto c = CalvetDefaultLookAndFeel::findAccentColour (*this);
    const int width = getWidth(), height = getHeight();

    if (glowOnHover && isMouseOver (true))
    {
        CalvetDefaultLookAndFeel::drawHoverGlow (g, width, height, c);
        if (hasStepButtons)
        {
            g.setColour (juce::Colour ((juce::uint8) (c.getRed() * 0.625f), (juce::uint8) (c.getGreen() * 0.625f),
                                       (juce::uint8) (c.getBlue() * 0.625f), (juce::uint8) 153));
            // The strips match the fifths that resized gives the step buttons: on a box 200 wide
            // they cover 0 to 40 and 160 to 200.
            g.fillRect (0, 0, (int) (width * 0.2f), height);
            g.fillRect ((int) (width * 0.8f), 0, (int) (width * 0.2f), height);
        }
    }

    juce::ComboBox::paint (g);

    if (auto* textLabel = findLabel())
    {
        const auto font = textLabel->getFont();
        const auto border = textLabel->getBorderSize();
        const juce::Rectangle<int> area (border.getLeft(), border.getTop(),
                                         textLabel->getWidth() - border.getLeftAndRight(),
                                         textLabel->getHeight() - border.getTopAndBottom());
        g.setColour (c);
        g.setFont (font);
        // Allows as many lines as fit, at least one: height 40 with font height 15 gives 2.
        g.drawFittedText (getDisplayedText(), area, textLabel->getJustificationType(),
                          juce::jmax (1, (int) ((float) area.getHeight() / font.getHeight())),
                          textLabel->getMinimumHorizontalScale());
    }

    if (drawOutline)
    {
        g.setColour (c);
        g.drawRect (0, 0, width, height, 1);
    }
}

void QuixComboBox::paintOverChildren (juce::Graphics& g)
{
    if (! hasProgress())
        return;
    const float value = readProgress();
    // A value of 1 or a non-finite one hides the bar. Others are clamped: 0.25 on a box 200 wide
    // fills 50 pixels, 1.5 the full width.
    if (! std::isfinite (value) || value == 1.0f)
        return;

    g.setColour (findColour (CalvetDefaultLookAndFeel::accentColourId));
    g.fillRect (0.0f, 0.0f, (float) getWidth() * juce::jlimit (0.0f, 1.0f, value), 4.0f);
}

void QuixComboBox::timerCallback()
{
    if (! hasProgress())
        return;
    const float value = readProgress();
    // NaN differs from itself, so without the second test a NaN source would repaint on every
    // tick.
    if (value != lastProgress && ! (std::isnan (value) && std::isnan (lastProgress)))
    {
        lastProgress = value;
        repaint();
    }
}

void QuixComboBox::resized()
{
    auto* textLabel = findLabel();
    if (getWidth() > 0 && getHeight() > 0 && textLabel != nullptr)
        getLookAndFeel().positionComboBoxText (*this, *textLabel);

    if (hasStepButtons)
    {
        previousButton->setBoundsRelative (0.0f, 0.0f, 0.2f, 1.0f);
        nextButton->setBoundsRelative (0.8f, 0.0f, 0.2f, 1.0f);
    }

    // paint draws the text itself, so a visible label would show it twice. The label is still
    // positioned above because paint uses its size.
    if (textLabel != nullptr)
        textLabel->setVisible (false);
}

void QuixComboBox::setStepButtonsVisible (bool shouldShow)
{
    if (! hasStepButtons)
        return;
    previousButton->setVisible (shouldShow);
    nextButton->setVisible (shouldShow);
}

void QuixComboBox::mouseEnter (const juce::MouseEvent&)
{
    setStepButtonsVisible (true);
    repaint();
}

void QuixComboBox::mouseExit (const juce::MouseEvent&)
{
    setStepButtonsVisible (false);
    repaint();
}

void QuixComboBox::mouseDown (const juce::MouseEvent& e)
{
    // Presses on the step buttons are forwarded here too; passing them to the base would open the
    // popup.
    if (hasStepButtons && (e.eventComponent == previousButton.get() || e.eventComponent == nextButton.get()))
        return;
    juce::ComboBox::mouseDown (e);
}

void QuixComboBox::showPopup()
{
    // Works on a copy, so the ticks and the placeholder entry do not reach the stored menu.
    auto menu = *getRootMenu();

    if (menu.getNumItems() > 0)
    {
        const int selectedId = getSelectedId();
        for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        {
            auto& item = it.getItem();
            if (item.itemID != 0)
                item.isTicked = (item.itemID == selectedId);
        }
    }
    else
    {
        menu.addItem (1, getTextWhenNoChoicesAvailable(), false, false);
    }

    auto& lf = getLookAndFeel();
    menu.setLookAndFeel (&lf);

    auto options = juce::PopupMenu::Options().withTargetComponent (this);
    if (auto* textLabel = findLabel())
        options = lf.getOptionsForComboBoxPopupMenu (*this, *textLabel);

    // The menu runs asynchronously and the box may be deleted before it closes, hence the safe
    // pointer. A result of 0 means that nothing was picked, so the selection stays.
    MenuRunner::show (menu, options, [safe = juce::Component::SafePointer<QuixComboBox> (this)] (int chosen) {
        if (auto* box = safe.getComponent())
        {
            box->hidePopup();
            if (chosen != 0)
                box->setSelectedId (chosen);
        }
    });
}

void QuixComboBox::comboBoxChanged (juce::ComboBox*)
{
    selectedIndex = getSelectedItemIndex();
    setStepButtonsVisible (false);
    repaint();
}

void QuixComboBox::buttonClicked (juce::Button* b)
{
    if (! hasStepButtons)
        return;

    // Start from the selection as it is now: a binding may have changed it without a
    // notification, and the index seen last would then step from the wrong item.
    selectedIndex = getSelectedItemIndex();

    if (b == previousButton.get())
    {
        // Stops at both ends without wrapping. With nothing selected the index is -1: "<" does
        // nothing and ">" selects item 0, or nothing in an empty list, where -1 < -1 fails.
        if (selectedIndex > 0)
            setSelectedItemIndex (--selectedIndex, juce::sendNotificationAsync);
    }
    else if (b == nextButton.get())
    {
        if (selectedIndex < getNumItems() - 1)
            setSelectedItemIndex (++selectedIndex, juce::sendNotificationAsync);
    }
}

} // namespace calvet
