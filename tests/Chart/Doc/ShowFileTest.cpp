#include "Chart/Doc/Show.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <csignal>
#include <sys/resource.h>
#include <vector>

namespace {

std::vector<unsigned char> Image(CShow& show) {
  std::vector<unsigned char> buffer(kMaxShowBytes);
  buffer.resize(static_cast<size_t>(show.WriteShow(buffer.data())));
  return buffer;
}

int32_t Int32At(const std::vector<unsigned char>& b, size_t offset) {
  int32_t v;
  std::memcpy(&v, b.data() + offset, 4);
  return v;
}

std::vector<char> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Fill(CShow& show) {
  show.keyFrameCount = 3;
  for (int i = 0; i < 3; ++i) {
    KeyFrame& k = show.keyFrames[i];
    k = KeyFrame{};
    k.frame = i * 40;
    k.x = 0.1f * i;
    k.y = -0.2f * i;
    k.widthScale = 1 + i;
    k.heightScale = 0.5f;
    k.spin = 10.0f * i;
    k.tilt = -5;
    k.ease = 2000;
    k.dataSet = static_cast<float>(i);
  }
  show.values[2][7] = 3.25f;
  show.currentValues[5] = 9.5f;
  show.settings.style = kStylePie;
  std::strcpy(show.settings.title, "Q3 sales \xe9");
  show.settings.setTexture[2].SetPath("/textures/wood.bmp");
  show.settings.valuesFont.style = kFontBold | kFontItalic;
  show.settings.spacing = 77;
}

} // namespace

TEST(ShowFile, LayoutOfAOneKeyFrameFile) {
  CShow show;
  show.modified = true;
  const auto b = Image(show);
  ASSERT_EQ(b.size(), 5977u);
  EXPECT_EQ(b[0], 0x34);
  EXPECT_EQ(b[1], 0x12);
  EXPECT_EQ(Int32At(b, 4), 5977);
  EXPECT_EQ(Int32At(b, 8), 0);
  EXPECT_EQ(Int32At(b, 12), 1);
  EXPECT_EQ(Int32At(b, 5913), 1);
  EXPECT_EQ(Int32At(b, 5973), 0);
  float stored;
  std::memcpy(&stored, b.data() + 5917 + 44, 4);
  EXPECT_EQ(stored, static_cast<float>(show.maxFrame));
  std::memcpy(&stored, b.data() + 16, 4);
  EXPECT_EQ(stored, 100.5f);
  EXPECT_EQ(std::memcmp(b.data() + 808 + 320, "Label 1", 8), 0);
  EXPECT_EQ(Int32At(b, 5909), 25) << "spacing is the last setting";
  EXPECT_TRUE(show.modified) << "only a save that reached the disk clears the mark";
  int16_t id;
  std::memcpy(&id, b.data() + 2, 2);
  EXPECT_EQ(id, show.showId);
}

TEST(ShowFile, SavedAndLoadedShowComparesEqualFieldByField) {
  CShow original;
  Fill(original);
  const auto b = Image(original);
  CShow loaded;
  ASSERT_TRUE(loaded.ReadShow(b.data(), static_cast<long>(b.size()), false));
  EXPECT_EQ(loaded.showId, original.showId);
  EXPECT_EQ(std::memcmp(loaded.values, original.values, sizeof(original.values)), 0);
  EXPECT_EQ(std::memcmp(loaded.currentValues, original.currentValues, sizeof(original.currentValues)), 0);
  EXPECT_EQ(std::memcmp(&loaded.settings, &original.settings, sizeof(ChartSettings)), 0);
  ASSERT_EQ(loaded.keyFrameCount, 3);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(std::memcmp(&loaded.keyFrames[i], &original.keyFrames[i], sizeof(KeyFrame)), 0) << i;
  EXPECT_EQ(loaded.keyFrames[0].reserved11, static_cast<float>(original.maxFrame));
  EXPECT_FALSE(loaded.modified);
  EXPECT_FALSE(loaded.CanUndo());
}

