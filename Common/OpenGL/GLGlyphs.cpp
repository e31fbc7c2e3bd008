// Glyph outlines: fontconfig picks the typeface file for a face name, weight and slant (Arial
// resolves to its metric twin), FreeType reads the outlines in font units, curves are flattened
// and the GLU tessellator turns each glyph into filled polygons in em units. What the family
// lacks is made here, as the window system makes it for screen text: an italic by shearing an
// upright face, a bold by emboldening the outlines of a regular one; an underline is a bar
// under each glyph's advance, so the bars of a string join into one line.
#include "GLGlyphs.h"

#include "../Utilities/Codepage.h"
#include "../Utilities/ChartRecords.h"
#include "GLHeaders.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_ADVANCES_H

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <mutex>
#include <vector>

namespace {

constexpr int kGlyphCodes = 256;
constexpr int kWidthPixels = 12;  // the em height widths are measured at
constexpr double kFlatness = 1.0; // largest distance of a flattened curve from its chord, in font units
constexpr int kMostCurveSteps = 64;
constexpr size_t kFacesKept = 8;
constexpr double kSlant = 0.2; // shear of an italic made from an upright face
constexpr double kEmboldenEm = 1.0 / 24; // extra stroke width of a bold made from a regular face
// Underline bar of a face that gives none, in em units.
constexpr double kUnderlineTopEm = -0.075;
constexpr double kUnderlineThicknessEm = 0.07;

// fontconfig's default configuration is shared by the whole process: renderers on several
// threads start it and match typefaces one at a time. Each renderer has a FreeType library of
// its own, so loading outlines needs no lock.
std::mutex gFontconfig;

struct OutlinePoint {
  double x = 0, y = 0;
};

// One glyph's contours, flattened, in font units.
struct Contours {
  std::vector<std::vector<OutlinePoint>> loops;
  OutlinePoint pen;
};

int Steps(double deviation) {
  const int steps = static_cast<int>(std::ceil(std::sqrt(deviation / kFlatness)));
  return std::clamp(steps, 1, kMostCurveSteps);
}

int MoveTo(const FT_Vector* to, void* user) {
  auto* c = static_cast<Contours*>(user);
  c->loops.emplace_back();
  c->pen = OutlinePoint{static_cast<double>(to->x), static_cast<double>(to->y)};
  c->loops.back().push_back(c->pen);
  return 0;
}

int LineTo(const FT_Vector* to, void* user) {
  auto* c = static_cast<Contours*>(user);
  c->pen = OutlinePoint{static_cast<double>(to->x), static_cast<double>(to->y)};
  if (!c->loops.empty())
    c->loops.back().push_back(c->pen);
  return 0;
}

int ConicTo(const FT_Vector* control, const FT_Vector* to, void* user) {
  auto* c = static_cast<Contours*>(user);
  if (c->loops.empty())
    return 0;
  const OutlinePoint p0 = c->pen;
  const OutlinePoint p1{static_cast<double>(control->x), static_cast<double>(control->y)};
  const OutlinePoint p2{static_cast<double>(to->x), static_cast<double>(to->y)};
  // A quadratic's chord error with n steps is at most |p0 - 2 p1 + p2| / (4 n^2).
  const double bend = std::hypot(p0.x - 2 * p1.x + p2.x, p0.y - 2 * p1.y + p2.y);
  const int n = Steps(bend / 4);
  for (int i = 1; i <= n; ++i) {
    const double t = static_cast<double>(i) / n;
    const double u = 1 - t;
    c->loops.back().push_back(
        OutlinePoint{u * u * p0.x + 2 * u * t * p1.x + t * t * p2.x, u * u * p0.y + 2 * u * t * p1.y + t * t * p2.y});
  }
  c->pen = p2;
  return 0;
}

int CubicTo(const FT_Vector* control1, const FT_Vector* control2, const FT_Vector* to, void* user) {
  auto* c = static_cast<Contours*>(user);
  if (c->loops.empty())
    return 0;
  const OutlinePoint p0 = c->pen;
  const OutlinePoint p1{static_cast<double>(control1->x), static_cast<double>(control1->y)};
  const OutlinePoint p2{static_cast<double>(control2->x), static_cast<double>(control2->y)};
  const OutlinePoint p3{static_cast<double>(to->x), static_cast<double>(to->y)};
  // A cubic's chord error with n steps is at most 3/4 of its largest second difference / n^2.
  const double bend = std::max(std::hypot(p0.x - 2 * p1.x + p2.x, p0.y - 2 * p1.y + p2.y),
                               std::hypot(p1.x - 2 * p2.x + p3.x, p1.y - 2 * p2.y + p3.y));
  const int n = Steps(bend * 0.75);
  for (int i = 1; i <= n; ++i) {
    const double t = static_cast<double>(i) / n;
    const double u = 1 - t;
    const double a = u * u * u, b = 3 * u * u * t, d = 3 * u * t * t, e = t * t * t;
    c->loops.back().push_back(
        OutlinePoint{a * p0.x + b * p1.x + d * p2.x + e * p3.x, a * p0.y + b * p1.y + d * p2.y + e * p3.y});
  }
  c->pen = p3;
  return 0;
}

// The tessellator's output goes straight into the display list being compiled.
struct Tessellation {
  std::deque<std::array<GLdouble, 3>> added; // vertices the tessellator made where edges cross
};

void GLAPIENTRY TessBegin(GLenum type) {
  glBegin(type);
}
void GLAPIENTRY TessVertex(void* data) {
  glVertex3dv(static_cast<const GLdouble*>(data));
}
void GLAPIENTRY TessEnd() {
  glEnd();
}
void GLAPIENTRY TessCombine(GLdouble coords[3], void* [4], GLfloat[4], void** out, void* user) {
  auto* t = static_cast<Tessellation*>(user);
  t->added.push_back({coords[0], coords[1], coords[2]});
  *out = t->added.back().data();
}
void GLAPIENTRY TessError(GLenum) {}

// Owns a GLU tessellator.
struct Tessellator {
  GLUtesselator* tess = gluNewTess();
  ~Tessellator() {
    if (tess)
      gluDeleteTess(tess);
  }
};

} // namespace

