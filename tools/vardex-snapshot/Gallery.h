#pragma once

#include "tools/vardex-snapshot/SnapshotPages.h"

namespace snapshot
{

/** One sheet with every widget of the kit in each of its states, sized in design
    units (2000 x 1200). */
std::unique_ptr<juce::Component> makeGallery (PageContext&);

/** Where each cell of a gallery sheet is, in sheet units. */
juce::Array<juce::Rectangle<int>> galleryCellBounds (juce::Component& gallery);

} // namespace snapshot
