#include "CodecTable.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <cstring>

const CodecEntry* FindCodec(const CodecEntry* table, const char* code) {
  if (!table || !code)
    return nullptr;
  for (const CodecEntry* entry = table; entry->code; ++entry)
    if (std::strcmp(entry->code, code) == 0)
      return entry;
  return nullptr;
}

bool CodecCarriesAlpha(const CodecEntry& codec) { return !codec.encoder || codec.alphaPixelFormat; }

bool CodecAvailable(const CodecEntry& codec) {
  return !codec.encoder || avcodec_find_encoder_by_name(codec.encoder) != nullptr;
}
