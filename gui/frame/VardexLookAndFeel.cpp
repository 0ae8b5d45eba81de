#include "gui/frame/VardexLookAndFeel.h"

VardexLookAndFeel::VardexLookAndFeel() = default;
VardexLookAndFeel::~VardexLookAndFeel() = default;
