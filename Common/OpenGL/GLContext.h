// What the renderer needs from the window system (implemented in GLContextEGL.cpp).
#pragma once

// Makes a desktop OpenGL compatibility-profile context current on this thread, with no window
// surface; null when the system has no usable OpenGL. The handle is owned by the caller.
void* OpenGLContextCreate();
// Makes the context current on this thread unless it already is.
bool OpenGLContextMakeCurrent(void* context);
// Deletes a context made by OpenGLContextCreate; null does nothing.
void OpenGLContextDestroy(void* context);
// Releases what the window system keeps for the calling thread; call it last on a thread that
// made contexts and is about to end.
void OpenGLThreadEnd();
