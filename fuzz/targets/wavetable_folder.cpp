// A "<name>.wt" wavetable folder of single-cycle frames. The input holds the frame
// files one after another, split at "--8<--" lines.
#include "fuzz/support/FuzzSupport.h"
#include "engine/wavetable/MultiBandlimitedWavetable.h"
#include "engine/wavetable/BandlimitedWavetable.h"

using calvet::BandlimitedWavetable;
using calvet::MultiBandlimitedWavetable;

VARDEX_FUZZ_TARGET (wavetable_folder)
{
    vardexfuzz::initialiseOnce();
    const auto parts = vardexfuzz::splitParts (data, size);
    auto folder = vardexfuzz::scratchFolder().getChildFile ("Fuzzed.wt");
    // The scratch folder's path is the same for each input, so frames left from an earlier run
    // would otherwise be loaded together with this one's.
    folder.deleteRecursively();
    folder.createDirectory();
    // At most 16 parts are written and later ones are ignored. Names count from 1, so parts[0]
    // becomes "1.wav" and parts[15] becomes "16.wav".
    for (size_t i = 0; i < parts.size() && i < 16; ++i)
        vardexfuzz::writeInputPart (folder.getChildFile (juce::String ((int) i + 1) + ".wav"), parts[i].getData(), parts[i].getSize());

    MultiBandlimitedWavetable table ("fuzzTable");
    table.setFolder (vardexfuzz::scratchFolder().getFullPathName());
    table.loadFromFile (folder, false);

    // At least one frame is required even when none of the parts could be decoded as a wave.
    FUZZ_CHECK (table.getNumFrames() >= 1);
    juce::Array<float*> pointers;
    table.getFramePointers (pointers);
    FUZZ_CHECK (pointers.size() == table.getNumFrames());
    for (int i = 0; i < table.getNumFrames(); ++i)
    {
        auto* frame = dynamic_cast<BandlimitedWavetable*> (table.getFrame (i));
        FUZZ_CHECK (frame != nullptr);
        if (frame == nullptr)
            continue;
        FUZZ_CHECK (calvet::isPowerOfTwoLength (frame->getLength()));
        // Each table is checked over its full stride, not just over getLength() samples, so values
        // stored past the wave's end must be finite too.
        for (int t = 0; t < frame->getTableCount(); ++t)
            FUZZ_CHECK (vardexfuzz::allFinite (frame->getTable (t), frame->getTableStride()));
    }
    folder.deleteRecursively();
}
