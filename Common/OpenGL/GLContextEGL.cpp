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
//
// Mesa's software rasteriser draws the scenes of all contexts of one display one after the
// other, so contexts that draw at once are spread over every display EGL offers (the default
// one, the surfaceless platform, each device) that has the same OpenGL as the first: frames must
// come out the same whichever context drew them.
#include "GLContext.h"

#include "GLHeaders.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

struct Display {
  EGLDisplay display = EGL_NO_DISPLAY;
  int contexts = 0; // alive on it
};

// A context and the display it was made on.
struct Context {
  EGLDisplay display = EGL_NO_DISPLAY;
  EGLContext context = EGL_NO_CONTEXT;
  size_t slot = 0; // in gDisplays
};

// The displays in use, the first chosen by the first context made; they stay initialised until
// the process ends. Contexts are made and deleted one at a time under gLock.
std::mutex gLock;
std::vector<Display> gDisplays;
bool gLookedFurther = false; // the other displays were tried
std::string gFirstRenderer;  // GL_RENDERER and GL_VERSION of the first display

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
// surfaceless platform, which needs no display server and falls back to the software rasteriser,
// then each device.
std::vector<EGLDisplay> CandidateDisplays() {
  std::vector<EGLDisplay> found{eglGetDisplay(EGL_DEFAULT_DISPLAY)};
  const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  auto getPlatformDisplay =
      reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (!getPlatformDisplay)
    return found;
  if (HasExtension(clientExtensions, "EGL_MESA_platform_surfaceless"))
    found.push_back(getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr));
  auto queryDevices = reinterpret_cast<PFNEGLQUERYDEVICESEXTPROC>(eglGetProcAddress("eglQueryDevicesEXT"));
  if (queryDevices && HasExtension(clientExtensions, "EGL_EXT_platform_device")) {
    EGLDeviceEXT devices[8];
    EGLint count = 0;
    if (queryDevices(8, devices, &count))
      for (EGLint i = 0; i < count; ++i)
        found.push_back(getPlatformDisplay(EGL_PLATFORM_DEVICE_EXT, devices[i], nullptr));
  }
  return found;
}

EGLConfig ChooseConfig(EGLDisplay display) {
  const EGLint attributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_SURFACE_TYPE, EGL_DONT_CARE, EGL_NONE};
  EGLConfig config = nullptr;
  EGLint count = 0;
  if (eglChooseConfig(display, attributes, &config, 1, &count) && count > 0)
    return config;
  return EGL_NO_CONFIG_KHR;
}

// A context on display, current on this thread; EGL_NO_CONTEXT when none can be made.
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

// What the current context draws with.
std::string CurrentRenderer() {
  const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  return std::string(renderer ? renderer : "") + " / " + (version ? version : "");
}

bool Known(EGLDisplay display) {
  for (const Display& d : gDisplays)
    if (d.display == display)
      return true;
  return false;
}

// Adds the other displays that draw with the first one's OpenGL.
void LookFurther() {
  gLookedFurther = true;
  for (EGLDisplay display : CandidateDisplays()) {
    if (display == EGL_NO_DISPLAY || Known(display) || !Usable(display))
      continue;

    EGLContext probe = CreateOn(display);
    if (probe == EGL_NO_CONTEXT)
      continue;
    const bool same = CurrentRenderer() == gFirstRenderer;
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(display, probe);
    if (same)
      gDisplays.push_back(Display{display, 0});
  }
}

void* Made(EGLDisplay display, EGLContext context, size_t slot) {
  ++gDisplays[slot].contexts;
  return new Context{display, context, slot};
}

} // namespace

void* OpenGLContextCreate() {
  const std::lock_guard<std::mutex> lock(gLock);
  if (gDisplays.empty()) {
    // The first display that gives a desktop OpenGL context serves first.
    for (EGLDisplay display : CandidateDisplays()) {
      if (!Usable(display))
        continue;
      EGLContext context = CreateOn(display);
      if (context != EGL_NO_CONTEXT) {
        gDisplays.push_back(Display{display, 0});
        gFirstRenderer = CurrentRenderer();
        return Made(display, context, 0);
      }
    }
    return nullptr;
  }
  // A second context at once: the least used display takes it.
  if (!gLookedFurther && gDisplays[0].contexts > 0)
    LookFurther();
  size_t slot = 0;
  for (size_t i = 1; i < gDisplays.size(); ++i)
    if (gDisplays[i].contexts < gDisplays[slot].contexts)
      slot = i;
  EGLContext context = CreateOn(gDisplays[slot].display);
  if (context == EGL_NO_CONTEXT && slot != 0) {
    slot = 0;
    context = CreateOn(gDisplays[0].display);
  }
  return context == EGL_NO_CONTEXT ? nullptr : Made(gDisplays[slot].display, context, slot);
}

bool OpenGLContextMakeCurrent(void* handle) {
  if (!handle)
    return false;
  const auto* c = static_cast<const Context*>(handle);
  if (eglGetCurrentContext() == c->context)
    return true;
  return eglMakeCurrent(c->display, EGL_NO_SURFACE, EGL_NO_SURFACE, c->context) == EGL_TRUE;
}

void OpenGLContextDestroy(void* handle) {
  if (!handle)
    return;
  auto* c = static_cast<Context*>(handle);
  if (eglGetCurrentContext() == c->context)
    eglMakeCurrent(c->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  eglDestroyContext(c->display, c->context);
  {
    const std::lock_guard<std::mutex> lock(gLock);
    --gDisplays[c->slot].contexts;
  }
  delete c;
}

void OpenGLThreadEnd() {
  eglReleaseThread();
}
