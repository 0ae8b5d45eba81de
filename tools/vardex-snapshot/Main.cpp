// vardex-snapshot: writes a PNG of the editor (or one of its pages) as a user would
// see it, with no display needed. See docs/ARCHITECTURE.md, "Seeing the editor".
#include "tools/vardex-snapshot/SnapshotTool.h"
#include "tools/common/CommandLine.h"

namespace
{
// The text starts right after the opening bracket, so no empty line is printed first, and line
// breaks come out as typed. A closing bracket followed directly by a double quote would end the
// string early.
const char* const usage =
R"(usage: vardex-snapshot --out FILE.png [options]
Paints the editor (or pages of it) into a PNG as a user would see it; no display needed.
  --out FILE.png       the picture to write
  --size WxH           the editor's size, 5:3 from 666x400 to 2000x1200 (default 1000x600)
  --page PATH          open a page first: a tab ("SCREEN:TAB") or a registered page;
                       may be repeated, opened in the order given
  --list-pages         print the pages --page knows
  --state-in FILE      restore a saved state blob first
  --preset FILE        load a preset file first
  --notes N,N,...      play these MIDI notes first (48 kHz)
  --seconds S          how long the notes play, above 0 and at most 60 (default 1)
  --state-out FILE     save the state blob as the editor leaves it, after painting
                       its pages and closing
  --gallery            paint every widget of the kit in its states instead, and print
                       each cell's bounds
  --help               print this text
)";
}

int main (int argc, char** argv)
{
    const auto args = vardextools::argumentsOf (argc, argv);

    // Checked before parsing, so --help works even beside arguments that the parser would refuse.
    if (vardextools::asksForHelp (args))
        return vardextools::printUsage (usage);

    snapshot::Options options;
    juce::String error;
    if (! snapshot::parseArguments (args, options, error))
        return vardextools::argumentError ("vardex-snapshot", error);

    // Starts JUCE's message manager, which components and message dispatch need, and shuts it down
    // when main returns. Components made inside run() therefore have to be deleted before it
    // returns.
    juce::ScopedJuceInitialiser_GUI juce;
    return snapshot::run (options);
}
