// Movies in segments: render --segments and --frames, and join, which must give the movie one
// render of the whole makes.
#include "BatchFixture.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class Join : public BatchFolderTest {
protected:
  // A show that turns over 12 frames; its movie with a hold of 3 and the reversed pass has 2 x (12 + 6) = 36 frames.
  void SetUp() override {
    BatchFolderTest::SetUp();
    ASSERT_EQ(Run({"new", File("s.pvn")}).status, 0);
    std::ofstream(File("keys.json")) << R"({"keyFrames": [{"frame": 0}, {"frame": 12, "spin": 80, "tilt": 20}]})";
    ASSERT_EQ(Run({"apply", File("s.pvn"), File("keys.json")}).status, 0);
  }
  BatchResult Render(const std::string& out, std::vector<std::string> extra, const char* size = "64x48") {
    std::vector<std::string> args = {"render", File("s.pvn"), File(out), "--size", size, "--hold", "00:00:03",
                                     "--reverse", "--jobs", "2", "--force"};
    args.insert(args.end(), extra.begin(), extra.end());
    return Run(args);
  }
  std::vector<std::string> Segments(const std::string& ending, int count, std::vector<std::string> extra) {
    std::vector<std::string> parts;
    for (int k = 1; k <= count; ++k) {
      parts.push_back(File("part" + std::to_string(k) + ending));
      std::vector<std::string> options = extra;
      options.insert(options.end(), {"--segments", std::to_string(count), "--segment", std::to_string(k)});
      EXPECT_EQ(Render("part" + std::to_string(k) + ending, options).status, 0);
    }
    return parts;
  }
  BatchResult JoinInto(const std::string& out, std::vector<std::string> parts) {
    parts.insert(parts.begin(), {"join", File(out)});
    return Run(parts);
  }
};

// Whether each video packet of the file is a key frame, in order.
std::vector<bool> KeyFlags(const std::string& path) {
  std::vector<bool> keys;
  AVFormatContext* format = nullptr;
  if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0)
    return keys;
  AVPacket* packet = av_packet_alloc();
  while (av_read_frame(format, packet) >= 0) {
    keys.push_back((packet->flags & AV_PKT_FLAG_KEY) != 0);
    av_packet_unref(packet);
  }
  av_packet_free(&packet);
  avformat_close_input(&format);
  return keys;
}

} // namespace

TEST_F(Join, SegmentsJoinIntoTheFileOneRenderOfTheWholeMakes) {
  const struct {
    const char* ending;
    const char* codec;
    int segments;
    bool exact = false; // the rate written as 30000/1001
  } cases[] = {
      {".avi", "", 3}, {".avi", "FFV1", 4}, {".avi", "MJPG", 2}, {".mov", "apch", 3}, {".mov", "png ", 5},
      {".mov", "rle ", 36}, // one frame a segment
      {".avi", "", 2, true}, {".mov", "png ", 3, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.codec) + c.ending + (c.exact ? " exact" : ""));
    std::vector<std::string> options = {"--codec", c.codec};
    if (c.exact)
      options.push_back("--rate-exact");
    ASSERT_EQ(Render(std::string("one") + c.ending, options).status, 0);
    std::vector<std::string> parts = Segments(c.ending, c.segments, options);
    std::reverse(parts.begin(), parts.end()); // given in any order
    const BatchResult joined = JoinInto(std::string("joined") + c.ending, parts);
    ASSERT_EQ(joined.status, 0) << joined.err;
    EXPECT_NE(joined.out.find("36 frames from"), std::string::npos) << joined.out;
    EXPECT_EQ(ReadBytes(std::string("joined") + c.ending), ReadBytes(std::string("one") + c.ending));
    for (const std::string& part : parts)
      fs::remove(part);
    fs::remove(File(std::string("joined") + c.ending));
  }
  // --frames names the same window as a segment does.
  ASSERT_EQ(Render("window.avi", {"--frames", "12-23"}).status, 0);
  ASSERT_EQ(Render("second.avi", {"--segments", "3", "--segment", "2"}).status, 0);
  EXPECT_EQ(ReadBytes("window.avi"), ReadBytes("second.avi"));
}

TEST_F(Join, H264SegmentsStartOnKeyFramesAndJoinWhole) {
  const std::vector<std::string> parts = Segments(".mov", 3, {"--codec", "avc1"});
  for (const std::string& part : parts) {
    const std::vector<bool> keys = KeyFlags(part);
    ASSERT_EQ(keys.size(), 12u);
    EXPECT_TRUE(keys[0]) << part;
  }
  ASSERT_EQ(JoinInto("joined.mov", parts).status, 0);
  const std::vector<bool> keys = KeyFlags(File("joined.mov"));
  ASSERT_EQ(keys.size(), 36u);
  EXPECT_TRUE(keys[0] && keys[12] && keys[24]);
}

