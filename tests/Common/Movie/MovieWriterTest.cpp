#include "Common/Movie/LiveStream.h"
#include "Common/Movie/MovieWriter.h"
#include "Common/Movie/PictureSequence.h"
#include "MovieProbe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace movietest;

TEST(MovieWriter, TheKindComesFromSubstringsOfTheWholePath) {
  const struct {
    const char* path;
    MovieKind kind;
  } cases[] = {
    {"/v/out.avi", kMovieAvi},
    {"/v/out.mov", kMovieQuickTime},
    {"/v/out.dps", kMovieDps},
    {"/v/out.rtv", kMovieVideoToaster},
    {"/v/clips.mov/out.avi", kMovieQuickTime}, // a folder's name counts too
    {"/v/a.dps.rtv", kMovieDps},              // ".dps" is tested before ".rtv"
    {"/v/a.rtv.mov", kMovieQuickTime},
    {"/v/out.AVI", kMovieAvi},
    {"/v/out.MOV", kMovieAvi}, // the tests match case
    {"/v/movie", kMovieAvi},
    {"/v/out.png", kMovieSequence}, // pictures: by the name's ending, in any case
    {"/v/out.TGA", kMovieSequence},
    {"/v/out_%04d.tif", kMovieSequence},
    {"/v/out.tiff", kMovieSequence},
    {"/v/out.png.avi", kMovieAvi},
    {"/v/clips.mov/out.png", kMovieQuickTime}, // the movie tests come first
    {"/v/a.dps.tga", kMovieDps},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MovieKindForPath(c.path), c.kind) << c.path;
    EXPECT_EQ(MakeMovieWriter(c.path, {})->Kind(), c.kind) << c.path;
  }
  // A kind the front end names outright wins over the path.
  MovieWriterOptions named;
  named.kind = kMovieSequence;
  EXPECT_EQ(MovieKindFor("/v/out.mov", named), kMovieSequence);
  EXPECT_EQ(MakeMovieWriter("/v/out.mov", named)->Kind(), kMovieSequence);
}

