#include "gui/frame/OpenGLRender.h"
#if JUCE_LINUX || JUCE_BSD
 #include <dlfcn.h>
#endif

namespace
{
#if JUCE_LINUX || JUCE_BSD
/** Whether the X server offers a GLX frame-buffer configuration of the pixel format the
    context asks for, and makes a context with it. JUCE 7.0.5's X11 context takes the
    configuration for granted: without it (an X server without GLX, a remote session) its
    render thread dereferences a null configuration and takes the host down. When the
    context cannot be made, the render thread never paints: the editor then keeps its
    software rendering. Asked once per process, through the libraries JUCE itself loads. */
bool serverMakesGlxContexts()
{
    static const bool offered = []
    {
        auto* x11 = dlopen ("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        auto* gl = dlopen ("libGL.so.1", RTLD_NOW | RTLD_LOCAL);
        if (x11 == nullptr || gl == nullptr)
            return false;

        using OpenDisplay = void* (*) (const char*);
        using CloseDisplay = int (*) (void*);
        using DefaultScreen = int (*) (void*);
        using Free = int (*) (void*);
        using QueryExtension = int (*) (void*, int*, int*);
        using ChooseConfig = void** (*) (void*, int, const int*, int*);
        using CreateContext = void* (*) (void*, void*, int, void*, int);
        using DestroyContext = void (*) (void*, void*);
        auto openDisplay = reinterpret_cast<OpenDisplay> (dlsym (x11, "XOpenDisplay"));
        auto closeDisplay = reinterpret_cast<CloseDisplay> (dlsym (x11, "XCloseDisplay"));
        auto defaultScreen = reinterpret_cast<DefaultScreen> (dlsym (x11, "XDefaultScreen"));
        auto xFree = reinterpret_cast<Free> (dlsym (x11, "XFree"));
        auto queryExtension = reinterpret_cast<QueryExtension> (dlsym (gl, "glXQueryExtension"));
        auto chooseConfig = reinterpret_cast<ChooseConfig> (dlsym (gl, "glXChooseFBConfig"));
        auto createContext = reinterpret_cast<CreateContext> (dlsym (gl, "glXCreateNewContext"));
        auto destroyContext = reinterpret_cast<DestroyContext> (dlsym (gl, "glXDestroyContext"));
        if (openDisplay == nullptr || closeDisplay == nullptr || defaultScreen == nullptr || xFree == nullptr
            || queryExtension == nullptr || chooseConfig == nullptr || createContext == nullptr
            || destroyContext == nullptr)
            return false;

        auto* display = openDisplay (nullptr);
        if (display == nullptr)
            return false;

        bool found = false;
        int errorBase = 0, eventBase = 0;
        if (queryExtension (display, &errorBase, &eventBase))
        {
            const juce::OpenGLPixelFormat format;
            const int attributes[] = { 0x8011 /* GLX_RENDER_TYPE */, 0x1 /* GLX_RGBA_BIT */,
                                       5 /* GLX_DOUBLEBUFFER */, 1,
                                       8 /* GLX_RED_SIZE */, format.redBits,
                                       9 /* GLX_GREEN_SIZE */, format.greenBits,
                                       10 /* GLX_BLUE_SIZE */, format.blueBits,
                                       11 /* GLX_ALPHA_SIZE */, format.alphaBits,
                                       12 /* GLX_DEPTH_SIZE */, format.depthBufferBits,
                                       13 /* GLX_STENCIL_SIZE */, format.stencilBufferBits,
                                       14 /* GLX_ACCUM_RED_SIZE */, format.accumulationBufferRedBits,
                                       15 /* GLX_ACCUM_GREEN_SIZE */, format.accumulationBufferGreenBits,
                                       16 /* GLX_ACCUM_BLUE_SIZE */, format.accumulationBufferBlueBits,
                                       17 /* GLX_ACCUM_ALPHA_SIZE */, format.accumulationBufferAlphaBits,
                                       0 };
            int count = 0;
            if (auto** configs = chooseConfig (display, defaultScreen (display), attributes, &count))
            {
                // The context JUCE falls back to when it cannot have a 3.2 one.
                if (count > 0)
                    if (auto* made = createContext (display, configs[0], 0x8014 /* GLX_RGBA_TYPE */, nullptr, 1))
                    {
                        found = true;
                        destroyContext (display, made);
                    }
                xFree (configs);
            }
        }
        closeDisplay (display);
        return found;
    }();
    return offered;
}
#else
bool serverMakesGlxContexts() { return true; }
#endif
} // namespace

OpenGLRender::OpenGLRender()
{
    startTimer (100);
}

OpenGLRender::~OpenGLRender()
{
    stopTimer();
    context.detach();
}

void OpenGLRender::attachTo (juce::Component& editor)
{
    owner = &editor;
    topLevel = editor.getTopLevelComponent();
    if (auto* peer = editor.getPeer())
        peer->setCurrentRenderingEngine (0);
    context.setOpenGLVersionRequired (juce::OpenGLContext::openGL3_2);
    // Without a usable GLX there is nothing to attach: the first paint then finds no
    // native context and the window keeps its software rendering.
    if (serverMakesGlxContexts())
        context.attachTo (*topLevel);
}

bool OpenGLRender::shouldDetach (bool hasVersionString, int major, int minor) noexcept
{
    if (! hasVersionString)
        return true;
    return major < 3 || (major == 3 && minor < 2);
}

void OpenGLRender::checkOnFirstPaint()
{
    if (firstPaintPending.load())
    {
        if (juce::OpenGLContext::getCurrentContext() == &context)
        {
            // Painting through the context: ask the driver what it really gave us.
            using namespace juce::gl;
            const auto* version = glGetString (GL_VERSION);
            GLint major = 0, minor = 0;
            if (version != nullptr)
            {
                glGetIntegerv (GL_MAJOR_VERSION, &major);
                glGetIntegerv (GL_MINOR_VERSION, &minor);
            }
            if (shouldDetach (version != nullptr, major, minor))
                detachPending = true;
        }
        else if (context.getRawContext() != nullptr
                 || (juce::MessageManager::existsAndIsCurrentThread() && context.isAttached()))
        {
            // A software paint (a snapshot, or the window's own paint before the render
            // thread's first frame) while the context is attached: it cannot answer the
            // question, so the render thread's paint will. The render thread makes its native
            // context only at its first frame, which on a busy machine comes long after the
            // window's first paint.
            return;
        }
        else
        {
            // Nothing attached (no usable GLX, or no window): there is no OpenGL to keep.
            detachPending = true;
        }
    }
    firstPaintPending = false;
}

void OpenGLRender::timerCallback()
{
    // Only the timer stops itself: the render thread never touches the timer.
    if (detachPending.exchange (false))
    {
        detachContext();
        stopTimer();
        return;
    }
    if (! firstPaintPending.load())
    {
        stopTimer();
        return;
    }

    // While the context is attached the window's own paints go to the context, so the
    // window stays blank until the render thread paints. Count from when it shows (a hidden
    // window has no render thread running).
    if (owner == nullptr || ! owner->isShowing())
    {
        shownSinceMs = 0.0;
        return;
    }
    const auto now = juce::Time::getMillisecondCounterHiRes();
    if (shownSinceMs == 0.0)
        shownSinceMs = now;
    if (now - shownSinceMs < (double) firstPaintDeadlineMs)
        return;

    // Taken from the render thread only if it has not decided meanwhile (then the next tick
    // acts on its decision); a check it is running now ends before the detach returns, since
    // the detach stops the render thread.
    bool pending = true;
    if (! firstPaintPending.compare_exchange_strong (pending, false))
        return;
    detachContext();
    detachPending = false;
    stopTimer();
}

void OpenGLRender::detachContext()
{
    context.detach(); // nothing happens when it is not attached

    if (topLevel == nullptr || owner == nullptr)
        return;
    if (auto* peer = owner->getPeer())
    {
        const auto engines = peer->getAvailableRenderingEngines();
        if (! engines.isEmpty())
            peer->setCurrentRenderingEngine (engines.size() - 1);
    }
}
