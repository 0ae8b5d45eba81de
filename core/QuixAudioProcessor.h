/*
 * Gives a concrete synth processor its fixed answers to the host: MIDI in but none out, no tail,
 * one program. Rendering and the creation of the editor are left to the derived class. The derived
 * class reaches pluginState directly and other code goes through getPluginState, while the editor
 * size is open to both. With a single program, the current-program state calls simply forward to
 * the full state calls.
 */
#pragma once

#include "core/PluginState.h"
#include "core/ProcessingHold.h"

namespace calvet
{

/** The framework processor: a stereo-in, stereo-out audio processor that owns
    the instance's PluginState, answers the host and turns the state into the host's
    state blob and back. */
class QuixAudioProcessor : public HoldableAudioProcessor,
                           public PluginState::Listener
{
public:
    QuixAudioProcessor();
    ~QuixAudioProcessor() override;

    /** Converts a parameter value read from an old state (preset version 0). */
    virtual float updateLegacyParameterValue (const juce::String& /*id*/, float value) { return value; }

    const juce::String getName() const override;
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool supportsMPE() const override { return false; }
    bool isMidiEffect() const override { return false; }
    double getTailLengthSeconds() const override { return 0.0; }
    bool hasEditor() const override { return true; }

    // One program is reported rather than none, because some hosts cope badly with 0. Its name is
    // the preset's, and selecting or renaming it does nothing.
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override;
    void changeProgramName (int, const juce::String&) override {}

    const juce::String getInputChannelName (int channelIndex) const override;
    const juce::String getOutputChannelName (int channelIndex) const override;
    bool isInputChannelStereoPair (int) const override { return true; }
    bool isOutputChannelStereoPair (int) const override { return true; }
    bool isBusesLayoutSupported (const BusesLayout&) const override;

    void reset() override {}

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    void getCurrentProgramStateInformation (juce::MemoryBlock& destData) override { getStateInformation (destData); }
    void setCurrentProgramStateInformation (const void* data, int sizeInBytes) override { setStateInformation (data, sizeInBytes); }

    PluginState& getPluginState() noexcept { return pluginState; }

    // Both stay 0 until a size is set or restored; getStateInformation writes them only when the
    // width is at least 1.
    int editorWidth = 0;
    int editorHeight = 0;

protected:
    // As a base class member it is built before the members of a derived class and destroyed after
    // them, so they can use it for their whole life.
    PluginState pluginState { this };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuixAudioProcessor)
};

} // namespace calvet
