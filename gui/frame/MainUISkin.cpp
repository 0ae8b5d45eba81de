/*
 * Loads a skin's images and hands them to the widgets of the main screen. loadSkinImages resolves
 * the skin path to folders, records what was found, loads the images and passes them to applySkin,
 * which distributes them by control name. The widgets must already exist at that point, since a
 * name that finds no matching widget is skipped without an error.
 */
#include "gui/frame/MainUI.h"
#include "gui/frame/EditorImages.h"

namespace
{
using Strip = SkinImages::Strip;

/** Which film strip each knob of the main screen and of the filter panels draws. */
struct StripUse
{
    const char* control;
    Strip strip;
};

// Each name is looked up with findChild when a skin is applied. A new film-strip knob on the main
// screen needs a row here, or applySkin gives it no strip; the filter panels' knobs are handled
// separately there.
const StripUse stripUses[] = {
    { "oscAPositionKnob", Strip::bigLeft }, { "oscBPositionKnob", Strip::bigLeft },
    { "oscAFilterMixKnob", Strip::bigLeft }, { "oscBFilterMixKnob", Strip::bigLeft },
    { "driveKnob", Strip::bigRight }, { "volumeKnob", Strip::bigRight }, { "ampAttackKnob", Strip::bigRight },
    { "ampDecayKnob", Strip::bigRight }, { "ampSustainKnob", Strip::bigRight }, { "ampReleaseKnob", Strip::bigRight },
    { "subFilterMixKnob", Strip::smallLeft }, { "subDriveKnob", Strip::smallLeft }, { "subLevelKnob", Strip::smallLeft },
    { "sampleFilterMixKnob", Strip::smallLeft }, { "sampleColourKnob", Strip::smallLeft }, { "sampleLevelKnob", Strip::smallLeft },
    { "oscAPitchKnob", Strip::smallLeft }, { "oscAPhaseKnob", Strip::smallLeft }, { "oscADetuneKnob", Strip::smallLeft },
    { "oscAVoicesKnob", Strip::smallLeft }, { "oscASpreadKnob", Strip::smallLeft }, { "oscAPanKnob", Strip::smallLeft },
    { "oscALevelKnob", Strip::smallLeft },
    { "oscBPitchKnob", Strip::smallLeft }, { "oscBPhaseKnob", Strip::smallLeft }, { "oscBDetuneKnob", Strip::smallLeft },
    { "oscBVoicesKnob", Strip::smallLeft }, { "oscBSpreadKnob", Strip::smallLeft }, { "oscBPanKnob", Strip::smallLeft },
    { "oscBLevelKnob", Strip::smallLeft }, { "fmAmountKnob", Strip::smallLeft },
    { "ampEnvelopeZoomKnob", Strip::smallRight }, { "portamentoKnob", Strip::smallRight },
    { "macro1Knob", Strip::macro }, { "macro2Knob", Strip::macro }, { "macro3Knob", Strip::macro },
    { "pitchWheelKnob", Strip::wheel }, { "modWheelKnob", Strip::wheel },
    { "leftMeter", Strip::meter }, { "rightMeter", Strip::meter },
};
} // namespace

void MainUI::loadSkinImages (const juce::String& skinPath)
{
    // The null check covers a machine without a primary display, which counts as false.
    const bool highDensity = [] {
        const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
        return display != nullptr && display->dpi > 0.0;
    }();

    const auto folders = SkinImages::resolve (state->getPresetFolder(), skinPath, highDensity);
    backgroundFile = folders.backgroundFile;
    // Only records the result; the images are loaded and applied whether or not a skin was found.
    skinFound = folders.hasSkin();
    applySkin (SkinImages::load (folders));
    repaint();
}

void MainUI::applySkin (const SkinImages::Images& images)
{
    backgroundImage = images.background;

    for (const auto& [target, files] : images.buttons)
    {
        // Tab buttons are addressed by the number at the end of the target, so "bottomTab2" asks
        // bottomTabs for button 2. Other targets are child names, and the cast yields null for a
        // child of another class.
        calvet::ImageToggleButton* button = nullptr;
        if (target.startsWith ("bottomTab"))
            button = bottomTabs.getTabButton (target.getTrailingIntValue());
        else if (target.startsWith ("centreTab"))
            button = centreTabs.getTabButton (target.getTrailingIntValue());
        else
            button = dynamic_cast<calvet::ImageToggleButton*> (findChild (target));

        if (button != nullptr)
            button->setImages (files.on, files.off, files.hover);
    }

    // Strips are fetched with at(), so the images must hold an entry for every strip named in the
    // table, even for a skin that lacks the picture.
    for (const auto& use : stripUses)
        if (auto* knob = dynamic_cast<calvet::Knob*> (findChild (use.control)))
            knob->setFilmStrip (images.strips.at (use.strip), 101, SkinImages::isVertical (use.strip));

    // These knobs belong to the panels and share one strip, so they are reached through knobs()
    // instead of by name.
    for (auto* panel : { &filter1Panel, &filter2Panel })
        for (auto* knob : panel->knobs())
            knob->setFilmStrip (images.strips.at (Strip::smallRight), 101, true);

    // A skin without a star of its own keeps the built-in one.
    if (presetBrowser != nullptr)
        presetBrowser->setFavouriteImage (images.favourite.isValid() ? images.favourite : EditorImages::favouriteStar());
    bottomTabs.setKeysBackgroundImage (images.keyboardBackground);
    bottomTabs.setBlackKeyImage (images.blackKey);
}
