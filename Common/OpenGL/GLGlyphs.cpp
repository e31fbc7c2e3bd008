#include "GLGlyphs.h"

struct OutlineFaces::Impl {};
OutlineFaces::OutlineFaces() : impl_(std::make_unique<Impl>()) {}
OutlineFaces::~OutlineFaces() = default;
bool OutlineFaces::BuildGlyphLists(const std::string&, int, unsigned) { return false; }
int OutlineFaces::TextPixels12(const std::string&, int, const unsigned char*) { return 0; }
