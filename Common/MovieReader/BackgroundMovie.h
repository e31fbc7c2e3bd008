// The one background movie: AVI or QuickTime, decoded frame by frame into the show's image.
#pragma once

#include "../CDib/CDib.h"
#include "../CrossPlatform/FileSpec.h"

// Opens the movie and sizes image for it (without filling it). Non-zero on success: the frame
// count for AVI, 1 for QuickTime. Closes any movie opened before.
long OpenBackgroundMovie(const FileSpec& spec, CDib& image);
// Decodes the movie's n-th picture into image (AVI 24-bit, QuickTime 32-bit, bottom row first),
// whatever time scale a QuickTime track counts in. False past the end or on a decoding fault;
// the image then keeps its previous picture. Reading the frames in order decodes each picture
// once; a step back or far ahead seeks to the nearest key frame.
bool ReadBackgroundFrame(int frame, CDib& image);
// Closes the open movie, if any. Always true.
bool CloseBackgroundMovie();
