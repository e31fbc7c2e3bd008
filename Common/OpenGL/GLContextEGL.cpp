// The renderer's only door to the window system. A port supplies exactly this:
//   OpenGLContextCreate   a desktop OpenGL context with the compatibility profile (immediate
//                         mode, display lists, fixed-function lighting) and framebuffer objects,
//                         current on the calling thread, with no window surface: all drawing
//                         goes into a framebuffer object the renderer makes;
//   OpenGLContextMakeCurrent  make it current again (several may exist);
//   OpenGLContextDestroy  release it (the thread is left with no current context);
//   OpenGLThreadEnd       forget what the window system keeps for a thread that is ending.
// Every call may come from any thread; a context is current on one thread at a time, and movie
// renderers each make and use theirs on a thread of their own.
// Here that is EGL: the default display, else Mesa's surfaceless platform, so the program starts
// with no display server and no GPU (Mesa's software rasteriser) and uses a GPU where EGL has one.
#include "GLContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <atomic>
#include <cstring>
#include <mutex>

namespace {

// One display for the whole run, chosen by the first context made; it stays initialised until
// the process ends. Contexts are made one at a time, so only one thread ever chooses it.
std::atomic<EGLDisplay> gDisplay{EGL_NO_DISPLAY};
std::mutex gCreating;

bool HasExtension(const char* list, const char* name) {
  if (!list)
    return false;
  const size_t length = std::strlen(name);
  for (const char* at = std::strstr(list, name); at; at = std::strstr(at + 1, name))
    if ((at == list || at[-1] == ' ') && (at[length] == ' ' || at[length] == 0))
      return true;
  return false;
}

bool Usable(EGLDisplay display) {
  EGLint major = 0;
  EGLint minor = 0;
  if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor))
    return false;
  // Drawing without a surface needs this; every Mesa platform offers it.
  return HasExtension(eglQueryString(display, EGL_EXTENSIONS), "EGL_KHR_surfaceless_context");
}

// The displays to try, in order: the default one (a GPU where the system has one), then Mesa's
// surfaceless platform, which needs no display server and falls back to the software rasteriser.
EGLDisplay CandidateDisplay(int which) {
  if (which == 0)
    return eglGetDisplay(EGL_DEFAULT_DISPLAY);
  const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  auto getPlatformDisplay =
      reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (!getPlatformDisplay || !HasExtension(clientExtensions, "EGL_MESA_platform_surfaceless"))
    return EGL_NO_DISPLAY;
  return getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
}

EGLConfig ChooseConfig(EGLDisplay display) {
  const EGLint attributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_SURFACE_TYPE, EGL_DONT_CARE, EGL_NONE};
  EGLConfig config = nullptr;
  EGLint count = 0;
  if (eglChooseConfig(display, attributes, &config, 1, &count) && count > 0)
    return config;
  return EGL_NO_CONFIG_KHR;
}

} // namespace

namespace {

EGLContext CreateOn(EGLDisplay display) {
  if (!eglBindAPI(EGL_OPENGL_API))
    return EGL_NO_CONTEXT;
  EGLConfig config = ChooseConfig(display);
  if (config == EGL_NO_CONFIG_KHR &&
      !HasExtension(eglQueryString(display, EGL_EXTENSIONS), "EGL_KHR_no_config_context"))
    return EGL_NO_CONTEXT;
  const EGLint compatibility[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT,
                                  EGL_NONE};
  EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, compatibility);
  if (context == EGL_NO_CONTEXT)
    context = eglCreateContext(display, config, EGL_NO_CONTEXT, nullptr);
  if (context == EGL_NO_CONTEXT)
    return EGL_NO_CONTEXT;
  if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
    eglDestroyContext(display, context);
    return EGL_NO_CONTEXT;
  }
  return context;
}

} // namespace

void* OpenGLContextCreate() {
  const std::lock_guard<std::mutex> lock(gCreating);
  if (EGLDisplay display = gDisplay.load(); display != EGL_NO_DISPLAY) {
    EGLContext context = CreateOn(display);
    return context == EGL_NO_CONTEXT ? nullptr : context;
  }
  // The first display that gives a desktop OpenGL context serves the rest of the run.
  for (int which = 0; which < 2; ++which) {
    EGLDisplay display = CandidateDisplay(which);
    if (!Usable(display))
      continue;
    EGLContext context = CreateOn(display);
    if (context != EGL_NO_CONTEXT) {
      gDisplay = display;
      return context;
    }
  }
  return nullptr;
}

bool OpenGLContextMakeCurrent(void* context) {
  const EGLDisplay display = gDisplay.load();
  if (!context || display == EGL_NO_DISPLAY)
    return false;
  if (eglGetCurrentContext() == static_cast<EGLContext>(context))
    return true;
  return eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, static_cast<EGLContext>(context)) == EGL_TRUE;
}

void OpenGLContextDestroy(void* context) {
  const EGLDisplay display = gDisplay.load();
  if (!context || display == EGL_NO_DISPLAY)
    return;
  if (eglGetCurrentContext() == static_cast<EGLContext>(context))
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  eglDestroyContext(display, static_cast<EGLContext>(context));
}

void OpenGLThreadEnd() {
  if (gDisplay.load() != EGL_NO_DISPLAY)
    eglReleaseThread();
}