TEST(PictureSequence, PicturesAreNumberedFromTheNameOrItsPattern) {
  const struct {
    const char* path;
    long index;
    const char* name;
  } cases[] = {
    {"/v/clip.png", 0, "/v/clip_00000.png"},
    {"/v/clip.png", 123456, "/v/clip_123456.png"},
    {"/v/clip_%03d.tga", 7, "/v/clip_007.tga"},
    {"/v/%05d.tif", 42, "/v/00042.tif"},
    {"/v/100%.png", 1, "/v/100%_00001.png"},        // a lone "%" stands as it is
    {"/v/a%s%d.png", 2, "/v/a%s%d_00002.png"},      // and so does anything but "%0Nd"
    {"/v/%03d/clip.png", 3, "/v/%03d/clip_00003.png"}, // a folder's name is no pattern
    {"/v/a.b/clip.tiff", 4, "/v/a.b/clip_00004.tiff"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SequencePictureName(c.path, c.index), c.name) << c.path;
}

TEST(MovieWriter, TheWriterTakesTheCompressorItIsHanded) {
  // A folder named like a movie routes the file inside it to QuickTime.
  const std::string folder = TempPath("clips.mov");
  std::filesystem::create_directories(folder);
  const struct {
    std::string path;
    const char* code;
    const char* decoder;
  } cases[] = {{TempPath("handed.avi"), "", "rawvideo"},
               {TempPath("handed.avi"), "FFV1", "ffv1"},
               {TempPath("handed.avi"), "MJPG", "mjpeg"},
               {folder + "/out.avi", "png ", "png"},
               {folder + "/out.avi", "", "qtrle"}};
  for (const auto& c : cases) {
    CDib image(32, 16, 24);
    const MovieWriterOptions options = WriterOptions(2500, c.code, 80);
    auto writer = MakeMovieWriter(c.path.c_str(), options);
    ASSERT_EQ(writer->Open(c.path.c_str(), image, options), MovieFault::None) << c.code;
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(writer->AddFrame(image), MovieFault::None);
    EXPECT_EQ(writer->Close(), MovieFault::None);
    auto probe = Probe(c.path);
    EXPECT_EQ(probe["codec_name"], c.decoder) << c.code;
    EXPECT_EQ(probe["nb_read_frames"], "3") << c.code;
  }
}

TEST(MovieWriter, AnUnknownCompressorIsRefusedBeforeAnyFileIsMade) {
  for (const char* name : {"unknown.avi", "unknown.mov"}) {
    const std::string path = TempPath(name);
    std::remove(path.c_str());
    CDib image(32, 16, 24);
    const MovieWriterOptions options = WriterOptions(2500, "zzzz");
    auto writer = MakeMovieWriter(path.c_str(), options);
    EXPECT_EQ(writer->Open(path.c_str(), image, options), MovieFault::UnknownCodec) << name;
    EXPECT_FALSE(FileExists(path)) << name;
    EXPECT_EQ(writer->AddFrame(image), MovieFault::NotOpen) << name;
  }
}

TEST(MovieWriter, FramesGoInInTheOrderAddedAndASecondCloseFails) {
  const std::string path = TempPath("counter.avi");
  CDib image(16, 8, 24);
  const MovieWriterOptions options = WriterOptions(2500);
  auto writer = MakeMovieWriter(path.c_str(), options);
  ASSERT_EQ(writer->Open(path.c_str(), image, options), MovieFault::None);
  for (int i = 0; i < 42; ++i) {
    FillFrame(image, i);
    EXPECT_EQ(writer->AddFrame(image), MovieFault::None);
  }
  EXPECT_EQ(writer->Close(), MovieFault::None);
  // Frame 41 of the file is the 42nd image added.
  const std::string decoded = DecodeBgr(path);
  FillFrame(image, 41);
  const std::string last = TopDownBgr(image);
  ASSERT_EQ(decoded.size(), 42 * last.size());
  EXPECT_EQ(decoded.substr(41 * last.size()), last);
  EXPECT_EQ(writer->Close(), MovieFault::NotOpen) << "closing twice";
}

TEST(MovieWriter, TheKeyFrameIntervalHandedInReachesTheMovie) {
  const std::string path = TempPath("keyframes.avi");
  CDib image(32, 16, 24);
  MovieWriterOptions options = WriterOptions(2500, "H264", 80);
  options.compressor.keyFrameInterval = 5;
  auto writer = MakeMovieWriter(path.c_str(), options);
  ASSERT_EQ(writer->Open(path.c_str(), image, options), MovieFault::None);
  FillFrame(image, 3, true);
  for (int i = 0; i < 12; ++i) // one picture throughout, so no scene cut adds a key frame
    ASSERT_EQ(writer->AddFrame(image), MovieFault::None);
  ASSERT_EQ(writer->Close(), MovieFault::None);
  EXPECT_EQ(KeyFrameIndices(path), (std::vector<int>{0, 5, 10}));
}

TEST(MovieWriter, DiscardRemovesAnUnfinishedMovieButNeverAPictureOrADevice) {
  CDib image(16, 8, 24);
  for (const char* name : {"discard.avi", "discard.mov"}) {
    const std::string path = TempPath(name);
    const MovieWriterOptions options = WriterOptions(2500);
    auto writer = MakeMovieWriter(path.c_str(), options);
    ASSERT_EQ(writer->Open(path.c_str(), image, options), MovieFault::None);
    EXPECT_EQ(writer->AddFrame(image), MovieFault::None);
    writer->Discard();
    EXPECT_FALSE(writer->IsOpen());
    EXPECT_FALSE(FileExists(path)) << name;
  }
  const std::string pictures = TempPath("discard.png");
  auto sequence = MakeMovieWriter(pictures.c_str(), {});
  ASSERT_EQ(sequence->Open(pictures.c_str(), image, {}), MovieFault::None);
  EXPECT_EQ(sequence->AddFrame(image), MovieFault::None);
  sequence->Discard();
  EXPECT_TRUE(FileExists(SequencePictureName(pictures, 0))) << "a written picture is whole and stays";
  auto device = MakeMovieWriter("/dev/null", {});
  ASSERT_EQ(device->Open("/dev/null", image, WriterOptions(2500)), MovieFault::None);
  device->Discard();
  EXPECT_TRUE(FileExists("/dev/null"));
}

TEST(PictureSequence, APictureTakesOnlyAFreeNameWithoutReplaceAndKilledRendersLeaveNothing) {
  namespace fs = std::filesystem;
  CDib image(16, 8, 24);
  const auto read = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  };
  // What a render killed while it wrote a picture left (its process is gone), and what one still
  // running writes now.
  const pid_t child = fork();
  if (child == 0)
    _exit(0);
  ASSERT_GT(child, 0);
  waitpid(child, nullptr, 0);
  for (bool replace : {false, true}) {
    SCOPED_TRACE(replace ? "replace" : "no replace");
    const std::string pictures = TempPath(replace ? "replace/clip.png" : "keep/clip.png");
    const fs::path folder = fs::path(pictures).parent_path();
    fs::remove_all(folder);
    fs::create_directories(folder);
    const std::string stale = (folder / (".clip_00000.png.pvtmp-" + std::to_string(child) + "-00000000")).string();
    const std::string live = (folder / (".clip_00000.png.pvtmp-" + std::to_string(getpid()) + "-00000000")).string();
    std::ofstream(stale) << "x";
    std::ofstream(live) << "x";
    MovieWriterOptions options;
    options.replace = replace;
    auto sequence = MakeMovieWriter(pictures.c_str(), options);
    ASSERT_EQ(sequence->Open(pictures.c_str(), image, options), MovieFault::None);
    EXPECT_FALSE(fs::exists(stale)) << "a dead render's temporary goes";
    EXPECT_TRUE(fs::exists(live)) << "a running one's stays";
    // Another render puts its picture 1 there meanwhile.
    const std::string taken = SequencePictureName(pictures, 1);
    std::ofstream(taken) << "theirs";
    MovieFault fault = MovieFault::None;
    for (int i = 0; i < 3 && fault == MovieFault::None; ++i)
      fault = sequence->AddFrame(image);
    if (fault == MovieFault::None)
      fault = sequence->Close();
    if (replace) {
      EXPECT_EQ(fault, MovieFault::None);
      EXPECT_NE(read(taken), "theirs");
    } else {
      EXPECT_EQ(fault, MovieFault::CannotCreateFile);
      const std::string reason = sequence->Reason(fault);
      EXPECT_EQ(reason, taken + ": another file took the name while the pictures were made (--force replaces it)");
      EXPECT_EQ(read(taken), "theirs") << "the other render's picture is left as it was";
    }
    sequence->Discard();
    // Only pictures under their names, and the running render's temporary.
    for (const auto& entry : fs::directory_iterator(folder)) {
      const std::string name = entry.path().filename().string();
      EXPECT_TRUE(name.rfind("clip_0000", 0) == 0 || entry.path() == live) << name;
    }
  }
}

