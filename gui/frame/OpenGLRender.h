#pragma once

#include <juce_opengl/juce_opengl.h>
#include <atomic>

/** Holds the editor's OpenGL context and decides, at the first paint, whether to
    keep it: drivers below OpenGL 3.2 (or none at all) get the window's own software
    rendering instead. The first paint may run on the OpenGL render thread; the
    detach always happens on the message thread, in the timer. A render thread that
    has not painted once the window has been showing for the first-paint deadline (a
    driver that never makes its context) is given up too: nothing else would paint the
    window. */
class OpenGLRender : public juce::Timer
{
public:
    OpenGLRender();
    ~OpenGLRender() override;

    /** Attaches the context (OpenGL 3.2 required) to the editor's top-most ancestor;
        an existing window peer is switched to its first rendering engine. */
    void attachTo (juce::Component& editor);

    /** Called by the editor's paint on whichever thread paints. Runs the version check
        once, on the first paint that can answer it. */
    void checkOnFirstPaint();

    /** Detaches the context, and lets the window paint itself from then on (its last
        rendering engine). */
    void detachContext();

    void timerCallback() override;

    /** How long the window may show before the render thread's first paint, after which
        it paints in software. Generous: a loaded machine's first frame can take seconds. */
    static constexpr int defaultFirstPaintDeadlineMs = 10000;
    void setFirstPaintDeadline (int milliseconds) noexcept { firstPaintDeadlineMs = milliseconds; }

    /** The version decision: true when the driver gave no version string, or a version
        below 3.2. */
    static bool shouldDetach (bool hasVersionString, int major, int minor) noexcept;

    juce::OpenGLContext& getContext() noexcept { return context; }
    bool isFirstPaintPending() const noexcept { return firstPaintPending.load(); }
    bool isDetachPending() const noexcept { return detachPending.load(); }

private:
    // Written by paint (possibly on the render thread), read by the message thread's timer.
    std::atomic<bool> firstPaintPending { true };
    std::atomic<bool> detachPending { false };
    juce::OpenGLContext context;
    juce::Component* topLevel = nullptr;
    juce::Component* owner = nullptr;
    int firstPaintDeadlineMs = defaultFirstPaintDeadlineMs;
    double shownSinceMs = 0.0; ///< when the timer first saw the window showing; 0 while it is not

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OpenGLRender)
};
