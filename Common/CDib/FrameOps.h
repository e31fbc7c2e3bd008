// Operations on whole movie frames: interlacing two renders into one frame, and the key picture
// a keyer takes beside a fill with alpha.
#pragma once

#include "CDib.h"

// Field dominance of an interlaced frame. The upper field is the even lines counted from the
// top (0, 2, 4, ...), the lower field the odd ones.
enum class FieldOrder { kProgressive, kUpperFirst, kLowerFirst };

// NTSC frames (480 or 486 lines) put the lower field first, every other height the upper one.
FieldOrder FieldOrderForHeight(int height);
FieldOrder SwappedFieldOrder(FieldOrder order);
// The order a movie with fields (or without) is rendered in: by the height, swapped with flop
// ("Flop Field Order").
FieldOrder MovieFieldOrderFor(bool fields, int height, bool flop);
// "lower field first", "upper field first" or "progressive", as the progress line says it.
const char* FieldOrderText(FieldOrder order);

// Replaces the lines of image's second field with the same lines of later (the render half a
// frame on): the first field keeps image's own lines. False, image unchanged, when the two
// differ in size or depth or order is progressive.
bool InterleaveFields(CDib& image, const CDib& later, FieldOrder order);

// The key of a 32-bit fill: every pixel an opaque grey equal to the fill's alpha, 24 bits, the
// fill's size. False when fill is not 32 bits or key cannot be made.
bool MakeKeyImage(const CDib& fill, CDib& key);
