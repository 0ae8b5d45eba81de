#pragma once

#include "tools/vardex-snapshot/SnapshotPages.h"

namespace snapshot
{

/** One sheet with every widget of the kit in each of its states, sized in design
    units (2000 x 1200). Null when the tool was built without the kit. */
std::unique_ptr<juce::Component> makeGallery (PageContext&);

} // namespace snapshot