TEST(PictureSequence, TwoRendersOfTheSamePicturesAtOnceAreRefusedRendersOfOtherNumbersAreNot) {
  namespace fs = std::filesystem;
  CDib image(16, 8, 24);
  const std::string pictures = TempPath("locked/clip.png");
  const fs::path folder = fs::path(pictures).parent_path();
  fs::remove_all(folder);
  fs::create_directories(folder);
  // Pictures 0 to 9 of a movie, then segments of it: the numbers each takes.
  auto options = [](long first, long last, long count) {
    MovieWriterOptions o;
    o.frameCount = count;
    if (last >= first)
      o.segment = MovieSegment{first, last, 30};
    return o;
  };
  const struct {
    MovieWriterOptions first, second;
    bool both;
  } cases[] = {
      {options(0, -1, 10), options(0, -1, 10), false},  // the same movie twice
      {options(0, 9, 10), options(5, 14, 10), false},   // segments that overlap
      {options(0, 9, 10), options(10, 19, 10), true},   // a farm's segments side by side
      {options(0, -1, 0), options(20, 29, 10), false},  // a count not known takes every number on
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.second.segment.first) + " to " + std::to_string(c.second.segment.last));
    auto one = MakeMovieWriter(pictures.c_str(), c.first);
    auto other = MakeMovieWriter(pictures.c_str(), c.second);
    ASSERT_EQ(one->Open(pictures.c_str(), image, c.first), MovieFault::None);
    const MovieFault fault = other->Open(pictures.c_str(), image, c.second);
    if (c.both) {
      EXPECT_EQ(fault, MovieFault::None);
      EXPECT_EQ(other->AddFrame(image), MovieFault::None);
      EXPECT_EQ(other->Close(), MovieFault::None);
    } else {
      EXPECT_EQ(fault, MovieFault::CannotCreateFile);
      EXPECT_EQ(other->Reason(fault), "another render is writing these pictures now");
    }
    EXPECT_EQ(one->AddFrame(image), MovieFault::None);
    EXPECT_EQ(one->Close(), MovieFault::None);
    // Once both are done the numbers are free again and the lock leaves nothing behind.
    ASSERT_EQ(other->Open(pictures.c_str(), image, c.second), MovieFault::None);
    EXPECT_EQ(other->Close(), MovieFault::None);
    for (const auto& entry : fs::directory_iterator(folder))
      EXPECT_EQ(entry.path().filename().string().rfind("clip_", 0), 0u) << entry.path();
  }
}

