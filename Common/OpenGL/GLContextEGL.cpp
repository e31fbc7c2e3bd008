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
//
// Under an address-space limit (ulimit -v) Mesa does not fail cleanly when it runs out: making a
// context then crashes or aborts inside the driver. So before each step that loads the driver or
// starts its rasteriser threads, the room left is checked here and a step that would not fit is
// refused as "no memory" without calling EGL.
#include "GLContext.h"

#include "GLHeaders.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <mutex>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr long long kMegabyte = 1 << 20;
// Address space Mesa's llvmpipe (Debian 12) takes, measured with /proc/self/status:
// loading the driver and LLVM and making a display's first context peaks at about 310 MB; each
// rasteriser thread of a display takes 16 MB (its stack, with malloc's arenas shared); a further
// context on a display a few MB. Each figure has room to spare.
constexpr long long kDisplayNeed = 336 * kMegabyte;
constexpr long long kRasterThreadNeed = 18 * kMegabyte;
constexpr long long kContextNeed = 24 * kMegabyte;
// Left over for drawing: the shaders LLVM compiles (a frame's buffers are checked by the renderer).
constexpr long long kDrawingNeed = 64 * kMegabyte;

// Failures a test asked for; under gLock.
int gFailuresLeft = 0;
int gFailuresAfter = 0;
int gInjectedFailure = 0;

void Tell(OpenGLProblem* problem, OpenGLFailure failure, std::string reason) {
  if (problem)
    *problem = OpenGLProblem{failure, std::move(reason)};
}

const char* EglErrorName(EGLint error) {
  switch (error) {
  case EGL_SUCCESS: return "EGL_SUCCESS";
  case EGL_NOT_INITIALIZED: return "EGL_NOT_INITIALIZED";
  case EGL_BAD_ACCESS: return "EGL_BAD_ACCESS";
  case EGL_BAD_ALLOC: return "EGL_BAD_ALLOC";
  case EGL_BAD_ATTRIBUTE: return "EGL_BAD_ATTRIBUTE";
  case EGL_BAD_CONFIG: return "EGL_BAD_CONFIG";
  case EGL_BAD_CONTEXT: return "EGL_BAD_CONTEXT";
  case EGL_BAD_DISPLAY: return "EGL_BAD_DISPLAY";
  case EGL_BAD_MATCH: return "EGL_BAD_MATCH";
  case EGL_BAD_PARAMETER: return "EGL_BAD_PARAMETER";
  default: return "an EGL error";
  }
}

// "ulimit -v limits the address space to L MB, F MB of it free".
std::string LimitText(long long limit, long long left) {
  return "ulimit -v limits the address space to " + std::to_string(limit / kMegabyte) + " MB, " +
         std::to_string(std::max(0LL, left) / kMegabyte) + " MB of it free";
}

// Says why an EGL step failed: EGL_BAD_ALLOC, or any failure while the address space is limited
// (a driver that cannot be loaded for want of room fails as if it were missing), is no memory.
void TellEglFailure(OpenGLProblem* problem, const char* step, EGLint error = eglGetError()) {
  long long limit = -1;
  const long long left = AddressSpaceLeft(&limit);
  const std::string what = std::string(step) + " failed with " + EglErrorName(error);
  if (error == EGL_BAD_ALLOC)
    Tell(problem, OpenGLFailure::kNoMemory, what);
  else if (limit >= 0)
    Tell(problem, OpenGLFailure::kNoMemory, what + "; " + LimitText(limit, left));
  else
    Tell(problem, OpenGLFailure::kNoOpenGL, what);
}

