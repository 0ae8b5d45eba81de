#include "tools/vardex-snapshot/Gallery.h"

namespace snapshot
{

std::unique_ptr<juce::Component> makeGallery (PageContext&)
{
    return nullptr;
}

} // namespace snapshot
