// The effect-rack pages: "rack1:<effect>" and "rack2:<effect>" open the main screen's
// Effects tab, the rack's page and the effect's panel, as a user would click them.
#include "tools/vardex-snapshot/SnapshotPages.h"
#include "gui/effects/MultiFXComponent.h"
#include "gui/frame/VardexAudioProcessorEditor.h"

namespace
{
// Searches depth first, root included, and returns the first rack with that ID. Hidden children
// are searched too, and a rack with another ID is still searched below.
MultiFXComponent* findRack (juce::Component& root, const juce::String& rackId)
{
    if (auto* rack = dynamic_cast<MultiFXComponent*> (&root))
        if (rack->getRackId() == rackId)
            return rack;
    for (auto* child : root.getChildren())
        if (auto* found = findRack (*child, rackId))
            return found;
    return nullptr;
}

// Registers one page for each pair of rack and effect name, and keeps the registrars for as long
// as the program runs.
struct RackPages
{
    RackPages()
    {
        for (int rack = 0; rack < 2; ++rack)
            for (const auto& effect : MultiFXComponent::getEffectNames())
            {
                const auto name = "rack" + juce::String (rack + 1) + ":" + effect;
                // The page opens long after this loop has ended, so the lambda holds its own
                // copies of rack and effect.
                registrars.push_back (std::make_unique<snapshot::Registrar> (name.toRawUTF8(),
                    [rack, effect] (snapshot::PageContext& c) -> std::unique_ptr<juce::Component>
                    {
                        // Outer tab first, then the rack's: rack 0 is page "rack1:...", tab
                        // "Effect Rack 1" and ID "efRa".
                        snapshot::openTabPage (c.editor, "centre:Effects");
                        snapshot::openTabPage (c.editor, "racks:Effect Rack " + juce::String (rack + 1));
                        const int index = MultiFXComponent::getEffectNames().indexOf (effect);
                        if (auto* page = findRack (c.editor, rack == 0 ? "efRa" : "efRa2"))
                            page->effectTabClicked (false, &page->getTab (index)->getTabButton(), index, effect);
                        // The panel is now open in the editor, so the picture is of the whole
                        // window.
                        return nullptr;
                    }));
            }
    }

    std::vector<std::unique_ptr<snapshot::Registrar>> registrars;
};

RackPages rackPages;
} // namespace
