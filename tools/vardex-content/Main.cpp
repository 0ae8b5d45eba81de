// vardex-content: writes content that this project makes itself (see the usage text).
#include "tools/vardex-content/ContentTool.h"
#include "tools/common/CommandLine.h"
#include <iostream>

namespace
{
// Printed as it stands, so the spacing inside the literal is the layout the user sees. main does
// not check command names against it; a command changed in run needs its line changed here too.
const char* const usage =
R"(usage: vardex-content COMMAND PATH
Writes the content this project makes itself.
  demo-midi FILE.mid          the demo phrase that the main job renders
  impulse-response FILE.wav   the built-in impulse response
  factory-presets FOLDER      the factory presets, by category
  factory-pack FOLDER         the Factory sound pack's wavetables, LFO shapes, impulse responses
                              and tile, into FOLDER/Expansions/Factory (existing files kept)
  factory-skin FOLDER         the factory skin's pictures, into FOLDER/Expansions/Factory/Skins
  install FOLDER              the factory pack, presets and skin and a default Settings.txt
                              (existing files kept)
  library-images FOLDER       the default pack tile and the About page's logo
  editor-images FOLDER        the maker's word mark and the favourite star the editor carries
  --help                      print this text
)";
}

int main (int argc, char* argv[])
{
    const auto args = vardextools::argumentsOf (argc, argv);

    if (vardextools::asksForHelp (args))
        return vardextools::printUsage (usage);

    // Must exist before run, since drawing text and images relies on JUCE being set up, and it
    // lasts until main returns. A help request has already returned by now.
    juce::ScopedJuceInitialiser_GUI juceInit;
    juce::String error;
    const int status = vardexcontent::run (args, error);
    // Status 2 means bad arguments and takes its exit code from argumentError. Other non-zero
    // values print the message and become the exit code unchanged.
    if (status == 2)
        return vardextools::argumentError ("vardex-content", error);
    if (status != 0)
        std::cerr << "vardex-content: " << error << std::endl;
    return status;
}
