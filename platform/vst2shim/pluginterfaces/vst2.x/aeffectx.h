// The VST2-format interface comes from Debian's FST headers (fst-dev); JUCE's
// VST2 wrapper and host include it under this name.
#pragma once
#include "fstshim.h"
#include <pluginterfaces/fst/aeffectx.h>
