// A preset file from a sound pack, loaded from the preset browser.
#include "fuzz/support/FuzzSupport.h"
#include "core/VardexAudioProcessor.h"

VARDEX_FUZZ_TARGET (preset_file)
{
    auto& processor = vardexfuzz::sharedProcessor();
    auto& state = processor.getPluginState();
    const auto file = vardexfuzz::writeInputFile ("Fuzzed." + state.getPresetExtension(), data, size);

    state.loadPresetFile (file);
    vardexfuzz::checkRendersFiniteAudio (processor);
    vardexfuzz::checkStateRoundTrips (processor);
}
