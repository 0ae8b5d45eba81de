#include "gui/effects/MultiFXComponent.h"
#include "gui/effects/ParameterPanel.h"
#include "gui/effects/ReverbComponent.h"
#include "gui/frame/Knob.h"
#include "core/VardexAudioProcessor.h"
#include "support/GuiTestHelpers.h"
#include <gtest/gtest.h>
#include <thread>

namespace MultiFXComponentTests
{

namespace
{
/** A processor with both rack pages attached, laid out at the design size. */
struct Racks
{
    Racks()
    {
        for (int r = 0; r < 2; ++r)
        {
            pages[r].attach (&state, rackIds[r]);
            pages[r].setBounds (0, 0, 1400, 800);
            pages[r].showEffect (0);
        }
    }

    juce::Component* boundControl (const juce::String& id)
    {
        auto* p = state.getParameter (id);
        if (p == nullptr)
            return nullptr;
        if (p->getSlider() != nullptr) return p->getSlider();
        if (p->getButton() != nullptr) return p->getButton();
        return p->getComboBox();
    }

    juce::Array<int> order (int rack)
    {
        juce::Array<int> result;
        auto* o = state.getEffectRackOrder (rackIds[rack]);
        for (int p = 0; p < o->size(); ++p)
            result.add (o->getIndex (p));
        return result;
    }

    VardexAudioProcessor processor;
    calvet::PluginState& state { processor.getPluginState() };
    MultiFXComponent pages[2];
    const juce::String rackIds[2] { "efRa", "efRa2" };
};

/** Lets posted updates (bindings, posted refreshes) run. */
void pumpMessages (int ms = 5)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

bool ringVisible (const calvet::Knob& knob)
{
    const auto& image = knob.getRingImage();
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > 0)
                return true;
    return false;
}

void collectKnobs (juce::Component& c, juce::Array<calvet::Knob*>& knobs)
{
    if (auto* k = dynamic_cast<calvet::Knob*> (&c))
        knobs.add (k);
    for (auto* child : c.getChildren())
        collectKnobs (*child, knobs);
}
} // namespace

// Every effect parameter of each rack has a control on that rack's page, and a change
// travels both ways: the control sets the parameter, the host's change moves the control.
TEST (MultiFXComponent, EverySixtyThreeParametersOfEachRackAreBoundBothWays)
{
    Racks racks;
    const auto& suffixes = VardexEffectRack::getParameterSuffixes();
    ASSERT_EQ (suffixes.size(), 63);

    for (int r = 0; r < 2; ++r)
        for (const auto& suffix : suffixes)
        {
            const auto id = racks.rackIds[r] + suffix;
            auto* parameter = racks.state.getParameter (id);
            ASSERT_NE (parameter, nullptr) << id;
            auto* control = racks.boundControl (id);
            ASSERT_NE (control, nullptr) << id << " has no control";
            EXPECT_TRUE (racks.pages[r].isParentOf (control)) << id << " is bound to a control outside its rack's page";

            // Control to parameter, then host to control, with values the other end can tell apart.
            if (auto* slider = dynamic_cast<juce::Slider*> (control))
            {
                // The bound slider takes the parameter's range, so its proportion is the
                // parameter's normalised value (up to the range's steps).
                slider->setValue (slider->proportionOfLengthToValue (0.75), juce::sendNotificationSync);
                EXPECT_NEAR (parameter->getValue(), slider->valueToProportionOfLength (slider->getValue()), 1e-3) << id;
                EXPECT_GT (parameter->getValue(), 0.6f) << id;
                parameter->setValue (0.25f);
                pumpMessages();
                EXPECT_NEAR (slider->valueToProportionOfLength (slider->getValue()), 0.25, 0.06) << id;
            }
            else if (auto* button = dynamic_cast<juce::Button*> (control))
            {
                const bool before = parameter->getValue() != 0.0f;
                button->triggerClick();
                pumpMessages();
                EXPECT_EQ (parameter->getValue() != 0.0f, ! before) << id;
                parameter->setValue (before ? 1.0f : 0.0f);
                pumpMessages();
                EXPECT_EQ (button->getToggleState(), before) << id;
            }
            else if (auto* box = dynamic_cast<juce::ComboBox*> (control))
            {
                ASSERT_GE (box->getNumItems(), 2) << id;
                box->setSelectedItemIndex (1, juce::sendNotificationSync);
                const float second = parameter->getValue();
                box->setSelectedItemIndex (0, juce::sendNotificationSync);
                const float first = parameter->getValue();
                EXPECT_NE (first, second) << id << ": two items set the same value";
                parameter->setValue (second);
                pumpMessages();
                EXPECT_EQ (box->getSelectedItemIndex(), 1) << id;
                parameter->setValue (first);
                pumpMessages();
                EXPECT_EQ (box->getSelectedItemIndex(), 0) << id;
            }
            else
            {
                ADD_FAILURE() << id << " is bound to an unexpected control";
            }
        }

    // The input choice and the enable switches belong to each page too.
    EXPECT_EQ (racks.boundControl ("efRaeRr"), &racks.pages[0].getInputBox());
    EXPECT_EQ (racks.boundControl ("efRa2eRr2"), &racks.pages[1].getInputBox());
    EXPECT_EQ (racks.pages[1].getInputBox().getItemText (4), "Effect Rack 1");
}

