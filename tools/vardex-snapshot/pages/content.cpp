// Pages of the content library, as the main screen's centre tabs and overlays show them.
#include "tools/vardex-snapshot/SnapshotPages.h"
#include "content/library/Expansions.h"
#include "content/library/FindLibraryComponent.h"
#include "content/library/PresetBrowser.h"
#include "content/library/SettingsComponent.h"
#include "core/PluginState.h"
#include "gui/frame/CalvetDefaultLookAndFeel.h"

namespace
{
// The size of the main screen's centre tab area, in design units.
constexpr int centreWidth = 880, centreHeight = 600;

/** A centre page on the dark display panel the main screen shows behind its centre tabs. */
struct CentrePanel : juce::Component
{
    CentrePanel (std::unique_ptr<juce::Component> p, calvet::PluginState& state) : page (std::move (p))
    {
        // The editor's look-and-feel, as the page has inside the main screen.
        setLookAndFeel (state.getLookAndFeel());
        addAndMakeVisible (*page);
        setSize (centreWidth + 40, centreHeight + 40);
        page->setBounds (20, 20, centreWidth, centreHeight);
    }
    ~CentrePanel() override { setLookAndFeel (nullptr); }
    void paint (juce::Graphics& g) override
    {
        g.setColour (juce::Colour (0xff262a33));
        g.fillRect (getLocalBounds());
    }
    std::unique_ptr<juce::Component> page;
};

snapshot::Registrar browserPage ("browser", [] (snapshot::PageContext& c) -> std::unique_ptr<juce::Component>
{
    const auto expansions = c.state.getPresetFolder();
    auto browser = std::make_unique<PresetBrowser> (PresetBrowser::presetRootFor (expansions, c.state.getStringParameter ("exp")),
                                                    expansions.getChildFile ("Favorites/Presets"), nullptr,
                                                    c.state.getBankName(), c.state.getPresetName());
    browser->setFileExtension (".vardexPreset");
    browser->setSize (centreWidth, centreHeight);
    browser->selectFolder (c.state.getBankName(), false);
    browser->selectPreset (c.state.getPresetName(), false);
    return std::make_unique<CentrePanel> (std::move (browser), c.state);
});

snapshot::Registrar expansionsPage ("expansions", [] (snapshot::PageContext& c) -> std::unique_ptr<juce::Component>
{
    auto page = std::make_unique<Expansions>();
    page->attach (&c.state);
    return std::make_unique<CentrePanel> (std::move (page), c.state);
});

snapshot::Registrar settingsPage ("settings", [] (snapshot::PageContext& c) -> std::unique_ptr<juce::Component>
{
    auto page = std::make_unique<SettingsComponent>();
    page->setup (&c.state, nullptr);
    return std::make_unique<CentrePanel> (std::move (page), c.state);
});

snapshot::Registrar aboutPage ("about", [] (snapshot::PageContext& c) -> std::unique_ptr<juce::Component>
{
    auto page = std::make_unique<AboutPage>();
    page->setLookAndFeel (c.state.getLookAndFeel());
    return page;
});

snapshot::Registrar finderPage ("finder", [] (snapshot::PageContext& c) -> std::unique_ptr<juce::Component>
{
    auto page = std::make_unique<FindLibraryComponent>();
    page->setPluginState (&c.state);
    page->setLookAndFeel (c.state.getLookAndFeel());
    page->setSize (2000, 1200);
    return page;
});
} // namespace
