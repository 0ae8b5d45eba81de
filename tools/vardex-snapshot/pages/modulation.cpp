// The modulation pages of the bottom tab set, the LFO shape editor and the filter panel,
// each bound to the instance's state the way its owner binds it.
#include "tools/vardex-snapshot/SnapshotPages.h"
#include "gui/synth/EnvComponent.h"
#include "gui/synth/FilterComponent.h"
#include "gui/synth/LFOComponent.h"
#include "gui/synth/ModEnvComponent.h"
#include "gui/synth/ModMatrixComponent.h"
#include "gui/synth/XpressComponent.h"
#include "core/PluginState.h"
#include "gui/frame/CalvetDefaultLookAndFeel.h"

namespace
{
juce::String amountId (int row) { return "r" + juce::String (row + 1) + "Am"; }

/** A page on the dark display panel the main screen shows behind its tab pages (the
    look-and-feel's text is light). */
struct BottomPanel : juce::Component
{
    BottomPanel (std::unique_ptr<juce::Component> p, calvet::PluginState& state) : page (std::move (p))
    {
        setLookAndFeel (state.getLookAndFeel());
        addAndMakeVisible (*page);
        page->setTopLeftPosition (20, 20);
        // The expression page is wider than the window: the tab set shows it scaled to fit.
        const float fit = juce::jmin (1.0f, 1960.0f / (float) page->getWidth());
        page->setTransform (juce::AffineTransform::scale (fit, fit, 20.0f, 20.0f));
        setSize (juce::roundToInt ((float) page->getWidth() * fit) + 40, juce::roundToInt ((float) page->getHeight() * fit) + 40);
    }
    ~BottomPanel() override { setLookAndFeel (nullptr); }
    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colour (0xff262a33));
    }
    std::unique_ptr<juce::Component> page;
};

std::unique_ptr<juce::Component> onPanel (std::unique_ptr<juce::Component> page, calvet::PluginState& state)
{
    return std::make_unique<BottomPanel> (std::move (page), state);
}

std::unique_ptr<LFOComponent> makeLfoPage (calvet::PluginState& state, int pair)
{
    auto page = std::make_unique<LFOComponent>();
    page->firstRow = pair == 0 ? 20 : 28;
    page->sourceOffset = pair == 0 ? 5 : 7;
    if (pair == 1)
        page->setSecondPairTitles();
    for (auto* side : { &page->a, &page->b })
        side->display.lfoFileMode = true;
    page->attach (&state);
    const auto a = juce::String (2 * pair + 1), b = juce::String (2 * pair + 2);
    page->a.display.setWavetable (state.getWavetable ("l" + a + "Wa"));
    page->b.display.setWavetable (state.getWavetable ("l" + b + "Wa"));
    page->a.display.setPluginState (&state);
    page->b.display.setPluginState (&state);
    int row = page->firstRow;
    for (auto* side : { &page->a, &page->b })
    {
        const auto n = side == &page->a ? a : b;
        state.attachSlider ("l" + n + "Sp", &side->speed);
        state.attachSlider ("l" + n + "Ga", &side->gain);
        state.attachSlider ("l" + n + "Sm", &side->smooth);
        state.attachSlider ("l" + n + "Ph", &side->phase);
        state.attachButton ("l" + n + "Re", &side->retrig);
        state.attachButton ("l" + n + "Bi", &side->bipolar);
        state.attachButton ("l" + n + "Fr", &side->sync);
        state.attachButton ("l" + n + "Os", &side->oscMode);
        state.attachComboBox ("l" + n + "Oc", &side->octave);
        for (auto& r : side->rows)
            state.attachSlider (amountId (row++), &r.amount);
        page->buttonClicked (&side->oscMode);
        page->showDisplaySettings();
    }
    return page;
}

snapshot::Registrar adsrPage ("adsr", [] (snapshot::PageContext& c) -> std::unique_ptr<juce::Component>
{
    auto page = std::make_unique<EnvComponent>();
    const char* const ids[] = { "e1At", "e2At", "e1De", "e2De", "e1Su", "e2Su", "e1Re", "e2Re" };
    for (int i = 0; i < 8; ++i)
    {
        c.state.attachSlider (ids[i], &page->envelopeSliders[(size_t) i]);
        c.state.attachSlider (amountId (i), &page->rows[(size_t) i].amount);
    }
    page->attach (&c.state);
    return onPanel (std::move (page), c.state);
});

