#pragma once

// A driver that cannot make an OpenGL context, for the cases that check what the editor does
// then: the X server offers GLX (so the editor's own check of the server passes and the context
// attaches), but every context JUCE's render thread asks for is refused, so it never paints.
namespace vardextest
{
/** While one exists, the contexts JUCE's render thread asks for are refused. */
struct ScopedGlxContextRefusal
{
    ScopedGlxContextRefusal();
    ~ScopedGlxContextRefusal();

    /** How many contexts were refused since this one was made. */
    int refused() const noexcept;

    ScopedGlxContextRefusal (const ScopedGlxContextRefusal&) = delete;
    ScopedGlxContextRefusal& operator= (const ScopedGlxContextRefusal&) = delete;
};
} // namespace vardextest