// A typeface as loaded for one (name, style) pair.
struct LoadedFace {
  std::string name;
  int style = 0;
  bool loaded = false;
  FT_Face face = nullptr;
  bool slanted = false; // italic asked of an upright face: sheared here
  FT_Pos embolden = 0;  // bold asked of a regular face: outlines widened by this, font units
  bool underlined = false;
  double underlineTop = 0, underlineBottom = 0; // font units, y up from the baseline
  double unitsPerEm = 1;
  unsigned glyph[kGlyphCodes] = {}; // 0: the typeface has no glyph for the code
  int width12[kGlyphCodes] = {};    // advance in pixels of a 12-pixel em
  double advance[kGlyphCodes] = {}; // advance in font units
  ~LoadedFace() {
    if (face)
      FT_Done_Face(face);
  }
};

struct OutlineFaces::Impl {
  FT_Library library = nullptr;
  bool fontconfigReady = false;
  std::vector<std::unique_ptr<LoadedFace>> faces;
  size_t nextReplace = 0;

  Impl() {
    if (FT_Init_FreeType(&library) != 0)
      library = nullptr;
    const std::lock_guard<std::mutex> lock(gFontconfig);
    fontconfigReady = FcInit() == FcTrue;
  }
  ~Impl() {
    faces.clear();
    if (library)
      FT_Done_FreeType(library);
  }