TEST_F(Join, SegmentsThatDoNotMakeOneMovieAreRefusedAndNothingIsWritten) {
  const std::vector<std::string> parts = Segments(".avi", 3, {});
  ASSERT_EQ(Render("one.avi", {}).status, 0);
  ASSERT_EQ(Render("big.avi", {"--segments", "3", "--segment", "2"}, "80x60").status, 0);
  ASSERT_EQ(Render("mjpg.avi", {"--codec", "MJPG", "--segments", "3", "--segment", "2"}).status, 0);
  ASSERT_EQ(Render("fields.avi", {"--fields", "--segments", "3", "--segment", "2"}).status, 0);
  ASSERT_EQ(Render("half.avi", {"--segments", "2", "--segment", "2"}).status, 0);
  ASSERT_EQ(Render("exact.avi", {"--rate-exact", "--segments", "3", "--segment", "2"}).status, 0);
  const struct {
    std::vector<std::string> segments;
    std::string subject;
    std::string reason;
  } cases[] = {
      {{parts[0], parts[2]}, parts[2], "frames 12 to 23 are in no segment given"},
      {{parts[0], parts[1]}, parts[1], "frames 24 to 35 are in no segment given"},
      {{parts[0], parts[1], parts[1], parts[2]}, parts[1], "are in another segment too"},
      {{parts[0], File("big.avi"), parts[2]}, File("big.avi"), "its frames are 80x60, not 64x48"},
      {{parts[0], File("mjpg.avi"), parts[2]}, File("mjpg.avi"), "compressed otherwise"},
      {{parts[0], File("fields.avi"), parts[2]}, File("fields.avi"), "fields"},
      {{parts[0], File("exact.avi"), parts[2]}, File("exact.avi"), "its rate is written 30000/1001 frames a second"},
      {{parts[0], File("half.avi")}, File("half.avi"), "the movie's frames 12 to 17 are in no segment given"},
      {{parts[0], File("one.avi"), parts[2]}, File("one.avi"), "is not a segment"},
      {{parts[0], File("nothing.avi")}, File("nothing.avi"), "cannot read"},
      {{parts[0], File("x.mov")}, File("x.mov"), "another kind of file"},
  };
  for (const auto& c : cases) {
    const BatchResult r = JoinInto("joined.avi", c.segments);
    EXPECT_EQ(r.status, 2) << c.reason;
    EXPECT_NE(r.err.find(c.subject + ": "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir / "joined.avi")) << c.reason;
  }
  // A movie already there is kept unless --force.
  EXPECT_EQ(JoinInto("one.avi", parts).status, 2);
  EXPECT_EQ(Run({"join", "--force", File("one.avi"), parts[0], parts[1], parts[2]}).status, 0);
  // Windows outside the movie, or more segments than frames, are usage errors.
  EXPECT_EQ(Render("bad.avi", {"--frames", "30-36"}).status, 1);
  EXPECT_EQ(Render("bad.avi", {"--frames", "9-3"}).status, 1);
  EXPECT_EQ(Render("bad.avi", {"--segments", "37", "--segment", "1"}).status, 1);
  EXPECT_EQ(Render("bad.avi", {"--segments", "3", "--segment", "4"}).status, 1);
  EXPECT_EQ(Render("bad.avi", {"--segments", "3"}).status, 1);
}

TEST_F(Join, AJoinThatFailsLateKeepsTheMovieThereAndLeavesNoTemporary) {
  std::vector<std::string> parts = Segments(".avi", 3, {});
  ASSERT_EQ(Render("old.avi", {}).status, 0);
  const std::string old = ReadBytes("old.avi");
  // The last segment was cut short on its way here: the first two are written before join
  // finds out.
  fs::resize_file(parts[2], fs::file_size(parts[2]) * 2 / 3);
  // What an earlier join that was killed left beside the movie.
  const pid_t gone = fork();
  if (gone == 0)
    _exit(0);
  waitpid(gone, nullptr, 0);
  std::ofstream(File(".old.avi.pvtmp-" + std::to_string(gone) + "-1")) << "killed half-way";
  parts.insert(parts.begin(), {"join", "--force", File("old.avi")});
  const BatchResult r = Run(parts);
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("an unfinished segment"), std::string::npos) << r.err;
  EXPECT_EQ(ReadBytes("old.avi"), old);
  for (const auto& entry : fs::directory_iterator(dir))
    EXPECT_EQ(entry.path().filename().string().find(".pvtmp-"), std::string::npos) << entry.path();
}

TEST_F(Join, PictureSequenceSegmentsAreNumberedByTheirPlaceAndJoinAsTheyAre) {
  ASSERT_EQ(Render("one.png", {}).status, 0);
  // Into one name: the pictures are the whole sequence already.
  for (const char* k : {"1", "2", "3"})
    ASSERT_EQ(Render("same.png", {"--segments", "3", "--segment", k}).status, 0);
  ASSERT_EQ(Run({"join", File("same.png"), File("same.png")}).status, 0);
  // Under names of their own: moved to the movie's names.
  const std::vector<std::string> parts = Segments(".png", 3, {});
  const BatchResult joined = JoinInto("all.png", parts);
  ASSERT_EQ(joined.status, 0) << joined.err;
  EXPECT_NE(joined.out.find("36 pictures"), std::string::npos);
  for (int i = 0; i < 36; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "_%05d.png", i);
    EXPECT_EQ(ReadBytes(std::string("all") + name), ReadBytes(std::string("one") + name)) << i;
    EXPECT_EQ(ReadBytes(std::string("same") + name), ReadBytes(std::string("one") + name)) << i;
  }
  EXPECT_FALSE(fs::exists(dir / "part2_00012.png"));
  // A segment whose pictures are gone leaves a gap.
  ASSERT_EQ(Render("gap.png", {"--segments", "3", "--segment", "1"}).status, 0);
  ASSERT_EQ(Render("gap.png", {"--segments", "3", "--segment", "3"}).status, 0);
  const BatchResult gap = Run({"join", File("gapped.png"), File("gap.png")});
  EXPECT_EQ(gap.status, 2);
  EXPECT_NE(gap.err.find("misses pictures between 0 and 35"), std::string::npos) << gap.err;
}
