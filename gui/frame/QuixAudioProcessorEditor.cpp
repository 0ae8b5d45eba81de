#include "gui/frame/QuixAudioProcessorEditor.h"
#include "core/QuixAudioProcessor.h"
#include "core/InputLimits.h"
#include "core/XmlText.h"
#include "content/SampleLocation.h"
#include <cmath>

namespace calvet
{

namespace
{
constexpr int minimumWidth = QuixAudioProcessorEditor::fixedDesignWidth / 3;   // 666, not 667
constexpr int minimumHeight = QuixAudioProcessorEditor::fixedDesignHeight / 3;
constexpr int maximumWidth = QuixAudioProcessorEditor::fixedDesignWidth;
constexpr int maximumHeight = QuixAudioProcessorEditor::fixedDesignHeight;

int heightForWidth (int width)
{
    return juce::roundToInt (width * (double) QuixAudioProcessorEditor::fixedDesignHeight
                             / QuixAudioProcessorEditor::fixedDesignWidth);
}
} // namespace

QuixAudioProcessorEditor::QuixAudioProcessorEditor (QuixAudioProcessor& p)
    : juce::AudioProcessorEditor (p), quixProcessor (p)
{
}

QuixAudioProcessorEditor::~QuixAudioProcessorEditor()
{
    // A window closed right after the user resized it: the size had no time to settle.
    if (isTimerRunning())
        timerCallback();
    // A menu left open would call back into controls that are about to go.
    juce::PopupMenu::dismissAllActiveMenus();
    resizeCorner.reset();
    content.reset();
}

void QuixAudioProcessorEditor::setContent (std::unique_ptr<juce::Component> newContent)
{
    content = std::move (newContent);
    if (content == nullptr)
        return;
    content->setVisible (true);
    addChildComponent (content.get());
    content->setBounds (0, 0, designWidth, designHeight);
    content->setTransform (juce::AffineTransform::scale ((float) scale));
}

void QuixAudioProcessorEditor::addResizeCorner()
{
    resizeCorner = std::make_unique<juce::ResizableCornerComponent> (this, this);
    resizeCorner->setVisible (true);
    addChildComponent (resizeCorner.get());
    resizeCorner->addMouseListener (this, false);
    resized();
}

juce::File QuixAudioProcessorEditor::getSizeFile() const
{
    const auto& folder = quixProcessor.getPluginState().getDataFolder();
    if (folder.getFullPathName().isEmpty())
        return {};
    // Not read or written through a link leading out of the content folder.
    return SampleLocation::fixedFile (folder, "GUISize.txt");
}

juce::Point<int> QuixAudioProcessorEditor::fitStoredSize (int width, int height)
{
    const bool withinLimits = width >= minimumWidth && width <= maximumWidth
                           && height >= minimumHeight && height <= maximumHeight;
    if (withinLimits && std::abs (height - width * 0.6) <= 1.0)
        return { width, height };

    // A hand-edited or damaged file: a width of 0 would give scale 0, an invisible
    // editor. Keep the width where it is usable, else take it from the height.
    int w = width;
    if (w < 1 && height >= 1)
        w = juce::roundToInt (height * (double) fixedDesignWidth / fixedDesignHeight);
    w = juce::jlimit (minimumWidth, maximumWidth, w);
    return { w, juce::jlimit (minimumHeight, maximumHeight, heightForWidth (w)) };
}

juce::Point<int> QuixAudioProcessorEditor::limitProjectSize (int width, int height)
{
    // A damaged or hand-edited project must not open a window larger than any screen.
    const int h = height > 0 ? height : fixedDesignHeight / 2;
    return { juce::jlimit (minimumWidth, maximumWidth, width),
             juce::jlimit (minimumHeight, maximumHeight, h) };
}

void QuixAudioProcessorEditor::restoreEditorSize()
{
    designWidth = fixedDesignWidth;
    designHeight = fixedDesignHeight;
    setSizeLimits (minimumWidth, minimumHeight, maximumWidth, maximumHeight);
    setFixedAspectRatio ((double) designWidth / (double) designHeight);
    defaultIsHalfSize = true;

    // Whatever holds the editor asks these same rules before it resizes it: the
    // Standalone's window for its own and the window manager's sizes, a VST3 host
    // through checkSizeConstraint. The editor draws its own corner.
    setConstrainer (this);
    setResizable (true, false);

    std::unique_ptr<juce::XmlElement> saved;
    const auto file = getSizeFile();
    if (file.existsAsFile())
        saved = parseXmlFile (file, inputlimits::maxSettingsFileBytes);

    juce::Point<int> size;
    if (quixProcessor.editorWidth >= 1)
        size = limitProjectSize (quixProcessor.editorWidth, quixProcessor.editorHeight);
    else if (saved != nullptr)
        size = fitStoredSize (saved->getIntAttribute ("width", designWidth),
                              saved->getIntAttribute ("height", designHeight));
    else
        size = { designWidth / 2, designHeight / 2 };

    // Opening at a size is not a resize to store.
    storedSize = { size.x, size.y };
    setSize (size.x, size.y);
}

void QuixAudioProcessorEditor::applyScale (double newScale)
{
    scale = newScale;
    quixProcessor.getPluginState().setProperty ("uiRatio", scale);
    if (content != nullptr)
        content->setTransform (juce::AffineTransform::scale ((float) scale));
}

void QuixAudioProcessorEditor::resized()
{
    // The content follows the editor's width whoever set it: the corner, the window
    // that holds the editor, a host. Any path that sized the editor without rescaling
    // would leave the content cut off or beside empty space.
    if (getWidth() > 0)
        applyScale ((double) ((float) getWidth() / (float) designWidth));
    if (content != nullptr)
        content->setBounds (0, 0, designWidth, designHeight);
    if (resizeCorner != nullptr)
        resizeCorner->setBounds (getWidth() - 20, getHeight() - 20, 20, 20);

    // A window that holds the editor resizes it on every step of a live drag by the
    // window manager or the window's border, with no end of the drag to hear: the size
    // is stored once it has settled. An editor that nothing holds is sized by a tool
    // (a snapshot), which is no user's choice. The corner stores when it is released.
    const bool held = getParentComponent() != nullptr || isOnDesktop();
    if (! held || cornerDragging)
        return;
    if (getLocalBounds() != storedSize)
        startTimer (settleMilliseconds);
    else
        stopTimer();
}

void QuixAudioProcessorEditor::applyBoundsToComponent (juce::Component&, juce::Rectangle<int> r)
{
    setBounds (r);
    bounds = r;
}

void QuixAudioProcessorEditor::resizeStart()
{
    cornerDragging = true;
    stopTimer();
}

void QuixAudioProcessorEditor::resizeEnd()
{
    cornerDragging = false;
    storeSize();
}

void QuixAudioProcessorEditor::timerCallback()
{
    stopTimer();
    // A host may shrink its view to nothing before it closes it: no size to open at.
    const bool editorSize = getWidth() >= minimumWidth && getWidth() <= maximumWidth
                         && getHeight() >= minimumHeight && getHeight() <= maximumHeight;
    if (editorSize && ! cornerDragging && getLocalBounds() != storedSize)
        storeSize();
}

void QuixAudioProcessorEditor::storeSize()
{
    stopTimer();
    storedSize = getLocalBounds();
    quixProcessor.editorWidth = getWidth();
    quixProcessor.editorHeight = getHeight();
    writeSizeFile();
}

void QuixAudioProcessorEditor::writeSizeFile() const
{
    const auto file = getSizeFile();
    if (file == juce::File())
        return;

    juce::XmlElement xml ("GUISize");
    xml.setAttribute ("width", getWidth());
    xml.setAttribute ("height", getHeight());
    juce::XmlElement::TextFormat format;
    format.dtd = {};
    format.customEncoding = "UTF-8";
    xml.writeTo (file, format); // a failed write leaves the old size: nothing to tell the user
}

void QuixAudioProcessorEditor::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (resizeCorner == nullptr || e.eventComponent != resizeCorner.get())
        return;
    const int w = defaultIsHalfSize ? designWidth / 2 : designWidth;
    const int h = defaultIsHalfSize ? designHeight / 2 : designHeight;
    applyBoundsToComponent (*this, { 0, 0, w, h });
    resizeEnd();
}

} // namespace calvet
