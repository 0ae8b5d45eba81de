/*
 * Edits a skin's colours with one selector per entry of SkinColours::targets, and moves them
 * between the skin's settings file, the selectors and the look-and-feel. A selector and its target
 * share one index, which is how a change finds its colour. Until setContext has supplied the state
 * and the skin path there is no file to load or save. Picks take effect at once but reach the file
 * only through saveSkinSettings.
 */
#include "content/library/AdvanceUITab.h"
#include "content/library/SettingsFiles.h"
#include "content/library/SettingsHost.h"
#include "core/PluginState.h"
#include "gui/frame/CalvetDefaultLookAndFeel.h"

AdvanceUITab::AdvanceUITab()
{
    tabs.layout = 2;
    tabs.barProportion = 0.08f;
    tabs.contentMargin = 0.02f;
    for (const auto& target : SkinColours::targets())
    {
        auto* selector = selectors.add (new juce::ColourSelector (juce::ColourSelector::showAlphaChannel
                                                                       | juce::ColourSelector::showColourspace, 4, 7));
        selector->setColour (juce::ColourSelector::backgroundColourId, juce::Colours::transparentBlack);
        // Set before the listener is added and without a notification, so filling a selector does
        // not count as a user's change.
        selector->setCurrentColour (colours.*(target.colour), juce::dontSendNotification);
        selector->addChangeListener (this);
        tabs.addTab (target.tabName, selector, false);
    }
    tabs.setCurrentTab (0);
    tabs.getProperties().set ("page", "colours");
    addAndMakeVisible (tabs);
}

AdvanceUITab::~AdvanceUITab()
{
    // Saving reads skinPath and state through the pointers given to setContext, so both must
    // outlive this page.
    saveSkinSettings();
    for (auto* selector : selectors)
        selector->removeChangeListener (this);
}

void AdvanceUITab::setContext (const juce::String* currentSkinPath, calvet::PluginState* newState, SettingsHost* newHost)
{
    skinPath = currentSkinPath;
    state = newState;
    host = newHost;
}

juce::File AdvanceUITab::getSkinSettingsFile() const
{
    if (state == nullptr || skinPath == nullptr)
        return {};
    // "SkinPath" comes from the settings file: it names a file only inside the expansions folder.
    return SettingsFiles::skinSettingsFile (state->getDataFolder(), *skinPath);
}

std::unique_ptr<juce::XmlElement> AdvanceUITab::loadSkinSettings() const
{
    return SettingsFiles::loadXmlFile (getSkinSettingsFile());
}

// Overwrites colours without saving them, so edits have to be saved before the string behind
// skinPath changes: after that, saveSkinSettings would write them to the new skin's file.
void AdvanceUITab::applySkinSettings (bool repaint)
{
    skinSettings = loadSkinSettings();
    colours = SkinColours::fromXml (skinSettings.get());
    for (int i = 0; i < selectors.size(); ++i)
        selectors[i]->setCurrentColour (colours.*(SkinColours::targets()[(size_t) i].colour), juce::dontSendNotification);
    applyColours();
    if (repaint)
        repaintHost();
}

void AdvanceUITab::saveSkinSettings()
{
    const auto file = getSkinSettingsFile();
    if (file == juce::File())
        return;
    // Null when nothing was loaded; otherwise the loaded element is updated and written back.
    if (skinSettings == nullptr)
        skinSettings = std::make_unique<juce::XmlElement> ("SkinSettings");
    colours.writeTo (*skinSettings);
    SettingsFiles::writeXmlFile (*skinSettings, file);
}

juce::LookAndFeel* AdvanceUITab::productLookAndFeel() const
{
    return state != nullptr ? state->getLookAndFeel() : nullptr;
}

void AdvanceUITab::repaintHost()
{
    if (host != nullptr)
        if (auto* c = host->getHostComponent())
            c->repaint();
}

void AdvanceUITab::applyColours()
{
    if (auto* lf = productLookAndFeel())
        colours.applyTo (*lf);
    if (host != nullptr)
        host->refreshMacroNames();
}

void AdvanceUITab::setLogoImages (juce::Image* productLogo, juce::Image* makerLogo)
{
    logoA = productLogo;
    logoB = makerLogo;
    tintLogos();
}

void AdvanceUITab::tintLogos()
{
    for (auto* image : { logoA, logoB })
        if (image != nullptr)
            tintImage (*image, colours.logo);
}

void AdvanceUITab::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // A source that is not a selector casts to null, which the array does not hold, so the index
    // is -1.
    const int index = selectors.indexOf (dynamic_cast<juce::ColourSelector*> (source));
    if (index < 0)
        return;

    const auto& target = SkinColours::targets()[(size_t) index];
    // The selectors offer an alpha channel, but picks are kept opaque: 0x80ff0000 is stored as
    // 0xffff0000.
    colours.*(target.colour) = selectors[index]->getCurrentColour().withAlpha ((juce::uint8) 255);

    // The logo colour is applied to the images, so it skips the look-and-feel.
    if (target.colour == &SkinColours::logo)
        tintLogos();
    else if (auto* lf = productLookAndFeel())
        colours.applyTarget (*lf, index);

    if (target.colour == &SkinColours::main && host != nullptr)
        host->refreshMacroNames();
    repaintHost();
}

void AdvanceUITab::resized()
{
    tabs.setBounds (10, 10, getWidth() - 20, getHeight() - 20);
}