TEST(MovieWriter, EachContainerOffersItsCompressorsInOrderAndTheirDefault) {
  const auto codes = [](MovieKind kind) {
    std::string list;
    for (const CodecEntry* entry : MovieCodecsFor(kind))
      list += std::string(list.empty() ? "" : ",") + "'" + entry->code + "'";
    return list;
  };
  const struct {
    MovieKind kind;
    const char* codes;
    const char* fallback;
  } cases[] = {
      {kMovieAvi, "'','DIB ','MJPG','FFV1','H264'", ""},
      {kMovieQuickTime, "'rle ','png ','jpeg','apcn','apch','ap4h','avc1'", "rle "},
      {kMovieMp4, "'avc1'", "avc1"},
      {kMovieMatroska, "'FFV1','png ','jpeg','apcn','apch','ap4h','avc1'", "FFV1"},
      {kMovieNut, "'FFV1','png ','jpeg','apcn','apch','ap4h','avc1'", "FFV1"},
      {kMovieDps, "", ""},
      {kMovieSequence, "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(codes(c.kind), c.codes) << c.kind;
    const CodecEntry* fallback = MovieCodecFor(c.kind, "");
    EXPECT_EQ(fallback ? fallback->code : "none", std::string(c.codes[0] ? c.fallback : "none")) << c.kind;
  }
  // A code of another container names nothing here, though the row is shared.
  EXPECT_EQ(MovieCodecFor(kMovieMp4, "apch"), nullptr);
  EXPECT_EQ(MovieCodecFor(kMovieQuickTime, "FFV1"), nullptr);
  EXPECT_EQ(MovieCodecFor(kMovieMatroska, "apch"), MovieCodecFor(kMovieQuickTime, "apch"));
  // Live streams: H.264 alone in MPEG-TS; every compressor but uncompressed rows in Matroska and NUT.
  EXPECT_EQ(LiveCodecList(LiveContainer::kTransportStream), "avc1");
  EXPECT_EQ(LiveCodecList(LiveContainer::kNut), "MJPG, FFV1, H264, rle , png , jpeg, apcn, apch, ap4h, avc1");
  EXPECT_EQ(FindLiveCodec(LiveContainer::kTransportStream, "FFV1"), nullptr);
  EXPECT_EQ(FindLiveCodec(LiveContainer::kMatroska, "avc1"), MovieCodecFor(kMovieMp4, "avc1"));
}