// Each modulatable knob's ring reads its own rack's destination, found here by the
// destination's name, not by number.
TEST (MultiFXComponent, ModulationRingsReadTheirOwnRacksDestinations)
{
    Racks racks;
    const std::pair<const char*, const char*> destinations[] = {
        { "verbPreDelay", "Reverb PreDelay" }, { "verbSize", "Reverb Size" }, { "verbWidth", "Reverb Width" },
        { "verbMix", "Reverb Mix" }, { "verbHighcut", "Reverb Bandwidth" }, { "verbDamp", "Reverb Damping" },
        { "verbMod", "Reverb Modulation" }, { "cingain", "Comp Input Gain" }, { "cthres", "Comp Threshold" },
        { "cratio", "Comp Ratio" }, { "catta", "Comp Attack" }, { "crele", "Comp Release" }, { "csatu", "Comp Saturation" },
        { "cmagain", "Comp Makeup Gain" }, { "phsp", "Phaser Speed" }, { "phdp", "Phaser Depth" }, { "phfb", "Phaser Feedback" },
        { "cpre", "Chorus PreDelay" }, { "crat", "Chorus Speed" }, { "cdep", "Chorus Depth" }, { "cmix", "Chorus Mix" },
        { "dSpeed", "Delay Speed" }, { "dFeed", "Delay Feedback" }, { "dDamp", "Delay Damping" }, { "dMix", "Delay Mix" },
        { "pnSp", "Panner Speed" }, { "pnDEp", "Panner Depth" }, { "trGsmo", "Trance Gate Smooth" },
        { "trGste", "Trance Gate Steps" }, { "trGsp", "Trance Gate Speed" }, { "disAmt", "Distortion Amount" },
        { "disDW", "Distortion Mix" },
    };

    auto* matrix = racks.state.getModulationMatrixState();
    const auto& names = matrix->getDestinationNames();
    juce::Array<calvet::Knob*> knobs;
    for (auto& page : racks.pages)
        for (int i = 0; i < MultiFXComponent::numEffects; ++i)
        {
            page.getPanel (i)->setBounds (0, 0, 900, 800); // every knob gets its ring image
            collectKnobs (*page.getPanel (i), knobs);
        }

    int ringsChecked = 0;
    for (int r = 0; r < 2; ++r)
        for (const auto& [suffix, name] : destinations)
        {
            const int destination = names.indexOf (juce::String (name) + (r == 1 ? " 2" : ""));
            ASSERT_GT (destination, 0) << name;
            const auto id = racks.rackIds[r] + suffix;

            // Either direction: a knob at an end of its travel shows only one of them.
            for (auto* knob : knobs)
            {
                bool drawn = false;
                for (float amount : { 0.4f, -0.4f })
                {
                    matrix->clearCurrentValues();
                    matrix->setCurrentValue (destination, amount);
                    knob->drawModulationRing();
                    drawn = drawn || ringVisible (*knob);
                }
                EXPECT_EQ (drawn, knob->getComponentID() == id) << id << " / knob " << knob->getComponentID();
            }
            ++ringsChecked;
        }
    EXPECT_EQ (ringsChecked, 64);

    // Re-pointing with an unknown rack keeps the rings where they were.
    matrix->clearCurrentValues();
    matrix->setCurrentValue (names.indexOf ("Delay Mix 2"), 0.4f);
    for (int i = 0; i < MultiFXComponent::numEffects; ++i)
        racks.pages[1].getPanel (i)->setModulationDisplays ("efRa3");
    auto* delay = dynamic_cast<ParameterPanel*> (racks.pages[1].getPanel (4));
    ASSERT_NE (delay, nullptr);
    delay->getKnob ("dMix")->drawModulationRing();
    EXPECT_TRUE (ringVisible (*delay->getKnob ("dMix")));
    // The compressor's look-ahead is no destination: no ring, no drop target.
    auto* compressor = dynamic_cast<ParameterPanel*> (racks.pages[0].getPanel (1));
    EXPECT_TRUE (compressor->getKnob ("clooah")->getComponentID().isEmpty());
}

