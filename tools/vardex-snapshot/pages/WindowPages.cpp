// Pages of the editor window itself.
#include "tools/vardex-snapshot/SnapshotPages.h"
#include "gui/frame/MainUI.h"

namespace
{
// The main screen on its own, without the window around it.
snapshot::Registrar mainScreen ("main", [] (snapshot::PageContext& c) -> std::unique_ptr<juce::Component>
{
    return std::make_unique<MainUI> (&c.state);
});
} // namespace
