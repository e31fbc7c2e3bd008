// What the renderer needs from the window system (implemented in GLContextEGL.cpp).
#pragma once

#include <string>

// Why no context (or no frame of a size) could be had.
enum class OpenGLFailure : int {
  kNone = 0,
  kNoOpenGL, // no usable OpenGL on this system (drivers missing)
  kNoMemory, // OpenGL is there, but the memory or address space for it is not
};

struct OpenGLProblem {
  OpenGLFailure failure = OpenGLFailure::kNone;
  std::string reason; // what the system said, for the message; may be empty
};

// Makes a desktop OpenGL compatibility-profile context current on this thread, with no window
// surface; null when none can be made, and then problem (when given) says why. The handle is
// owned by the caller.
void* OpenGLContextCreate(OpenGLProblem* problem = nullptr);
// Makes the context current on this thread unless it already is.
bool OpenGLContextMakeCurrent(void* context);
// Deletes a context made by OpenGLContextCreate; null does nothing.
void OpenGLContextDestroy(void* context);
// Releases what the window system keeps for the calling thread; call it last on a thread that
// made contexts and is about to end.
void OpenGLThreadEnd();

// Address space the process may still take under its limit (setrlimit RLIMIT_AS, ulimit -v), in
// bytes; -1 when no limit is set. limit gets the limit itself (or -1).
long long AddressSpaceLeft(long long* limit = nullptr);
// Whether bytes more fit under the limit (always with no limit); when not, problem says so.
bool AddressSpaceFits(long long bytes, OpenGLProblem* problem);

// Makes count context creations, after the next `after` ones, fail as failure would (a test's way
// to a machine without memory or drivers); count 0 ends it.
void SetOpenGLFailuresForTests(OpenGLFailure failure, int count, int after = 0);
