// Loading a 4096 by 4096 picture of each format from the page cache. The pictures are written
// once by ImageMagick into a folder under the temporary directory and kept for later runs.
// Throughput is bytes of 24-bit pixel data (4096 x 4096 x 3) per second.
#include "Common/CDib/CDib.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

constexpr int kSide = 4096;

struct Picture {
  const char* file;
  const char* options;     // ImageMagick arguments after the source picture
  const char* format = ""; // written before the output name, as "BMP3:"
};

// A photograph-like source: a smooth gradient with noise, so run-length coding finds runs
// and literals as in real pictures.
const char* kSource = "-size 4096x4096 gradient:orange-navy -attenuate 0.4 +noise Gaussian -depth 8";

// Writes the picture unless an earlier run left it; false when convert failed. A picture is
// written under another name first, so a run stopped halfway leaves no broken file.
bool Prepare(const Picture& p, std::string& path) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "plotvane-bench-images";
  std::filesystem::create_directories(folder);
  path = (folder / p.file).string();
  if (std::filesystem::exists(path))
    return true;
  const std::string part = (folder / (std::string("part-") + p.file)).string();
  const std::string command = std::string("convert ") + kSource + " " + p.options + " " + p.format + "'" + part +
                              "' && mv '" + part + "' '" + path + "'";
  return std::system(command.c_str()) == 0;
}

void LoadPicture(benchmark::State& state, Picture picture) {
  std::string path;
  if (!Prepare(picture, path)) {
    state.SkipWithError("ImageMagick could not write the picture");
    return;
  }
  FileSpec spec;
  spec.SetPath(path.c_str());
  {
    // Once outside the timing, so the file is in the page cache.
    CDib warm;
    if (warm.LoadFile(spec, false) != kLoadFileLoaded) {
      state.SkipWithError("the picture did not load");
      return;
    }
  }
  for (auto _ : state) {
    CDib image;
    benchmark::DoNotOptimize(image.LoadFile(spec, false));
    benchmark::DoNotOptimize(image.Pixels());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSide * kSide * 3);
}

} // namespace

BENCHMARK_CAPTURE(LoadPicture, Bmp24, Picture{"bmp24.bmp", "", "BMP3:"})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LoadPicture, Targa24, Picture{"targa24.tga", "-flip"})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LoadPicture, Targa24TopRowFirst, Picture{"targa24-top.tga", "-orient TopLeft"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LoadPicture, Tiff24OneStrip, Picture{"tiff24.tif", "-compress none -define tiff:rows-per-strip=4096"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LoadPicture, Tiff24Strips, Picture{"tiff24-strips.tif", "-compress none"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LoadPicture, PhotoshopRunLength, Picture{"photoshop-rle.psd", "-compress RLE"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LoadPicture, PhotoshopRaw, Picture{"photoshop-raw.psd", "-compress none"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LoadPicture, Targa24RunLength, Picture{"targa24-rle.tga", "-flip -compress RLE"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LoadPicture, Bmp8RunLength, Picture{"bmp8-rle.bmp", "-colors 256 -type Palette -compress RLE", "BMP3:"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LoadPicture, Jpeg, Picture{"picture.jpg", "-quality 90"})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LoadPicture, Png, Picture{"picture.png", "", "PNG24:"})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LoadPicture, PngInterlaced, Picture{"picture-interlaced.png", "-interlace PNG", "PNG24:"})
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
