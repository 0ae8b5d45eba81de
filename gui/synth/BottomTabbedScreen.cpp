#include "gui/synth/BottomTabbedScreen.h"
#include "core/PluginState.h"

namespace
{
juce::String number (int n) { return juce::String (n); }
juce::String amountId (int row) { return "r" + number (row + 1) + "Am"; }
}

BottomTabbedScreen::BottomTabbedScreen()
{
    layout = 1;
    barProportion = 0.135f;
}

BottomTabbedScreen::~BottomTabbedScreen()
{
    if (matrix != nullptr)
        matrix->removeListener (this);
    for (auto& page : modEnvPages)
        if (page != nullptr)
            page->zoomSlider.removeListener (this);
}

void BottomTabbedScreen::setupTabs (calvet::PluginState* state, juce::MouseListener* mainScreen)
{
    jassert (state != nullptr && keysPage == nullptr);
    if (state == nullptr || keysPage != nullptr)
        return;

    pluginState = state;
    keysPage = std::make_unique<Keys> (state->keyboardState);
    if (keysBackground.isValid()) keysPage->setBackgroundImage (keysBackground);
    if (blackKey.isValid()) keysPage->getKeyboard().setBlackKeyImage (blackKey);

    xpressPage = std::make_unique<XpressComponent>();
    xpressPage->attach (state);
    xpressView = std::make_unique<juce::Viewport>();
    xpressView->setViewedComponent (xpressPage.get(), false);
    xpressView->setScrollBarThickness (20);

    matrix = state->getModulationMatrixState();
    if (matrix != nullptr)
        matrix->addListener (this);

    adsrPage = std::make_unique<EnvComponent>();
    lfoPage12 = std::make_unique<LFOComponent>();
    lfoPage34 = std::make_unique<LFOComponent>();
    matrixPage = std::make_unique<ModMatrixComponent>();
    for (int k = 0; k < 3; ++k)
    {
        auto& page = modEnvPages[(size_t) k];
        page = std::make_unique<ModEnvComponent>();
        const auto n = number (k + 1);
        page->envelopeEditor.setEnvelope (state->getEnvelopeStages ("mEn" + n));
        state->attachComboBox ("m" + n + "Trig", &page->envelopeEditor.getTriggerBox());
        page->zoomSlider.addListener (this);
        page->setZoom ((float) state->getProperty ("modEnv" + n + "Zoom"));
    }

    addTab ("Keys", keysPage.get(), false);
    addTab ("Xpress", xpressView.get(), false);
    addTab ("ADSR 1 + 2", adsrPage.get(), false);
    for (int k = 0; k < 3; ++k)
        addTab ("Mod Env " + number (k + 1), modEnvPages[(size_t) k].get(), false);
    addTab ("LFO 1 + 2", lfoPage12.get(), false);
    addTab ("LFO 3 + 4", lfoPage34.get(), false);
    addTab ("Matrix", matrixPage.get(), false);

    attachEnvelopePages();
    attachLfoPages();
    setSpecialTabMargin (1, 0.011f);
    matrixPage->attach (state);
    setCurrentTab ((int) state->getProperty ("bottomTab"));

    // The LFO pages lay themselves out from their bound "Osc Mode" switches.
    for (auto* page : { lfoPage12.get(), lfoPage34.get() })
    {
        for (auto* side : { &page->a, &page->b })
            page->buttonClicked (&side->oscMode);
        page->showDisplaySettings();
    }

    if (mainScreen != nullptr)
    {
        for (auto& row : adsrPage->rows) row.destination.addMouseListener (mainScreen, false);
        for (auto& page : modEnvPages)
            for (auto& row : page->rows) row.destination.addMouseListener (mainScreen, false);
        for (auto* page : { lfoPage12.get(), lfoPage34.get() })
            for (auto* side : { &page->a, &page->b })
                for (auto& row : side->rows) row.destination.addMouseListener (mainScreen, false);
        for (auto& row : matrixPage->rows) row.destination.addMouseListener (mainScreen, false);
        for (auto& column : xpressPage->columns)
        {
            column.dest.addMouseListener (mainScreen, false);
            for (auto& button : column.destinations) button.addMouseListener (mainScreen, false);
        }
    }

    for (int k = 0; k < 8; ++k)
        adsrPage->rows[(size_t) k].setSourceId (k < 4 ? "adEn1" : "adEn2");
    for (int k = 0; k < 3; ++k)
        for (auto& row : modEnvPages[(size_t) k]->rows)
            row.setSourceId ("mEn" + number (k + 1));
}