// A press on a tab selects it; dragging it moves the effect in the rack's real order,
// one row at a time, clamped to the list; the shown effect stays shown.
TEST (MultiFXComponent, DraggingATabReordersTheRackAndKeepsTheShownEffect)
{
    Racks racks;
    auto& page = racks.pages[0];
    const int rowHeight = page.getTab (0)->getHeight();
    ASSERT_GT (rowHeight, 0);

    // Select "Chorus" with a press on its tab button.
    auto& chorusButton = page.getTab (3)->getTabButton();
    const auto chorusCentre = page.getLocalPoint (&chorusButton, chorusButton.getLocalBounds().getCentre());
    page.mouseDown (vardextest::mouseAt (chorusButton, 40.0f, 10.0f, juce::ModifierKeys::leftButtonModifier, false, &chorusButton));
    chorusButton.triggerClick();
    pumpMessages();
    page.mouseUp (vardextest::mouseAt (chorusButton, 40.0f, 10.0f, juce::ModifierKeys::leftButtonModifier, false, &chorusButton));
    EXPECT_EQ (page.getShownEffect(), 3);
    EXPECT_EQ (racks.state.getProperty ("effectTab").operator int(), 3);
    EXPECT_EQ (racks.order (0), (juce::Array<int> { 0, 1, 2, 3, 4, 5, 6, 7, 8 })) << "a press without movement reorders nothing";

    // Drag "Distortion" (last row) up past the top of the list in small steps.
    auto& distortionButton = page.getTab (8)->getTabButton();
    const auto start = page.getLocalPoint (&distortionButton, distortionButton.getLocalBounds().getCentre());
    auto at = [&] (int pageY, bool dragged)
    {
        const auto local = distortionButton.getLocalPoint (&page, juce::Point<int> (start.x, pageY));
        return vardextest::mouseAt (distortionButton, (float) local.x, (float) local.y, juce::ModifierKeys::leftButtonModifier, dragged,
                                    &distortionButton, juce::Point<float> ((float) start.x, (float) start.y));
    };
    page.mouseDown (at (start.y, false));
    for (int y = start.y; y > -3 * rowHeight; y -= rowHeight / 5)
    {
        page.mouseDrag (at (y, true));
        auto sorted = racks.order (0);
        sorted.sort();
        ASSERT_EQ (sorted, (juce::Array<int> { 0, 1, 2, 3, 4, 5, 6, 7, 8 })) << "at y " << y;
    }
    page.mouseUp (at (-3 * rowHeight, true));

    EXPECT_EQ (racks.order (0), (juce::Array<int> { 8, 0, 1, 2, 3, 4, 5, 6, 7 }));
    EXPECT_EQ (racks.order (1), (juce::Array<int> { 0, 1, 2, 3, 4, 5, 6, 7, 8 })) << "the other rack is untouched";
    EXPECT_EQ (page.getTab (8)->getY(), rowHeight) << "the dragged tab settles in the first list row";
    EXPECT_EQ (page.getTab (8)->getAlpha(), 1.0f);
    EXPECT_EQ (page.getTab (0)->getY(), 2 * rowHeight);
    EXPECT_EQ (page.getShownEffect(), 3);
    EXPECT_TRUE (page.getTab (3)->getTabButton().getToggleState());
    EXPECT_TRUE (page.getPanel (3)->isVisible());

    // The saved state carries the new order.
    auto xml = racks.state.createXml();
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("efRa"), "8,0,1,2,3,4,5,6,7");
    juce::ignoreUnused (chorusCentre);
}