TEST(ShowFile, ByteSwappedFileReadsEveryNumberTurnedRound) {
  CShow original;
  Fill(original);
  original.settings.antiAliasing = 3;
  original.settings.dataMax = 250.5f;
  original.settings.gridColour = 0x123456;
  original.settings.valuesFont.size = 13.5f;
  original.settings.titleFont.style = 3;
  original.settings.setTexture[2].volume = 7;
  original.settings.background.parentId = 99;
  auto b = Image(original);
  // The image a big-endian writer makes: every number of the file, at the offsets of the format,
  // turned round; texts and the single-byte switches stay.
  std::vector<std::pair<size_t, int>> numbers = {{0, 2}, {2, 2}, {4, 4}, {8, 4}, {12, 4}, {5913, 4}};
  for (size_t at = 16; at < 808; at += 4)
    numbers.push_back({at, 4});
  for (size_t at : {3240, 3244, 3248, 3789, 3793, 3797, 3801, 3805, 3809, 3813, 3817, 4086, 4090, 4094, 4098, 4102,
                    4106, 4110, 4115, 4119, 4123, 4127, 4131, 5579, 5909})
    numbers.push_back({at, 4});
  for (size_t font : {3252, 3520, 5183})
    for (size_t field : {0, 4, 264})
      numbers.push_back({font + field, 4});
  for (size_t file : {3821, 4135, 4135 + 262, 4135 + 2 * 262, 4135 + 3 * 262, 5583}) {
    numbers.push_back({file, 2});
    numbers.push_back({file + 2, 4});
  }
  for (int k = 0; k < 3; ++k) {
    const size_t r = 5917 + 56 * static_cast<size_t>(k);
    for (size_t i = 0; i < 13; ++i)
      numbers.push_back({r + 4 * i, 4});
    numbers.push_back({r + 52, 2});
    numbers.push_back({r + 54, 2});
  }
  for (const auto& [at, size] : numbers)
    ReverseBytes(b.data() + at, size);
  CShow loaded;
  ASSERT_TRUE(loaded.ReadShow(b.data(), static_cast<long>(b.size()), false));
  EXPECT_EQ(loaded.showId, original.showId);
  ASSERT_EQ(loaded.keyFrameCount, 3);
  EXPECT_EQ(std::memcmp(loaded.keyFrames, original.keyFrames, sizeof(KeyFrame) * 3), 0);
  EXPECT_EQ(std::memcmp(loaded.values, original.values, sizeof(original.values)), 0);
  EXPECT_EQ(std::memcmp(loaded.currentValues, original.currentValues, sizeof(original.currentValues)), 0);
  EXPECT_EQ(std::memcmp(&loaded.settings, &original.settings, sizeof(ChartSettings)), 0);
  EXPECT_EQ(loaded.settings.antiAliasing, 3);
  // Saved again, it is the little-endian show it was.
  const auto again = Image(loaded);
  EXPECT_EQ(std::memcmp(again.data() + 16, Image(original).data() + 16, 5913 - 16), 0);
}

TEST(ShowFile, RejectsWhatIsNotAWholeShow) {
  CShow source;
  Fill(source);
  const auto good = Image(source);
  struct Case {
    const char* why;
    std::vector<unsigned char> bytes;
  };
  std::vector<Case> cases;
  auto withCount = [&](int32_t n) {
    auto b = good;
    std::memcpy(b.data() + 5913, &n, 4);
    return b;
  };
  auto zeroMagic = good;
  zeroMagic[0] = zeroMagic[1] = 0;
  cases.push_back({"magic 00 00", zeroMagic});
  cases.push_back({"no keyframes", withCount(0)});
  cases.push_back({"negative count", withCount(-4)});
  cases.push_back({"65 keyframes", withCount(65)});
  cases.push_back({"count past the data", withCount(4)});
  cases.push_back({"cut inside a keyframe", std::vector<unsigned char>(good.begin(), good.begin() + 5917 + 56 * 2 + 20)});
  cases.push_back({"header only", std::vector<unsigned char>(good.begin(), good.begin() + 5000)});
  cases.push_back({"empty", {}});
  for (const Case& c : cases) {
    CShow show;
    show.settings.style = kStyleLine;
    EXPECT_FALSE(show.ReadShow(c.bytes.data(), static_cast<long>(c.bytes.size()), false)) << c.why;
    EXPECT_EQ(show.settings.style, kStyleLine) << c.why << ": nothing is taken from a rejected file";
    EXPECT_EQ(show.keyFrameCount, 1) << c.why;
  }
  // Exactly the bytes the keyframes need, without the trailing reserved word, is enough.
  CShow show;
  EXPECT_TRUE(show.ReadShow(good.data(), 5917 + 56 * 3, false));
}