void BottomTabbedScreen::attachEnvelopePages()
{
    auto* state = pluginState;
    static const char* const stages[] = { "At", "De", "Su", "Re" };
    // The page's sliders run attack 1, attack 2, decay 1, decay 2, ...
    for (int s = 0; s < 4; ++s)
        for (int e = 0; e < 2; ++e)
            state->attachSlider ("e" + number (e + 1) + stages[s], &adsrPage->envelopeSliders[(size_t) (2 * s + e)]);
    for (int k = 0; k < 8; ++k)
        state->attachSlider (amountId (k), &adsrPage->rows[(size_t) k].amount);
    adsrPage->firstRow = 0;
    adsrPage->attach (state);

    for (int p = 0; p < 3; ++p)
    {
        auto& page = *modEnvPages[(size_t) p];
        for (int k = 0; k < 4; ++k)
            state->attachSlider (amountId (8 + 4 * p + k), &page.rows[(size_t) k].amount);
        page.firstRow = 8 + 4 * p;
        page.sourceOffset = 2 + p;
        page.attach (state);
    }
}

void BottomTabbedScreen::attachLfoPages()
{
    auto* state = pluginState;
    lfoPage12->firstRow = 20; lfoPage12->sourceOffset = 5;
    lfoPage34->firstRow = 28; lfoPage34->sourceOffset = 7;
    lfoPage34->setSecondPairTitles();
    // The LFO displays offer the shape files of every sound pack.
    for (auto* page : { lfoPage12.get(), lfoPage34.get() })
        for (auto* side : { &page->a, &page->b })
            side->display.lfoFileMode = true;

    int lfo = 1, amountRow = 20;
    for (auto* page : { lfoPage12.get(), lfoPage34.get() })
    {
        page->attach (state);
        for (auto* side : { &page->a, &page->b })
        {
            const auto id = "l" + number (lfo);
            side->display.setWavetable (state->getWavetable (id + "Wa"));
            side->display.setPluginState (state);
            for (auto& row : side->rows)
            {
                row.setSourceId (id);
                state->attachSlider (amountId (amountRow++), &row.amount);
            }
            state->attachSlider (id + "Sp", &side->speed);
            state->attachSlider (id + "Ga", &side->gain);
            state->attachSlider (id + "Ph", &side->phase);
            state->attachSlider (id + "Sm", &side->smooth);
            state->attachButton (id + "Re", &side->retrig);
            state->attachButton (id + "Bi", &side->bipolar);
            state->attachButton (id + "Fr", &side->sync);
            state->attachButton (id + "Os", &side->oscMode);
            state->attachComboBox (id + "Oc", &side->octave);
            ++lfo;
        }
    }
}

void BottomTabbedScreen::matrixReloaded (bool)
{
    if (adsrPage == nullptr)
        return;
    adsrPage->refresh();
    for (auto& page : modEnvPages) page->refresh();
    lfoPage12->refresh();
    lfoPage34->refresh();
    matrixPage->refresh();
    xpressPage->refresh();
}

void BottomTabbedScreen::matrixRowUpdated (calvet::ModulationMatrixState::Row* row)
{
    if (row == nullptr || adsrPage == nullptr)
        return;
    const int r = row->rowIndex;
    if (r > 47)
        xpressPage->refresh();
    else if (r >= 36)
        matrixPage->refresh();
    else if (r >= 20)
    {
        lfoPage12->refresh();
        lfoPage34->refresh();
    }
    else
    {
        adsrPage->refresh();
        for (auto& page : modEnvPages) page->refresh();
    }
}

void BottomTabbedScreen::sliderValueChanged (juce::Slider* s)
{
    for (int k = 0; k < 3; ++k)
        if (modEnvPages[(size_t) k] != nullptr && s == &modEnvPages[(size_t) k]->zoomSlider && pluginState != nullptr)
            pluginState->setProperty ("modEnv" + number (k + 1) + "Zoom", s->getValue());
}

void BottomTabbedScreen::setKeysBackgroundImage (const juce::Image& image)
{
    keysBackground = image;
    if (keysPage != nullptr) keysPage->setBackgroundImage (image);
}

void BottomTabbedScreen::setBlackKeyImage (const juce::Image& image)
{
    blackKey = image;
    if (keysPage != nullptr) keysPage->getKeyboard().setBlackKeyImage (image);
}
