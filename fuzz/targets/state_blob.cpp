// The host's saved state blob, as a DAW hands it back when a project opens.
#include "fuzz/support/FuzzSupport.h"
#include "core/VardexAudioProcessor.h"

VARDEX_FUZZ_TARGET (state_blob)
{
    auto& processor = vardexfuzz::sharedProcessor();
    processor.setStateInformation (data, (int) size);
    vardexfuzz::checkRendersFiniteAudio (processor);
    vardexfuzz::checkStateRoundTrips (processor);
}