TEST(ShowFile, UnterminatedTextsAreCutInsideTheirFields) {
  CShow source;
  auto b = Image(source);
  std::memset(b.data() + 808, 'A', 320 + 2112); // set names and labels without any NUL
  std::memset(b.data() + 5845, 'B', 64);        // title
  CShow show;
  ASSERT_TRUE(show.ReadShow(b.data(), static_cast<long>(b.size()), false));
  EXPECT_EQ(std::strlen(show.settings.setNames[0]), 63u);
  EXPECT_EQ(std::strlen(show.settings.labels[32]), 63u);
  EXPECT_EQ(std::strlen(show.settings.title), 63u);
}

TEST(ShowFile, SaveAndLoadThroughFiles) {
  TempDir dir;
  CShow show;
  Fill(show);
  show.modified = true;
  FileSpec spec;
  spec.SetPath(dir.File("a.pvn").c_str());
  ASSERT_TRUE(show.SaveShowFile(spec));
  EXPECT_FALSE(show.modified);
  EXPECT_STREQ(show.showFile.name, spec.name);
  const int16_t id = show.showId;
  EXPECT_EQ(ReadAll(spec.name).size(), 5917u + 56 * 3 + 4);

  CShow loaded;
  loaded.settings.style = kStyleArea;
  ASSERT_TRUE(loaded.LoadShowFile(spec, false));
  EXPECT_EQ(loaded.showId, id);
  EXPECT_EQ(loaded.settings.style, kStylePie);
  EXPECT_STREQ(loaded.showFile.name, spec.name);

  // A missing file leaves the show as it was.
  FileSpec missing;
  missing.SetPath(dir.File("none.pvn").c_str());
  EXPECT_FALSE(loaded.LoadShowFile(missing, false));
  EXPECT_EQ(loaded.settings.style, kStylePie);
  EXPECT_STREQ(loaded.showFile.name, spec.name);

  // A file that is not a show leaves the show as it was and does not become its file.
  FileSpec text;
  text.SetPath(dir.File("data.txt").c_str());
  std::ofstream(text.name) << "\tSales\r\nJan\t10\r\n";
  loaded.modified = true;
  EXPECT_EQ(loaded.LoadShow(text, false), CShow::LoadResult::kNotAShow);
  EXPECT_EQ(loaded.settings.style, kStylePie);
  EXPECT_TRUE(loaded.modified);
  EXPECT_STREQ(loaded.showFile.name, spec.name);
}

TEST(ShowFile, FailedSaveKeepsTheOldFileAndTheModifiedFlag) {
  TempDir dir;
  {
    // A folder that does not exist: nothing can be written, nothing changes.
    CShow show;
    show.modified = true;
    const int16_t id = show.showId;
    FileSpec nowhere;
    nowhere.SetPath(dir.File("no/such/folder/x.pvn").c_str());
    EXPECT_FALSE(show.SaveShowFile(nowhere));
    EXPECT_TRUE(show.modified);
    EXPECT_EQ(show.showId, id);
    EXPECT_TRUE(show.showFile.IsEmpty());
  }
  FileSpec spec;
  spec.SetPath(dir.File("keep.pvn").c_str());
  CShow show;
  ASSERT_TRUE(show.SaveShowFile(spec));
  const auto before = ReadAll(spec.name);
  const int16_t id = show.showId;

  // A disk that fills up while the show is written: no file may grow past 1000 bytes.
  show.settings.style = kStyleMarker;
  show.modified = true;
  auto* previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit limit;
  getrlimit(RLIMIT_FSIZE, &limit);
  rlimit small = limit;
  small.rlim_cur = 1000;
  setrlimit(RLIMIT_FSIZE, &small);
  const bool saved = show.SaveShowFile(spec);
  setrlimit(RLIMIT_FSIZE, &limit);
  std::signal(SIGXFSZ, previousHandler);
  EXPECT_FALSE(saved);
  EXPECT_TRUE(show.modified);
  EXPECT_EQ(show.showId, id);
  EXPECT_EQ(ReadAll(spec.name), before);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1) << "no temporary left";
}