  // The file fontconfig matches to a face name, weight and slant; false when there is none.
  bool Match(const std::string& name, int style, std::string& file, int& index, bool& slanted, bool& thin) {
    if (!fontconfigReady)
      return false;
    const std::lock_guard<std::mutex> lock(gFontconfig);
    FcPattern* pattern = FcPatternCreate();
    if (!pattern)
      return false;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    // Weight 500 for plain text, 700 for bold; fontconfig takes the nearest the family has.
    FcPatternAddInteger(pattern, FC_WEIGHT, (style & kFontBold) ? FC_WEIGHT_BOLD : FC_WEIGHT_MEDIUM);
    FcPatternAddInteger(pattern, FC_SLANT, (style & kFontItalic) ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match)
      return false;
    FcChar8* path = nullptr;
    int faceIndex = 0;
    int slant = FC_SLANT_ROMAN;
    int weight = FC_WEIGHT_REGULAR;
    FcBool embolden = FcFalse;
    const bool found = FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path;
    if (found)
      file = reinterpret_cast<const char*>(path);
    if (FcPatternGetInteger(match, FC_INDEX, 0, &faceIndex) != FcResultMatch)
      faceIndex = 0;
    FcPatternGetInteger(match, FC_SLANT, 0, &slant);
    FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
    FcPatternGetBool(match, FC_EMBOLDEN, 0, &embolden);
    FcPatternDestroy(match);
    index = faceIndex;
    slanted = (style & kFontItalic) && slant == FC_SLANT_ROMAN;
    // The usual configuration marks a regular face matched for a bold request "embolden" (and
    // calls it bold); without that rule the weight tells.
    thin = (style & kFontBold) && (embolden == FcTrue || weight < FC_WEIGHT_DEMIBOLD);
    return found;
  }

  void Load(LoadedFace& f) {
    std::string file;
    int index = 0;
    bool thin = false;
    if (!library || !Match(f.name, f.style, file, index, f.slanted, thin))
      return;
    if (FT_New_Face(library, file.c_str(), index, &f.face) != 0) {
      f.face = nullptr;
      return;
    }
    if (!FT_IS_SCALABLE(f.face) || f.face->units_per_EM == 0)
      return;
    f.unitsPerEm = f.face->units_per_EM;
    if (thin)
      f.embolden = std::max<FT_Pos>(1, std::lround(f.unitsPerEm * kEmboldenEm));
    if (f.style & kFontUnderline) {
      f.underlined = true;
      double thickness = f.face->underline_thickness;
      double centre = f.face->underline_position;
      if (thickness <= 0) {
        thickness = kUnderlineThicknessEm * f.unitsPerEm;
        centre = (kUnderlineTopEm - kUnderlineThicknessEm / 2) * f.unitsPerEm;
      }
      f.underlineTop = centre + thickness / 2;
      f.underlineBottom = centre - thickness / 2;
    }
    // Symbol typefaces carry their characters at 0xF000 + code instead of a Unicode map.
    const bool unicode = FT_Select_Charmap(f.face, FT_ENCODING_UNICODE) == 0;
    const bool symbol = !unicode && FT_Select_Charmap(f.face, FT_ENCODING_MS_SYMBOL) == 0;
    for (int code = 1; code < kGlyphCodes; ++code) {
      const FT_ULong character = symbol ? 0xF000u + static_cast<unsigned>(code)
                                        : static_cast<FT_ULong>(Windows1252CodePoint(static_cast<unsigned char>(code)));
      f.glyph[code] = FT_Get_Char_Index(f.face, character);
      if (f.glyph[code] == 0)
        continue;
      FT_Fixed units = 0;
      if (FT_Get_Advance(f.face, f.glyph[code], FT_LOAD_NO_SCALE, &units) != 0)
        units = 0;
      f.advance[code] = static_cast<double>(units + f.embolden);
      // Widths are whole pixels, as a 12-pixel font rounds them.
      f.width12[code] = static_cast<int>(std::lround(f.advance[code] * kWidthPixels / f.unitsPerEm));
    }
    f.loaded = true;
  }

  LoadedFace* Find(const std::string& name, int style) {
    for (auto& f : faces)
      if (f->name == name && f->style == style)
        return f->loaded ? f.get() : nullptr;
    auto f = std::make_unique<LoadedFace>();
    f->name = name;
    f->style = style;
    Load(*f);
    LoadedFace* result = f->loaded ? f.get() : nullptr;
    if (faces.size() < kFacesKept) {
      faces.push_back(std::move(f));
    } else {
      faces[nextReplace] = std::move(f);
      nextReplace = (nextReplace + 1) % kFacesKept;
    }
    return result;
  }
};

OutlineFaces::OutlineFaces() : impl_(std::make_unique<Impl>()) {}
OutlineFaces::~OutlineFaces() = default;

