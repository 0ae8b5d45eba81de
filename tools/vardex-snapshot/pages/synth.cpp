// Synth panels as standalone pages, on the dark display panel the main screen shows behind them.
#include "tools/vardex-snapshot/SnapshotPages.h"
#include "core/PluginState.h"
#include "gui/frame/CalvetDefaultLookAndFeel.h"
#include "gui/synth/CalvetKeyboard.h"
#include "gui/synth/ModulationEnvelopeComponent.h"
#include "gui/synth/MultiStageEnvelopeComponent.h"
#include "gui/synth/StepSequencerUI.h"

namespace
{
/** A synth panel at its size in the main screen's design space, with the editor's look-and-feel. */
struct SynthPanel : juce::Component
{
    SynthPanel (std::unique_ptr<juce::Component> p, calvet::PluginState& state, int width, int height)
        : page (std::move (p))
    {
        setLookAndFeel (state.getLookAndFeel());
        addAndMakeVisible (*page);
        setSize (width + 40, height + 40);
        page->setBounds (20, 20, width, height);
    }
    ~SynthPanel() override
    {
        page = nullptr;
        setLookAndFeel (nullptr);
    }
    void paint (juce::Graphics& g) override
    {
        g.setColour (juce::Colour (0xff262a33));
        g.fillRect (getLocalBounds());
    }
    std::unique_ptr<juce::Component> page;
};

snapshot::Registrar mainEnvelopePage ("main-envelope", [] (snapshot::PageContext& c) -> std::unique_ptr<juce::Component>
{
    auto panel = std::make_unique<calvet::MultiStageEnvelopeComponent> (*c.state.getEnvelopeStages ("maEn"));
    return std::make_unique<SynthPanel> (std::move (panel), c.state, 880, 420);
});

snapshot::Registrar compactEnvelopePage ("main-envelope-compact", [] (snapshot::PageContext& c) -> std::unique_ptr<juce::Component>
{
    // As the main screen shows it: the simple display only.
    auto panel = std::make_unique<calvet::MultiStageEnvelopeComponent> (*c.state.getEnvelopeStages ("maEn"));
    panel->setCompactLayout();
    panel->hideKnobs();
    return std::make_unique<SynthPanel> (std::move (panel), c.state, 420, 200);
});

void registerModulationEnvelopePage (const char* name, const char* id)
{
    static std::vector<std::unique_ptr<snapshot::Registrar>> registrars;
    registrars.push_back (std::make_unique<snapshot::Registrar> (name, [id] (snapshot::PageContext& c) -> std::unique_ptr<juce::Component>
    {
        auto panel = std::make_unique<calvet::ModulationEnvelopeComponent>();
        panel->setEnvelope (c.state.getEnvelopeStages (id));
        return std::make_unique<SynthPanel> (std::move (panel), c.state, 1900, 300);
    }));
}

struct ModulationEnvelopePages
{
    ModulationEnvelopePages()
    {
        registerModulationEnvelopePage ("mod-env-1", "mEn1");
        registerModulationEnvelopePage ("mod-env-2", "mEn2");
        registerModulationEnvelopePage ("mod-env-3", "mEn3");
    }
} modulationEnvelopePages;

snapshot::Registrar sequencerPage ("sequencer", [] (snapshot::PageContext& c) -> std::unique_ptr<juce::Component>
{
    auto page = std::make_unique<StepSequencerUI>();
    page->attach (&c.state);
    return std::make_unique<SynthPanel> (std::move (page), c.state, 880, 600);
});

snapshot::Registrar keysPage ("keys", [] (snapshot::PageContext& c) -> std::unique_ptr<juce::Component>
{
    auto page = std::make_unique<Keys> (c.state.keyboardState);
    return std::make_unique<SynthPanel> (std::move (page), c.state, 1900, 300);
});
} // namespace
