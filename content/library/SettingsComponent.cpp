/*
 * Builds the settings page with its two tabs, keeps the general choices in an XML settings
 * element, and passes skin, tooltip and animation changes on to the host. GeneralTab holds the
 * choices in its settings member, which loadSettings fills and writeSettings puts back into the
 * element before the state saves it. SettingsComponent::setup has to run before clicks can be
 * saved, because without a state writeSettings and the skin menu do nothing. The colours page
 * shares the skin path through a pointer into that member, so a skin change must save the old
 * colours before the path changes.
 */
#include "content/library/SettingsComponent.h"
#include "gui/frame/DisplayName.h"
#include "content/library/DesktopOpener.h"
#include "content/library/SettingsHost.h"
#include "content/SampleLocation.h"
#include "core/PluginState.h"
#include "core/QuixAudioParameter.h"
#include "gui/frame/MenuRunner.h"
#include "gui/frame/VardexLookAndFeel.h"

namespace
{
// Pairs a button member with its texts, so that one loop in the constructor can set up all five
// buttons alike.
struct Switch { calvet::ImageToggleButton GeneralTab::*button; const char* text; const char* tooltip; };
}

GeneralTab::GeneralTab() : skinButton ("Light Skin"), manualButton (TRANS ("Online User Manual..."))
{
    const Switch switches[] = {
        { &GeneralTab::mpeButton, "MPE Mode",
          "MPE (Multidimensional Polyphonic Expression) is a new midi standard which Vardex supports. Turn this ON if "
          "you have an MPE keyboard to get the most out of it. If you don't have such a keyboard leave this feature off. "
          "This setting is saved per preset. Some DAWs might not support MPE, or might need extra steps to get working "
          "correctly." },
        { &GeneralTab::rainbowButton, "Rainbow Mode",
          "Changes Modulation colour and piano key colour when pressed based on the average output level of the synth" },
        { &GeneralTab::aboutButton, "About Vardex...", "Information about Vardex, version number and credits..." },
        { &GeneralTab::tooltipsButton, "Disable Tooltips",
          "Stops the tooltips from showing when hovering over stuff. These can become annoying when you have read them "
          "before, turn them off here." },
        { &GeneralTab::animationsButton, "Disable All Animations",
          "Disables all animations, Keys won't update, modulation indication for knobs won't show and wavetables won't "
          "show morphing and the filter display won't update." },
    };
    for (const auto& s : switches)
    {
        auto& button = this->*(s.button);
        button.setButtonText (TRANS (s.text));
        button.setTooltip (TRANS (s.tooltip));
        button.addListener (this);
        addAndMakeVisible (button);
    }
    // This button shares the table's set-up but opens a page, so a click must not leave it
    // switched on.
    aboutButton.setClickingTogglesState (false);

    skinButton.setTooltip (TRANS ("Load a new Skin from any installed expansion."));
    skinButton.addListener (this);
    addAndMakeVisible (skinButton);
    manualButton.setTooltip (TRANS ("Open the online user manual for Vardex in your browser"));
    manualButton.addListener (this);
    addAndMakeVisible (manualButton);

    // Switches and push buttons share one box size here: one caption height for all of
    // them, or the look-and-feel's different rules for the two kinds show two text sizes.
    for (auto* box : std::initializer_list<juce::Button*> { &skinButton, &aboutButton, &rainbowButton, &manualButton,
                                                             &mpeButton, &tooltipsButton, &animationsButton })
        box->getProperties().set (VardexLookAndFeel::sameCaptionHeightId, true);

    skinLabel.setText (TRANS ("Select your Skin"), juce::dontSendNotification);
    skinLabel.setFont (24.0f);
    skinLabel.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (skinLabel);
}

// Detaches only while the parameter still points to this page's button, so a button attached later
// by another page keeps its link.
GeneralTab::~GeneralTab()
{
    // The parameter outlives the editor: it must not keep a pointer to this page's switch.
    if (state != nullptr)
        if (auto* mpe = state->getParameter ("spa1"); mpe != nullptr && mpe->getButton() == &mpeButton)
            mpe->detachControls();
}

// Brings the page in line with a state and a host, either of which may be null. The element read
// here is kept, and later writes go into the same one.
void GeneralTab::loadSettings (calvet::PluginState* newState, SettingsHost* newHost)
{
    state = newState;
    host = newHost;
    settingsElement = state != nullptr ? state->loadSettings() : nullptr;

    // MPE Mode follows this parameter instead of the settings element, which is why buttonClicked
    // has no branch for its button and writeSettings does not read it.
    if (state != nullptr && state->getParameter ("spa1") != nullptr)
        state->attachButton ("spa1", &mpeButton);

    settings = SettingsFiles::readGeneralSettings (settingsElement.get());
    // The switches are set without notification. Otherwise loading would reach buttonClicked and
    // write the settings back while they are still being applied.
    rainbowButton.setToggleState (settings.rainbow, juce::dontSendNotification);
    tooltipsButton.setToggleState (settings.disableTooltips, juce::dontSendNotification);
    animationsButton.setToggleState (settings.disableAnimations, juce::dontSendNotification);
    skinButton.setButtonText (calvet::displayName (settings.skinName));

    if (host != nullptr)
        host->setAnimationsDisabled (animationsButton.getToggleState());
}