// The rasteriser threads each display will start.
int RasterThreads() {
  if (const char* set = std::getenv("LP_NUM_THREADS"); set && *set)
    return std::max(0, std::atoi(set));
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

long long DisplayNeed() { return kDisplayNeed + RasterThreads() * kRasterThreadNeed + kDrawingNeed; }

// Once, before the driver is first loaded under an address-space limit: each rasteriser thread
// would take a malloc arena of its own (64 MB of address space each, mostly never touched), so
// the threads share a few; and the rasteriser starts only the threads that fit.
void FitTheLimit() {
  static bool done = false;
  if (done)
    return;
  done = true;
  long long limit = -1;
  const long long left = AddressSpaceLeft(&limit);
  if (limit < 0)
    return;
  mallopt(M_ARENA_MAX, 2);
  if (const char* set = std::getenv("LP_NUM_THREADS"); set && *set)
    return;
  // Threads take only what is left beside a 1920 by 1080 frame's buffers and a little for what is
  // mapped before the driver loads.
  constexpr long long kFrameAndSlack = 96 * kMegabyte;
  const long long room = (left - kDisplayNeed - kDrawingNeed - kFrameAndSlack) / kRasterThreadNeed;
  const int threads = static_cast<int>(std::clamp<long long>(room, 0, RasterThreads()));
  if (threads < RasterThreads())
    setenv("LP_NUM_THREADS", std::to_string(threads).c_str(), 0);
}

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

bool Usable(EGLDisplay display, OpenGLProblem* problem = nullptr) {
  EGLint major = 0;
  EGLint minor = 0;
  if (display == EGL_NO_DISPLAY) {
    Tell(problem, OpenGLFailure::kNoOpenGL, "EGL has no display");
    return false;
  }
  if (!eglInitialize(display, &major, &minor)) {
    TellEglFailure(problem, "eglInitialize");
    return false;
  }
  // Drawing without a surface needs this; every Mesa platform offers it.
  if (!HasExtension(eglQueryString(display, EGL_EXTENSIONS), "EGL_KHR_surfaceless_context")) {
    Tell(problem, OpenGLFailure::kNoOpenGL, "EGL cannot draw without a surface");
    return false;
  }
  return true;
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
EGLContext CreateOn(EGLDisplay display, OpenGLProblem* problem = nullptr) {
  if (!eglBindAPI(EGL_OPENGL_API)) {
    Tell(problem, OpenGLFailure::kNoOpenGL, "EGL offers no desktop OpenGL");
    return EGL_NO_CONTEXT;
  }
  EGLConfig config = ChooseConfig(display);
  if (config == EGL_NO_CONFIG_KHR &&
      !HasExtension(eglQueryString(display, EGL_EXTENSIONS), "EGL_KHR_no_config_context")) {
    Tell(problem, OpenGLFailure::kNoOpenGL, "EGL has no configuration for desktop OpenGL");
    return EGL_NO_CONTEXT;
  }
  const EGLint compatibility[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT,
                                  EGL_NONE};
  EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, compatibility);
  EGLint error = context == EGL_NO_CONTEXT ? eglGetError() : EGL_SUCCESS;
  if (context == EGL_NO_CONTEXT && error != EGL_BAD_ALLOC) {
    context = eglCreateContext(display, config, EGL_NO_CONTEXT, nullptr);
    error = context == EGL_NO_CONTEXT ? eglGetError() : EGL_SUCCESS;
  }
  if (context == EGL_NO_CONTEXT) {
    TellEglFailure(problem, "eglCreateContext", error);
    return EGL_NO_CONTEXT;
  }
  if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
    TellEglFailure(problem, "eglMakeCurrent");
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
    // Each display loads a rasteriser of its own: under a limit, only where it fits.
    if (!AddressSpaceFits(DisplayNeed(), nullptr))
      return;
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

void* OpenGLContextCreate(OpenGLProblem* problem) {
  const std::lock_guard<std::mutex> lock(gLock);
  Tell(problem, OpenGLFailure::kNone, "");
  if (gFailuresLeft > 0 && gFailuresAfter-- <= 0) {
    --gFailuresLeft;
    const auto failure = static_cast<OpenGLFailure>(gInjectedFailure);
    Tell(problem, failure,
         failure == OpenGLFailure::kNoMemory ? "eglCreateContext failed with EGL_BAD_ALLOC"
                                             : "eglInitialize failed with EGL_NOT_INITIALIZED");
    return nullptr;
  }
  if (gDisplays.empty()) {
    // The first display that gives a desktop OpenGL context serves first.
    const std::vector<EGLDisplay> candidates = CandidateDisplays();
    FitTheLimit();
    Tell(problem, OpenGLFailure::kNoOpenGL, "EGL has no display");
    for (EGLDisplay display : candidates) {
      if (!AddressSpaceFits(DisplayNeed(), problem))
        return nullptr;
      if (!Usable(display, problem))
        continue;
      EGLContext context = CreateOn(display, problem);
      if (context != EGL_NO_CONTEXT) {
        gDisplays.push_back(Display{display, 0});
        gFirstRenderer = CurrentRenderer();
        Tell(problem, OpenGLFailure::kNone, "");
        return Made(display, context, 0);
      }
    }
    return nullptr;
  }
  if (!AddressSpaceFits(kContextNeed + kDrawingNeed, problem))
    return nullptr;
  // A second context at once: the least used display takes it.
  if (!gLookedFurther && gDisplays[0].contexts > 0)
    LookFurther();
  size_t slot = 0;
  for (size_t i = 1; i < gDisplays.size(); ++i)
    if (gDisplays[i].contexts < gDisplays[slot].contexts)
      slot = i;
  EGLContext context = CreateOn(gDisplays[slot].display, problem);
  if (context == EGL_NO_CONTEXT && slot != 0) {
    slot = 0;
    context = CreateOn(gDisplays[0].display, problem);
  }
  if (context != EGL_NO_CONTEXT)
    Tell(problem, OpenGLFailure::kNone, "");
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

long long AddressSpaceLeft(long long* limit) {
  if (limit)
    *limit = -1;
  rlimit rl{};
  if (getrlimit(RLIMIT_AS, &rl) != 0 || rl.rlim_cur == RLIM_INFINITY)
    return -1;
  if (limit)
    *limit = static_cast<long long>(rl.rlim_cur);
  long long pages = 0;
  if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%lld", &pages) != 1)
      pages = 0;
    std::fclose(statm);
  }
  return static_cast<long long>(rl.rlim_cur) - pages * sysconf(_SC_PAGESIZE);
}

bool AddressSpaceFits(long long bytes, OpenGLProblem* problem) {
  long long limit = -1;
  const long long left = AddressSpaceLeft(&limit);
  if (left < 0 && limit < 0)
    return true;
  if (left >= bytes)
    return true;
  Tell(problem, OpenGLFailure::kNoMemory,
       LimitText(limit, left) + ", about " + std::to_string((bytes + kMegabyte - 1) / kMegabyte) + " MB more needed");
  return false;
}

void SetOpenGLFailuresForTests(OpenGLFailure failure, int count, int after) {
  const std::lock_guard<std::mutex> lock(gLock);
  gInjectedFailure = static_cast<int>(failure);
  gFailuresLeft = std::max(0, count);
  gFailuresAfter = std::max(0, after);
}
