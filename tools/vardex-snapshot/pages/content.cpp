// Pages of the content library: the centre tabs taken from the open editor and painted as the
// window paints them, and the overlays (about, content-folder finder) built as they open.
#include "tools/vardex-snapshot/SnapshotPages.h"
#include "content/library/AboutPage.h"
#include "content/library/FindLibraryComponent.h"
#include "core/PluginState.h"
#include "gui/frame/CalvetDefaultLookAndFeel.h"

namespace
{
snapshot::Registrar browserPage ("browser", [] (snapshot::PageContext& c) { return snapshot::windowTab (c, "centre:Browser"); });
snapshot::Registrar expansionsPage ("expansions", [] (snapshot::PageContext& c) { return snapshot::windowTab (c, "centre:Expansions"); });
snapshot::Registrar settingsPage ("settings", [] (snapshot::PageContext& c) { return snapshot::windowTab (c, "centre:Settings"); });

snapshot::Registrar aboutPage ("about", [] (snapshot::PageContext& c) -> std::unique_ptr<juce::Component>
{
    auto page = std::make_unique<AboutPage>();
    page->setLookAndFeel (c.state.getLookAndFeel());
    return page;
});

std::unique_ptr<juce::Component> finderFor (snapshot::PageContext& c, FindLibraryComponent::Reason reason)
{
    auto page = std::make_unique<FindLibraryComponent> (reason);
    page->setPluginState (&c.state);
    page->setLookAndFeel (c.state.getLookAndFeel());
    page->setSize (2000, 1200);
    return page;
}

snapshot::Registrar finderPage ("finder", [] (snapshot::PageContext& c)
{
    return finderFor (c, FindLibraryComponent::Reason::contentFolderMissing);
});

// The same page when the content folder is there but its sound packs are not, and when the
// packs are there but hold no skin.
snapshot::Registrar packsMissingPage ("finder-packs-missing", [] (snapshot::PageContext& c)
{
    return finderFor (c, FindLibraryComponent::Reason::soundPacksMissing);
});
snapshot::Registrar skinsMissingPage ("finder-skins-missing", [] (snapshot::PageContext& c)
{
    return finderFor (c, FindLibraryComponent::Reason::skinsMissing);
});
} // namespace
