#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>
#include <memory>

class VardexAudioProcessor;
class VardexAudioProcessorEditor;
namespace calvet { class PluginState; }

namespace snapshot
{

/** What a page factory may use: the processor, its state and the open editor. */
struct PageContext
{
    VardexAudioProcessor& processor;
    calvet::PluginState& state;
    VardexAudioProcessorEditor& editor;
};

/** Builds a standalone page (shown at the size a user would see it in the window),
    or returns nullptr after opening something inside the editor itself. */
using PageFactory = std::function<std::unique_ptr<juce::Component> (PageContext&)>;

/** A page that is not a tab of some tabbed screen. Each area registers its pages with
    a static Registrar in its own file under tools/vardex-snapshot/pages/:

        static snapshot::Registrar aboutPage ("about", [] (snapshot::PageContext& c)
            { return std::make_unique<AboutPage> (&c.state); });
*/
struct Registrar
{
    Registrar (const char* name, PageFactory factory);
};

/** The registered page of that name, or nullptr. */
const PageFactory* findRegisteredPage (const juce::String& name);
juce::StringArray registeredPageNames();

//==============================================================================
/** Tabbed screens name themselves with the component property "page" or, failing
    that, their component ID ("centre", "bottom", "rack1"...). Each of their tab
    buttons (direct child buttons in a radio group) is then the page "<name>:<tab text>". */
juce::StringArray findTabPages (juce::Component& root);

/** Opens the tab "<name>:<tab text>" below root by clicking its tab button, as a
    user would, after opening the tabs that hold that tabbed screen. False when no
    such tab exists. */
bool openTabPage (juce::Component& root, const juce::String& path);

/** The content of the tab "<name>:<tab text>" below root, or nullptr. */
juce::Component* findTabContent (juce::Component& root, const juce::String& path);

//==============================================================================
/** A part of the open editor (a page of its tab sets, a panel of the main screen)
    shown alone, painted as the window paints it: the editor's own picture of that
    area, with the skin, look-and-feel and content the window gives it. Sized in the
    main screen's design units, as the other standalone pages are. */
std::unique_ptr<juce::Component> windowPart (PageContext&, juce::Component& part);

/** Opens the tab "<name>:<tab text>" in the editor and returns its content as a window
    part; nullptr when there is no such tab. */
std::unique_ptr<juce::Component> windowTab (PageContext&, const juce::String& path);

} // namespace snapshot
