// Typefaces for the glyph sets: fontconfig finds the file for a face name, weight and slant,
// FreeType reads its outlines and advances. Nothing here depends on a GL context except
// BuildGlyphLists, which compiles into the current one.
#pragma once

#include <memory>
#include <string>

class OutlineFaces {
public:
  OutlineFaces();
  ~OutlineFaces();
  OutlineFaces(const OutlineFaces&) = delete;
  OutlineFaces& operator=(const OutlineFaces&) = delete;

  // Compiles the 256 lists from base on for Windows-1252 codes 0..255; false when no typeface
  // could be loaded (the lists are then left empty).
  bool BuildGlyphLists(const std::string& face, int style, unsigned base);
  // Advance widths of the codes in whole pixels of a 12-pixel em, summed over text.
  int TextPixels12(const std::string& face, int style, const unsigned char* text);

private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};
