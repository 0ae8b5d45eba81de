// vardex-content: writes content that this project makes itself.
//   vardex-content demo-midi FILE.mid       the demo phrase that the main job renders
//   vardex-content factory-presets FOLDER   the factory presets, by category
//   vardex-content factory-pack FOLDER      the Factory sound pack's wavetables, LFO shapes and tile,
//                                           into FOLDER/Expansions/Factory (existing files kept)
//   vardex-content factory-skin FOLDER      the factory skin's pictures, into FOLDER/Expansions/Factory/Skins
//   vardex-content install FOLDER           all of the above and a default Settings.txt (existing files kept)
//   vardex-content library-images FOLDER    the default pack tile and the About page's logo
//   vardex-content editor-images FOLDER     the maker's word mark and the favourite star the editor carries
#include "tools/vardex-content/ContentTool.h"
#include <iostream>

int main (int argc, char* argv[])
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    juce::String error;
    const int status = vardexcontent::run (args, error);
    if (status != 0)
        std::cerr << "vardex-content: " << error << std::endl;
    return status;
}
