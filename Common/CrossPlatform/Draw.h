// 2D drawing on the current surface, with the pixel rules of the platform the program was
// drawn for: no anti-aliasing; a rectangle's right and bottom edges lie outside it; lines
// leave out their end point; y grows downward. Colours are packed 0x00BBGGRR.
// Every operation draws on the surface set with SetDrawSurface and does nothing without one.
#pragma once

#include "Platform.h"
#include "Types.h"

class CDib;

void SetDrawSurface(DrawSurface* surface);
DrawSurface* GetDrawSurface();
// The point (x, y) of the drawing is shown at the surface's top left corner.
void SetDrawOrigin(int x, int y);

// An image surface of its own (not a window), white, for forms drawn off-screen and for tests.
// scale (1 to 4) makes it as a window on a screen of that device pixel ratio is made: that many
// device pixels a drawing pixel.
DrawSurface* CreateImageSurface(int width, int height, double scale = 1.0);
void DeleteImageSurface(DrawSurface* surface);
// Reads one pixel in surface pixels (the origin is not applied); false outside. On a scaled
// surface it is the first device pixel of that drawing pixel.
bool ReadSurfacePixel(DrawSurface* surface, int x, int y, PackedColour& colour);
// The size in drawing pixels.
int SurfaceWidth(DrawSurface* surface);
int SurfaceHeight(DrawSurface* surface);
// Device pixels a drawing pixel (a window's device pixel ratio), and one device pixel.
double SurfaceScale(DrawSurface* surface);
bool ReadSurfaceDevicePixel(DrawSurface* surface, int x, int y, PackedColour& colour);

// Font styles of CreateUiFont.
constexpr int kUiBold = 1;
constexpr int kUiItalic = 2;
constexpr int kUiUnderline = 4;

// Arial (Liberation Sans) with characters height pixels tall; a name containing "Serif" only
// asks for a serif family hint. Delete with DeleteGraphicsObject.
FontHandle CreateUiFont(const char* name, int height, int styleBits);
void DeleteGraphicsObject(FontHandle font);
// With a font: makes it current and remembers the one it replaced; with null: puts that back.
// backColour -1 and backMode -1 leave those alone; mode 1 transparent, 2 opaque (a new surface
// is opaque on white, as on the platform the program was drawn for).
void SelectFont(FontHandle font, long backColour = -1, int backMode = -1);

// Text alignment of DrawText (they combine as on the platform).
constexpr int kTextLeft = 0;
constexpr int kTextRight = 2;
constexpr int kTextCentre = 6;
constexpr int kTextBottom = 8;
constexpr int kTextBaseline = 24;
// Windows-1252 text with its top left (or right edge, or centre) at (x, y).
void DrawText(PackedColour colour, const char* text, int x, int y, int alignment);
// Width in pixels in the current font; 0 for null or empty text.
int MeasureText(const char* text);

// Pen styles.
constexpr int kPenSolid = 0;
constexpr int kPenDash = 1;
constexpr int kPenDot = 2;
constexpr int kPenDashDot = 3;
constexpr int kPenDashDotDot = 4;
constexpr int kPenNull = 5;

void FrameRect(PackedColour colour, const Rect& rect, int penWidth = 1, int penStyle = kPenSolid);
void FillRect(PackedColour colour, const Rect& rect);
// From (left, top) to (right, bottom), end point excluded.
void StrokeLine(PackedColour colour, const Rect& rect, int penWidth = 1, int penStyle = kPenSolid);
void StrokeLine(PackedColour colour, int x1, int y1, int x2, int y2, int penWidth = 1, int penStyle = kPenSolid);
// Corner size is the diameter of the corner ellipses.
void FrameRoundRect(PackedColour colour, const Rect& rect, int cornerSize, int penWidth = 1, int penStyle = kPenSolid);
void FillRoundRect(PackedColour colour, const Rect& rect, int cornerSize);
void FrameEllipse(PackedColour colour, const Rect& rect, int penWidth = 1, int penStyle = kPenSolid);
void FillEllipse(PackedColour colour, const Rect& rect);

// Directions of FillTriangle; any other value points left.
constexpr int kPointUp = 0;
constexpr int kPointRight = 90;
constexpr int kPointDown = 180;
// Filled with a 1-pixel outline of the same colour. Corners for centre (x, y), half size s:
// up (x-s, y+s) (x, y-s) (x+s, y+s); right (x-s, y-s) (x+s, y) (x-s, y+s);
// down (x+s, y-s) (x, y+s) (x-s, y-s); left (x+s, y+s) (x-s, y) (x+s, y-s).
void FillTriangle(PackedColour colour, int x, int y, int halfSize, int direction);
// An ellipse outline that inverts the pixels under the pen: drawing it twice restores them.
void InvertEllipse(const Rect& rect, int penWidth = 1, int penStyle = kPenSolid);
// Left and top in the light colour, right and bottom in the dark one.
void DrawBevel(PackedColour light, PackedColour dark, const Rect& rect, int penWidth = 1);
// The controls drawn with these (radio mark, check box, slider) are in Common/Utilities/Controls.h.

// The program's bitmap resource (resources/bitmaps/<id>.png) at (left, top) in its own size.
constexpr int kSrcCopy = 0x00CC0020;
void DrawResourceBitmap(const Rect& rect, int bitmapId, int rasterOperation = kSrcCopy);
// Width and height of a bitmap resource; false when it is missing.
bool ResourceBitmapSize(int bitmapId, int& width, int& height);

// Copies the source rectangle of the image (rows bottom first, as stored) onto the destination
// rectangle of the surface, repeating or dropping rows and columns without blending.
void StretchDibToSurface(const Rect& destination, const Rect& source, DrawSurface* surface, const CDib& image);