int OutlineFaces::TextPixels12(const std::string& face, int style, const unsigned char* text) {
  LoadedFace* f = impl_->Find(face, style);
  if (!f || !text)
    return 0;
  int pixels = 0;
  for (; *text; ++text)
    pixels += f->width12[*text];
  return pixels;
}

bool OutlineFaces::BuildGlyphLists(const std::string& face, int style, unsigned base) {
  LoadedFace* f = impl_->Find(face, style);
  if (!f)
    return false;
  Tessellator tessellator;
  if (!tessellator.tess)
    return false;
  GLUtesselator* tess = tessellator.tess;
  gluTessCallback(tess, GLU_TESS_BEGIN, reinterpret_cast<_GLUfuncptr>(TessBegin));
  gluTessCallback(tess, GLU_TESS_VERTEX, reinterpret_cast<_GLUfuncptr>(TessVertex));
  gluTessCallback(tess, GLU_TESS_END, reinterpret_cast<_GLUfuncptr>(TessEnd));
  gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<_GLUfuncptr>(TessCombine));
  gluTessCallback(tess, GLU_TESS_ERROR, reinterpret_cast<_GLUfuncptr>(TessError));
  gluTessNormal(tess, 0, 0, 1);
  const FT_Outline_Funcs funcs = {MoveTo, LineTo, ConicTo, CubicTo, 0, 0};
  const double em = f->unitsPerEm;
  for (int code = 0; code < kGlyphCodes; ++code) {
    glNewList(base + static_cast<unsigned>(code), GL_COMPILE);
    Contours contours;
    bool evenOdd = false;
    bool clockwise = true; // outer contours run clockwise in TrueType outlines
    if (f->glyph[code] != 0 &&
        FT_Load_Glyph(f->face, f->glyph[code], FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0 &&
        f->face->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
      FT_Outline* outline = &f->face->glyph->outline;
      if (f->embolden > 0)
        FT_Outline_EmboldenXY(outline, f->embolden, f->embolden);
      FT_Outline_Decompose(outline, &funcs, &contours);
      evenOdd = (outline->flags & FT_OUTLINE_EVEN_ODD_FILL) != 0;
      clockwise = FT_Outline_Get_Orientation(outline) != FT_ORIENTATION_POSTSCRIPT;
    }
    const size_t glyphLoops = contours.loops.size(); // the sheared ones of a made italic
    if (f->underlined && f->advance[code] > 0) {
      // The bar turns the way the outer contours do, so where it meets a descender the two
      // add up under the non-zero rule instead of cutting each other out.
      const double right = f->advance[code];
      std::vector<OutlinePoint> bar = {{0, f->underlineTop},
                                       {right, f->underlineTop},
                                       {right, f->underlineBottom},
                                       {0, f->underlineBottom}};
      if (!clockwise)
        std::reverse(bar.begin(), bar.end());
      contours.loops.push_back(std::move(bar));
      evenOdd = false;
    }
    if (!contours.loops.empty()) {
      gluTessProperty(tess, GLU_TESS_WINDING_RULE, evenOdd ? GLU_TESS_WINDING_ODD : GLU_TESS_WINDING_NONZERO);
      // Coordinates in em units; they must stay put until the polygon ends.
      std::deque<std::array<GLdouble, 3>> points;
      Tessellation state;
      gluTessBeginPolygon(tess, &state);
      for (size_t i = 0; i < contours.loops.size(); ++i) {
        auto& loop = contours.loops[i];
        const bool shear = f->slanted && i < glyphLoops;
        // Outlines close back on their first point; the tessellator wants each corner once.
        if (loop.size() > 1 && loop.front().x == loop.back().x && loop.front().y == loop.back().y)
          loop.pop_back();
        if (loop.size() < 3)
          continue;
        gluTessBeginContour(tess);
        for (const OutlinePoint& p : loop) {
          const double x = shear ? p.x + kSlant * p.y : p.x;
          points.push_back({x / em, p.y / em, 0.0});
          gluTessVertex(tess, points.back().data(), points.back().data());
        }
        gluTessEndContour(tess);
      }
      gluTessEndPolygon(tess);
    }
    glTranslated(f->advance[code] / em, 0, 0);
    glEndList();
  }
  return true;
}