// The compressor's Mode and Knee lists hold the values 0 ("Analog", "Soft") and 1: the
// item shown and the item chosen must be the one the compressor runs.
TEST (MultiFXComponent, CompressorChoicesMatchWhatTheCompressorRuns)
{
    Racks racks;
    auto* panel = dynamic_cast<ParameterPanel*> (racks.pages[0].getPanel (1));
    ASSERT_NE (panel, nullptr);
    auto* mode = dynamic_cast<juce::ComboBox*> (panel->getControl ("canadig"));
    auto* knee = dynamic_cast<juce::ComboBox*> (panel->getControl ("cknee"));
    ASSERT_TRUE (mode != nullptr && knee != nullptr);
    auto& compressor = *racks.processor.getEffectRack (0).compressor;

    // The default value 1 runs digital with a hard knee, and that is what is shown.
    EXPECT_FALSE (compressor.analogMode);
    EXPECT_EQ (mode->getText(), "Digital");
    EXPECT_EQ (knee->getText(), "Hard");

    mode->setSelectedId (1, juce::sendNotificationSync);
    knee->setSelectedId (1, juce::sendNotificationSync);
    pumpMessages();
    EXPECT_TRUE (compressor.analogMode);
    EXPECT_TRUE (compressor.softKnee);
    EXPECT_EQ (mode->getText(), "Analog");

    mode->setSelectedId (2, juce::sendNotificationSync);
    pumpMessages();
    EXPECT_FALSE (compressor.analogMode);
    EXPECT_EQ (mode->getText(), "Digital");
}

TEST (MultiFXComponent, OnOffSwitchTogglesTheEffectAndKeepsThePanel)
{
    Racks racks;
    auto& page = racks.pages[1];
    page.showEffect (6);
    const auto shownTabProperty = racks.state.getProperty ("effect2Tab");
    page.getTab (2)->getOnOffButton().triggerClick();
    pumpMessages();
    EXPECT_NE (racks.state.getParameter ("efRa2phOn")->getValue(), 0.0f);
    EXPECT_TRUE (racks.processor.getEffectRack (1).phaser->isEnabled());
    EXPECT_EQ (page.getShownEffect(), 6);
    EXPECT_EQ (racks.state.getProperty ("effect2Tab"), shownTabProperty) << "a switch does not select its tab";
}

// A host restores its state on its own thread: the pages' tab layout and the reverb's
// controls change on the message thread afterwards, never on the host's thread.
TEST (MultiFXComponent, HostRestoreOnAnotherThreadUpdatesThePagesOnTheMessageThread)
{
    Racks racks;
    auto& page = racks.pages[0];
    page.showEffect (0);
    const int rowHeight = page.getTab (0)->getHeight();

    auto xml = racks.state.createXml();
    xml->setAttribute ("efRa", "8,7,6,5,4,3,2,1,0");
    xml->setAttribute ("efRaverbAlgo", 0.3); // "Convolution", item 3 of a 0..10 range
    xml->setAttribute ("efRavIRNa", "Restored Hall");
    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (*xml, blob);

    std::thread host ([&] { racks.processor.setStateInformation (blob.getData(), (int) blob.getSize()); });
    host.join();

    EXPECT_EQ (racks.order (0), (juce::Array<int> { 8, 7, 6, 5, 4, 3, 2, 1, 0 }));
    EXPECT_EQ (page.getTab (8)->getY(), 9 * rowHeight) << "tabs were moved on the host's thread";
    auto* reverb = dynamic_cast<ReverbComponent*> (page.getPanel (0));
    ASSERT_NE (reverb, nullptr);
    EXPECT_NE (reverb->getImpulseResponseButton().getButtonText(), "Restored Hall") << "the reverb panel changed on the host's thread";

    pumpMessages (20);
    EXPECT_EQ (page.getTab (8)->getY(), rowHeight);
    EXPECT_EQ (page.getTab (0)->getY(), 9 * rowHeight);
    EXPECT_EQ (reverb->getImpulseResponseButton().getButtonText(), "Restored Hall");
    EXPECT_TRUE (reverb->getImpulseResponseButton().isVisible());
}

} // namespace MultiFXComponentTests
