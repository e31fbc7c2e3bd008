// The renderer's only door to the window system. A port supplies exactly this:
//   OpenGLContextCreate   a desktop OpenGL context with the compatibility profile (immediate
//                         mode, display lists, fixed-function lighting) and framebuffer objects,
//                         current on the calling thread, with no window surface: all drawing
//                         goes into a framebuffer object the renderer makes;
//   OpenGLContextMakeCurrent  make it current again (several may exist);
//   OpenGLContextDestroy  release it (the thread is left with no current context).
// Here that is EGL: the default display, else Mesa's surfaceless platform, so the program starts
// with no display server and no GPU (Mesa's software rasteriser) and uses a GPU where EGL has one.
#include "GLContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstring>

namespace {

// One display for the whole run; EGL keeps it initialised until the process ends.
EGLDisplay gDisplay = EGL_NO_DISPLAY;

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

EGLDisplay OpenDisplay() {
  if (gDisplay != EGL_NO_DISPLAY)
    return gDisplay;
  EGLDisplay display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
  if (!Usable(display)) {
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    display = EGL_NO_DISPLAY;
    if (getPlatformDisplay && HasExtension(clientExtensions, "EGL_MESA_platform_surfaceless"))
      display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (!Usable(display))
      return EGL_NO_DISPLAY;
  }
  gDisplay = display;
  return gDisplay;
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

void* OpenGLContextCreate() {
  EGLDisplay display = OpenDisplay();
  if (display == EGL_NO_DISPLAY || !eglBindAPI(EGL_OPENGL_API))
    return nullptr;
  EGLConfig config = ChooseConfig(display);
  if (config == EGL_NO_CONFIG_KHR &&
      !HasExtension(eglQueryString(display, EGL_EXTENSIONS), "EGL_KHR_no_config_context"))
    return nullptr;
  const EGLint compatibility[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT,
                                  EGL_NONE};
  EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, compatibility);
  if (context == EGL_NO_CONTEXT)
    context = eglCreateContext(display, config, EGL_NO_CONTEXT, nullptr);
  if (context == EGL_NO_CONTEXT)
    return nullptr;
  if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
    eglDestroyContext(display, context);
    return nullptr;
  }
  return context;
}

bool OpenGLContextMakeCurrent(void* context) {
  if (!context || gDisplay == EGL_NO_DISPLAY)
    return false;
  if (eglGetCurrentContext() == static_cast<EGLContext>(context))
    return true;
  return eglMakeCurrent(gDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, static_cast<EGLContext>(context)) == EGL_TRUE;
}

void OpenGLContextDestroy(void* context) {
  if (!context || gDisplay == EGL_NO_DISPLAY)
    return;
  if (eglGetCurrentContext() == static_cast<EGLContext>(context))
    eglMakeCurrent(gDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  eglDestroyContext(gDisplay, static_cast<EGLContext>(context));
}
