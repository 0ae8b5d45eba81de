// Synth panels: the amplitude envelope's full editor (which the window does not show) as a
// standalone panel; the others taken from the open editor and painted as the window paints them.
#include "tools/vardex-snapshot/SnapshotPages.h"
#include "core/PluginState.h"
#include "gui/frame/CalvetDefaultLookAndFeel.h"
#include "gui/frame/MainUI.h"
#include "gui/frame/VardexAudioProcessorEditor.h"
#include "gui/synth/MultiStageEnvelopeComponent.h"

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

MainUI* mainScreen (snapshot::PageContext& c)
{
    return dynamic_cast<MainUI*> (c.editor.getContent());
}

// The amplitude envelope as the main screen shows it: the simple display only.
snapshot::Registrar compactEnvelopePage ("main-envelope-compact", [] (snapshot::PageContext& c) -> std::unique_ptr<juce::Component>
{
    auto* ui = mainScreen (c);
    return ui != nullptr && ui->ampEnvelopePanel != nullptr ? snapshot::windowPart (c, *ui->ampEnvelopePanel) : nullptr;
});

// The envelope editor of a "Mod Env" page.
void registerModulationEnvelopePage (const char* name, int index)
{
    static std::vector<std::unique_ptr<snapshot::Registrar>> registrars;
    registrars.push_back (std::make_unique<snapshot::Registrar> (name, [index] (snapshot::PageContext& c) -> std::unique_ptr<juce::Component>
    {
        auto* ui = mainScreen (c);
        if (ui == nullptr || ! snapshot::openTabPage (c.editor, "bottom:Mod Env " + juce::String (index + 1)))
            return nullptr;
        auto* page = ui->bottomTabs.getModEnvPage (index);
        return page != nullptr ? snapshot::windowPart (c, page->envelopeEditor) : nullptr;
    }));
}

struct ModulationEnvelopePages
{
    ModulationEnvelopePages()
    {
        registerModulationEnvelopePage ("mod-env-1", 0);
        registerModulationEnvelopePage ("mod-env-2", 1);
        registerModulationEnvelopePage ("mod-env-3", 2);
    }
} modulationEnvelopePages;

snapshot::Registrar sequencerPage ("sequencer", [] (snapshot::PageContext& c) { return snapshot::windowTab (c, "centre:Sequencer"); });
snapshot::Registrar keysPage ("keys", [] (snapshot::PageContext& c) { return snapshot::windowTab (c, "bottom:Keys"); });
} // namespace