// Collects the three switch positions and saves them with the skin name and path, which
// applySkinChoice must have set beforehand.
void GeneralTab::writeSettings()
{
    if (state == nullptr)
        return;
    settings.rainbow = rainbowButton.getToggleState();
    settings.disableTooltips = tooltipsButton.getToggleState();
    settings.disableAnimations = animationsButton.getToggleState();
    // With no element loaded, the first write starts an empty one, which then serves later writes
    // too.
    if (settingsElement == nullptr)
        settingsElement = std::make_unique<juce::XmlElement> ("Settings");
    SettingsFiles::writeGeneralSettings (*settingsElement, settings);
    state->saveSettings (*settingsElement);
}

// Numbers the items through all packs. If the first pack has two skins, the second none and the
// third one, the IDs are 1 and 2, then 3, and paths holds their folders at 0, 1 and 2.
juce::PopupMenu GeneralTab::buildSkinMenu (const juce::File& expansionsRoot, const juce::String& currentSkinName,
                                           juce::Array<juce::File>& paths)
{
    paths.clear();
    juce::PopupMenu menu;
    juce::Array<juce::File> packs;
    SampleLocation::listSubFolders (expansionsRoot, expansionsRoot, packs);
    for (const auto& pack : packs)
    {
        juce::Array<juce::File> skins;
        SampleLocation::listSubFolders (expansionsRoot, pack.getChildFile ("Skins"), skins);
        if (skins.isEmpty())
            continue;

        juce::PopupMenu sub;
        for (const auto& skin : skins)
        {
            // The folder is added before the item, so the new size serves as its ID. IDs thus
            // start at 1, leaving 0 for a menu closed without a choice.
            paths.add (skin);
            // applySkinChoice derives the stored name in the same way, so the tick comparison
            // matches. Skins of the same name in different packs are all ticked.
            const auto name = skin.getFileNameWithoutExtension();
            sub.addItem (paths.size(), name, true, name == currentSkinName);
        }
        calvet::MenuRunner::addSubMenuMarkingTicks (menu, pack.getFileName(), sub);
    }
    return menu;
}

void GeneralTab::showSkinMenu()
{
    if (state == nullptr)
        return;

    const auto current = settingsElement != nullptr && settingsElement->hasAttribute ("SkinName")
                             ? settingsElement->getStringAttribute ("SkinName") : juce::String ("Light Skin");
    // The callback shares ownership of the folder list, since it can run after this method has
    // returned. The safe pointer covers the page itself being deleted while the menu is open.
    auto paths = std::make_shared<juce::Array<juce::File>>();
    auto menu = buildSkinMenu (state->getDataFolder().getChildFile ("Expansions"), current, *paths);
    // The last skin of the current name is brought into view.
    const auto options = juce::PopupMenu::Options().withTargetComponent (&skinButton)
                                                   .withItemThatMustBeVisible (calvet::MenuRunner::lastTickedItemId (menu));
    juce::Component::SafePointer<GeneralTab> safe (this);
    calvet::MenuRunner::show (menu, options, [safe, paths] (int id)
    {
        // A dismissed menu gives ID 0, hence index -1, which fails the range check. ID 3 picks
        // index 2.
        if (safe != nullptr && juce::isPositiveAndBelow (id - 1, paths->size()))
            safe->applySkinChoice (paths->getReference (id - 1));
    });
}

void GeneralTab::applySkinChoice (const juce::File& chosen)
{
    if (state == nullptr || ! chosen.isDirectory())
        return;
    const auto relative = SampleLocation::relativeLocation (state->getDataFolder().getChildFile ("Expansions"), chosen);
    if (relative.isEmpty())
        return;

    // This must come before skinPath is assigned: the colours page reads the path through a
    // pointer to that very string, so a later save would go to the new skin.
    if (coloursPage != nullptr)
        coloursPage->saveSkinSettings(); // the outgoing skin keeps its colours

    settings.skinName = chosen.getFileNameWithoutExtension();
    skinButton.setButtonText (calvet::displayName (settings.skinName));
    settings.skinPath = relative;
    writeSettings();

    // The stored path keeps its form, while the host gets backslashes: "Pack/Skins/Dark" is passed
    // as "Pack\Skins\Dark".
    if (host != nullptr)
        host->loadSkinImages (relative.replaceCharacter ('/', '\\'));
    if (coloursPage != nullptr)
    {
        // By now the shared path names the new skin, so its colours are the ones applied, and the
        // logos are tinted after that.
        coloursPage->applySkinSettings (true);
        coloursPage->tintLogos();
    }
}

