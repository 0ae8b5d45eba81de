#include "core/VardexAudioProcessor.h"

void VardexAudioProcessor::registerParameterCallbacks()
{
}

void VardexAudioProcessor::setNumVoices (int)
{
}
