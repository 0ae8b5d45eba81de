// Debian's FST headers (fst-dev) with the one layout fix the binary interface needs;
// included by the two interface headers that JUCE's VST2 wrapper and host include.
#pragma once

// FST declares the speaker arrangement with an open-ended speaker array, while the
// binary interface that hosts and plug-ins share (and JUCE's size arithmetic) has room
// for eight speakers inside the struct. Keep FST's type under another name and give
// the interface name the fixed layout, so neither side writes past its allocation.
#ifndef FST2VST
 #define FST2VST 1
#endif
#define VstSpeakerArrangement VstSpeakerArrangementOpenEnded
#include <pluginterfaces/fst/fst.h>
#undef VstSpeakerArrangement

struct VstSpeakerArrangement
{
    VstInt32 type;
    VstInt32 numChannels;
    VstSpeakerProperties speakers[8];
};

static_assert (sizeof (VstSpeakerProperties) == 112, "speaker properties must match the binary interface");
static_assert (sizeof (VstSpeakerArrangement) == 8 + 8 * 112, "speaker arrangement must match the binary interface");
