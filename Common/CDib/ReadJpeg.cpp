// JPEG files through libjpeg: colour and grey pictures become 24-bit images, blue, green, red.
// The decoder hands rows top row first, so each goes straight to its stored row from the top.
#include "Readers.h"

#include <csetjmp>
#include <cstdio>

#include <jerror.h>
#include <jpeglib.h>

namespace {

// A progressive file of thousands of tiny scans takes minutes to decode; no real picture has
// anywhere near this many.
constexpr int kMaxScans = 1000;

struct ErrorManager {
  jpeg_error_mgr base;
  jmp_buf escape;
  bool endedEarly = false;
};

[[noreturn]] void OnError(j_common_ptr info) {
  auto* errors = reinterpret_cast<ErrorManager*>(info->err);
  std::longjmp(errors->escape, 1);
}

// Warnings stay quiet; the one that matters is a file ending before its picture does.
void OnMessage(j_common_ptr info, int level) {
  auto* errors = reinterpret_cast<ErrorManager*>(info->err);
  if (level < 0 && errors->base.msg_code == JWRN_JPEG_EOF)
    errors->endedEarly = true;
}

void OnProgress(j_common_ptr info) {
  auto* decoder = reinterpret_cast<j_decompress_ptr>(info);
  if (decoder->input_scan_number > kMaxScans)
    OnError(info);
}

// Everything the decoder allocates is owned by its object; nothing here has a destructor, so
// leaving through longjmp loses nothing.
int Decode(CDib& image, FILE* file, jpeg_decompress_struct& decoder, ErrorManager& errors) {
  int result = kLoadUnreadable;
  if (setjmp(errors.escape)) {
    jpeg_destroy_decompress(&decoder);
    return result;
  }
  jpeg_create_decompress(&decoder);
  jpeg_progress_mgr progress{};
  progress.progress_monitor = OnProgress;
  decoder.progress = &progress;
  jpeg_stdio_src(&decoder, file);
  jpeg_read_header(&decoder, TRUE);
  if (decoder.image_width > static_cast<JDIMENSION>(kMaxImageSide) ||
      decoder.image_height > static_cast<JDIMENSION>(kMaxImageSide)) {
    jpeg_destroy_decompress(&decoder);
    return kLoadTooLarge;
  }
  const int width = static_cast<int>(decoder.image_width);
  const int height = static_cast<int>(decoder.image_height);
  if (!CreateForReading(image, width, height, 24)) {
    jpeg_destroy_decompress(&decoder);
    return kLoadNoMemory;
  }
  decoder.out_color_space = JCS_EXT_BGR;
  jpeg_start_decompress(&decoder);
  // Rows past the end of a short file stay zero.
  while (decoder.output_scanline < decoder.output_height && !errors.endedEarly) {
    JSAMPROW row = image.Row(height - 1 - static_cast<int>(decoder.output_scanline));
    jpeg_read_scanlines(&decoder, &row, 1);
  }
  if (errors.endedEarly)
    jpeg_abort_decompress(&decoder);
  else
    jpeg_finish_decompress(&decoder);
  jpeg_destroy_decompress(&decoder);
  return kLoadOk;
}

} // namespace

int ReadJpeg(CDib& image, FileStream& stream) {
  if (!stream.Seek(0, kSeekStart) || !stream.Handle())
    return kLoadUnreadable;
  jpeg_decompress_struct decoder{};
  ErrorManager errors{};
  decoder.err = jpeg_std_error(&errors.base);
  errors.base.error_exit = OnError;
  errors.base.emit_message = OnMessage;
  return Decode(image, stream.Handle(), decoder, errors);
}