// Fits the page as the largest centred 5:3 rectangle inside its parent. A parent of 1000 by 800
// gives a scale of 0.5, so the page is 1000 by 600 with 100 pixels free above and below.
void GeneralTab::fitAboutPage()
{
    if (aboutPage == nullptr || aboutPage->getParentComponent() == nullptr)
        return;
    const auto bounds = aboutPage->getParentComponent()->getLocalBounds();
    aboutPage->setBounds (juce::RectanglePlacement (juce::RectanglePlacement::centred)
                              .appliedTo (juce::Rectangle<int> (0, 0, 2000, 1200), bounds));
}

void GeneralTab::buttonClicked (juce::Button* button)
{
    if (button == &skinButton)
    {
        showSkinMenu();
    }
    else if (button == &rainbowButton)
    {
        writeSettings();
    }
    else if (button == &aboutButton)
    {
        // Assigning a new page destroys the previous one, which also takes it off its parent, so
        // repeated clicks never stack pages. The page stays owned here although another component
        // displays it.
        aboutPage = std::make_unique<AboutPage>();
        if (auto* parent = host != nullptr ? host->getHostComponent() : getTopLevelComponent())
        {
            parent->addAndMakeVisible (aboutPage.get());
            fitAboutPage();
        }
    }
    else if (button == &manualButton)
    {
        DesktopOpener::openManual();
    }
    else if (button == &tooltipsButton)
    {
        if (host != nullptr)
            host->setTooltipsDisabled (tooltipsButton.getToggleState());
        writeSettings();
    }
    else if (button == &animationsButton)
    {
        if (host != nullptr)
            host->setAnimationsDisabled (animationsButton.getToggleState());
        writeSettings();
    }
}

void GeneralTab::resized()
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    // Positions are fractions of the page size. At 1000 by 600, the skin button lands at (50, 72)
    // and measures 400 by 42.
    auto place = [w, h] (juce::Component& c, float x, float y, float cw, float ch)
    { c.setBounds (juce::Rectangle<float> (w * x, h * y, w * cw, h * ch).toNearestInt()); };

    place (skinLabel, 0.05f, 0.05f, 0.4f, 0.05f);
    place (skinButton, 0.05f, 0.12f, 0.4f, 0.07f);
    place (aboutButton, 0.5f, 0.12f, 0.4f, 0.07f);
    place (rainbowButton, 0.05f, 0.25f, 0.4f, 0.07f);
    place (manualButton, 0.5f, 0.25f, 0.4f, 0.07f);
    place (mpeButton, 0.05f, 0.4f, 0.4f, 0.07f);
    place (tooltipsButton, 0.5f, 0.4f, 0.4f, 0.07f);
    place (animationsButton, 0.05f, 0.54f, 0.4f, 0.07f);

    // The About page lies in the host or top-level component, outside this layout, so it is
    // refitted separately.
    fitAboutPage();
}

//==============================================================================
SettingsComponent::SettingsComponent()
{
    tabs.layout = 1;
    tabs.barProportion = 0.08f;
    tabs.addTab (TRANS ("General"), &generalTab, false);
    tabs.addTab (TRANS ("GUI Colours"), &coloursTab, false);
    tabs.setCurrentTab (0);
    tabs.getProperties().set ("page", "settings");
    addAndMakeVisible (tabs);
}

SettingsComponent::~SettingsComponent() = default;

// The order matters: loadSettings fills the skin path before the colours page receives its pointer
// and applies that skin. The pointer stays valid across skin changes because the string is a
// member that is assigned to, not replaced.
void SettingsComponent::setup (calvet::PluginState* state, SettingsHost* host)
{
    generalTab.loadSettings (state, host);
    coloursTab.setContext (generalTab.getSkinPathPointer(), state, host);
    coloursTab.applySkinSettings (false);
    generalTab.setColoursPage (&coloursTab);
}

juce::String SettingsComponent::getSkinPath() const
{
    return generalTab.getSkinPath().replaceCharacter ('/', '\\');
}

void SettingsComponent::setLogoImages (juce::Image* productLogo, juce::Image* makerLogo)
{
    coloursTab.setLogoImages (productLogo, makerLogo);
}

void SettingsComponent::resized()
{
    tabs.setBounds (getLocalBounds());
}
