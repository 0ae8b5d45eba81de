// A ".seq" step-sequencer pattern file, and the note list text it carries.
#include "fuzz/support/FuzzSupport.h"
#include "engine/sequencer/SequencerSteps.h"

using calvet::SequencerSteps;

namespace
{
void checkSavesAndReloads (SequencerSteps& steps)
{
    // Held until the function returns, so the notes counted here are still the ones saved and
    // compared with the reloaded steps below.
    const juce::ScopedLock sl (steps.getLock());
    for (int i = 0; i < steps.getNumNotes(); ++i)
        FUZZ_CHECK (steps.getNote (i) != nullptr);

    auto saved = steps.createXml();
    FUZZ_CHECK (saved != nullptr);
    if (saved == nullptr)
        return;
    // A fresh object, so the notes it ends up with come from the saved XML and not from an earlier
    // load.
    SequencerSteps reloaded;
    reloaded.loadFromXml (saved.get());
    const juce::ScopedLock sl2 (reloaded.getLock());
    FUZZ_CHECK (reloaded.getNumNotes() == steps.getNumNotes());
    FUZZ_CHECK (reloaded.createXml()->isEquivalentTo (saved.get(), false));
}
}

VARDEX_FUZZ_TARGET (sequence_pattern)
{
    vardexfuzz::initialiseOnce();
    SequencerSteps fromFile;
    fromFile.loadFromFile (vardexfuzz::writeInputFile ("Fuzzed.seq", data, size));
    checkSavesAndReloads (fromFile);

    // The same bytes are also read as legacy text, once under each version number. The version is
    // set before the load, so the load can already see it, and each round starts with new steps.
    for (int version : { 1, 2 })
    {
        SequencerSteps fromText;
        fromText.version = version;
        fromText.loadFromLegacyString (vardexfuzz::asText (data, size));
        checkSavesAndReloads (fromText);
    }
}