snapshot::Registrar modEnvPage ("modenv1", [] (snapshot::PageContext& c) -> std::unique_ptr<juce::Component>
{
    auto page = std::make_unique<ModEnvComponent>();
    page->envelopeEditor.setEnvelope (c.state.getEnvelopeStages ("mEn1"));
    for (int k = 0; k < 4; ++k)
        c.state.attachSlider (amountId (8 + k), &page->rows[(size_t) k].amount);
    page->firstRow = 8;
    page->sourceOffset = 2;
    page->attach (&c.state);
    page->setZoom (2.0f);
    return onPanel (std::move (page), c.state);
});

snapshot::Registrar lfoPage ("lfo12", [] (snapshot::PageContext& c) -> std::unique_ptr<juce::Component>
{
    return onPanel (makeLfoPage (c.state, 0), c.state);
});

snapshot::Registrar lfoPage2 ("lfo34", [] (snapshot::PageContext& c) -> std::unique_ptr<juce::Component>
{
    return onPanel (makeLfoPage (c.state, 1), c.state);
});

// The LFO shape editor open over the first LFO page, with a stroke drawn in.
snapshot::Registrar lfoEditor ("lfo-editor", [] (snapshot::PageContext& c) -> std::unique_ptr<juce::Component>
{
    auto page = makeLfoPage (c.state, 0);
    page->editRequested (&page->a.display);
    if (auto* editor = page->getEditor())
    {
        editor->surface.gridColumns = 8;
        editor->surface.gridRows = 8;
        editor->surface.shapeSelected (WaveformDrawShapeSelector::bump);
        editor->palette.mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { 250.0f, 50.0f },
                                                     juce::ModifierKeys::leftButtonModifier, 1.0f, 0, 0, 0, 0,
                                                     &editor->palette, &editor->palette, juce::Time(), { 250.0f, 50.0f },
                                                     juce::Time(), 1, false));
        for (int column = 2; column < 4; ++column)
            editor->surface.drawShapeInCell (column, 1, 1.0f, 0.2f, 0.08f);
    }
    return onPanel (std::move (page), c.state);
});

snapshot::Registrar xpressPage ("xpress", [] (snapshot::PageContext& c) -> std::unique_ptr<juce::Component>
{
    auto page = std::make_unique<XpressComponent>();
    page->attach (&c.state);
    // The second column with its destinations in place of the curve.
    page->columns[1].dest.setToggleState (true, juce::dontSendNotification);
    page->buttonClicked (&page->columns[1].dest);
    return onPanel (std::move (page), c.state);
});

snapshot::Registrar matrixPage ("matrix", [] (snapshot::PageContext& c) -> std::unique_ptr<juce::Component>
{
    auto page = std::make_unique<ModMatrixComponent>();
    page->attach (&c.state);
    return onPanel (std::move (page), c.state);
});

snapshot::Registrar filterPanel ("filter1", [] (snapshot::PageContext& c) -> std::unique_ptr<juce::Component>
{
    auto panel = std::make_unique<FilterComponent> ("Filter 1");
    const char* const ids[] = { "fDr", "cut", "fRes", "fTra", "fEAm", "fAtt", "fHol", "fDecay", "fSus", "fRel" };
    const auto knobs = panel->knobs();
    for (int i = 0; i < knobs.size(); ++i)
        c.state.attachSlider (ids[i], knobs[i]);
    c.state.attachComboBox ("fTyp", &panel->typeCombo);
    c.state.attachComboBox ("fSl", &panel->slopeCombo);
    // The filter display follows the filter's parameters itself; here the choosers and the
    // knobs' values tell it.
    panel->comboBoxChanged (&panel->typeCombo);
    panel->comboBoxChanged (&panel->slopeCombo);
    panel->setDisplayCutoff (c.state.getParameter ("cut")->getRealValue());
    panel->display.setResonance (c.state.getParameter ("fRes")->getRealValue());
    panel->setSize (510, 320);
    return onPanel (std::move (panel), c.state);
});
} // namespace
