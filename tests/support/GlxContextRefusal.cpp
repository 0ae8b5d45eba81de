// Compiled on its own (the GLX header brings the X11 macros). This program defines the two GLX
// entry points through which JUCE makes its context, so the linker binds JUCE's calls here; each
// hands the call on to the GL library's own function unless contexts are being refused. The
// editor's check of the server opens the GL library itself and calls the library's functions.
#include "support/GlxContextRefusal.h"
#include <GL/glx.h>
#include <atomic>
#include <cstring>
#include <dlfcn.h>

namespace
{
std::atomic<bool> refusing { false };
std::atomic<int> refusals { 0 };

template <typename Function>
Function libraryFunction (const char* name)
{
    return reinterpret_cast<Function> (dlsym (RTLD_NEXT, name));
}
} // namespace

extern "C" GLXContext glXCreateNewContext (Display* display, GLXFBConfig config, int renderType, GLXContext shareList, Bool direct)
{
    if (refusing.load())
    {
        ++refusals;
        return nullptr;
    }
    static const auto library = libraryFunction<GLXContext (*) (Display*, GLXFBConfig, int, GLXContext, Bool)> ("glXCreateNewContext");
    return library != nullptr ? library (display, config, renderType, shareList, direct) : nullptr;
}

// JUCE asks for glXCreateContextAttribsARB (the 3.2 context) by name before it falls back to
// glXCreateNewContext: a driver without it gives none.
extern "C" __GLXextFuncPtr glXGetProcAddress (const GLubyte* name)
{
    if (refusing.load() && name != nullptr && std::strcmp (reinterpret_cast<const char*> (name), "glXCreateContextAttribsARB") == 0)
        return nullptr;
    static const auto library = libraryFunction<__GLXextFuncPtr (*) (const GLubyte*)> ("glXGetProcAddress");
    return library != nullptr ? library (name) : nullptr;
}

namespace vardextest
{
ScopedGlxContextRefusal::ScopedGlxContextRefusal()
{
    refusals = 0;
    refusing = true;
}

ScopedGlxContextRefusal::~ScopedGlxContextRefusal() { refusing = false; }

int ScopedGlxContextRefusal::refused() const noexcept { return refusals.load(); }
} // namespace vardextest
