#pragma once

// For the tests that load a sample into a processor: a background load ends on its pool, and the
// state names the sample it loaded only afterwards, on the message thread.
#include "core/VardexAudioProcessor.h"
#include "support/EditorPages.h"

namespace vardextest
{
/** Runs the messages posted so far (a choice the sample box posted starts its load), waits until
    the processor's sample loads have ended, then runs what their ends posted (the store of a
    sample that loaded); false when a load still runs after timeoutMs. */
inline bool settleSampleLoads (VardexAudioProcessor& processor, int timeoutMs = 20000)
{
    dispatchPendingMessages();
    if (! processor.getSampleSource().waitForLoads (timeoutMs))
        return false;
    dispatchPendingMessages();
    return true;
}
} // namespace vardextest
