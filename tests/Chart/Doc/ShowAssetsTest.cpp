#include "Chart/Doc/Show.h"
#include "Common/CDib/ImageWrite.h"
#include "TempDir.h"

#include <fstream>
#include <vector>

#include <gtest/gtest.h>

namespace {

void Touch(const std::filesystem::path& path) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path) << "x";
}

} // namespace

TEST(ShowAssets, LookupOrderStoredThenBesideTheShowThenEachFolder) {
  TempDir dir;
  const auto root = dir.Path();
  Touch(root / "at/wall.bmp");
  Touch(root / "show/beside.bmp");
  Touch(root / "show/Upper.BMP");
  Touch(root / "one/both.bmp");
  Touch(root / "two/both.bmp");
  Touch(root / "two/late.bmp");
  std::filesystem::create_directories(root / "show/folder.bmp");
  const std::string show = (root / "show/s.pvn").string();
  const std::vector<std::string> folders = {(root / "one").string(), (root / "two").string()};
  const struct {
    std::string stored;
    std::string expected; // "" : found nowhere
  } cases[] = {
      {(root / "at/wall.bmp").string(), (root / "at/wall.bmp").string()},     // where it was stored
      {"/gone/beside.bmp", (root / "show/beside.bmp").string()},              // beside the show
      {"C:\\Charts\\beside.bmp", (root / "show/beside.bmp").string()},        // a Windows path
      {"D:beside.bmp", (root / "show/beside.bmp").string()},                  // drive-relative
      {"/gone/upper.bmp", (root / "show/Upper.BMP").string()},                // another case
      {"/gone/both.bmp", (root / "one/both.bmp").string()},                   // first folder first
      {"/gone/late.bmp", (root / "two/late.bmp").string()},                   // then the next
      {"/gone/nowhere.bmp", ""},
      {"/gone/folder.bmp", ""}, // a folder of that name is no picture
      {"/gone/", ""},
      {"", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FindAsset(c.stored, show, folders), c.expected) << c.stored;
}

TEST(ShowAssets, LoadRelinksMissingReferencesAndKeepsWhatTheFileStores) {
  TempDir dir;
  Touch(dir.Path() / "shows/wall.bmp");
  CShow show;
  std::snprintf(show.settings.wallTexture.name, sizeof show.settings.wallTexture.name, "/old/place/wall.bmp");
  std::snprintf(show.settings.setTexture[2].name, sizeof show.settings.setTexture[2].name, "/old/place/set.bmp");
  FileSpec spec;
  spec.SetPath(dir.File("shows/s.pvn").c_str());
  ASSERT_TRUE(show.SaveShowFile(spec));

  CShow loaded;
  ASSERT_EQ(loaded.LoadShow(spec, false), CShow::LoadResult::kLoaded);
  EXPECT_STREQ(loaded.settings.wallTexture.name, dir.File("shows/wall.bmp").c_str());
  EXPECT_STREQ(loaded.settings.setTexture[2].name, "/old/place/set.bmp");
  ASSERT_EQ(loaded.assetLinks.size(), 2u);
  EXPECT_EQ(loaded.assetLinks[0].stored, "/old/place/wall.bmp");
  EXPECT_TRUE(loaded.assetLinks[0].Moved());
  EXPECT_TRUE(loaded.assetLinks[1].Missing());
  EXPECT_EQ(loaded.MissingAssets(), 1);
  EXPECT_FALSE(loaded.modified);

  // A folder found later relinks the rest; the first keeps the path its file stores.
  Touch(dir.Path() / "found/set.bmp");
  loaded.assetFolders.push_back(dir.File("found"));
  EXPECT_EQ(loaded.RelinkAssets(), 0);
  EXPECT_STREQ(loaded.settings.setTexture[2].name, dir.File("found/set.bmp").c_str());
  EXPECT_EQ(loaded.assetLinks[0].stored, "/old/place/wall.bmp");
  loaded.UseStoredAssetPaths();
  EXPECT_STREQ(loaded.settings.wallTexture.name, "/old/place/wall.bmp");
  EXPECT_STREQ(loaded.settings.setTexture[2].name, "/old/place/set.bmp");
}

TEST(ShowAssets, TexturesThatAreThereAndCannotBeReadAreNamedWithTheirReason) {
  TempDir dir;
  CDib picture(4, 4, 24);
  std::vector<uint8_t> png;
  std::string error;
  ASSERT_TRUE(EncodeImage(picture, ImageFormat::Png, png, error)) << error;
  const auto write = [&](const std::string& name, size_t bytes) {
    std::ofstream(dir.File(name), std::ios::binary).write(reinterpret_cast<const char*>(png.data()),
                                                          static_cast<std::streamsize>(bytes));
    return dir.File(name);
  };
  CShow show;
  show.settings.wallTexture.SetPath(write("good.png", png.size()).c_str());
  // A texture that is gone is the missing files' to name, not this message's.
  show.settings.setTexture[2].SetPath(dir.File("gone.png").c_str());
  EXPECT_EQ(show.UnreadableTexturesMessage(), "");

  const std::string cut = write("cut.png", png.size() / 2);
  const std::string empty = write("empty.bmp", 0);
  show.settings.setTexture[0].SetPath(cut.c_str());
  show.settings.setTexture[1].SetPath(empty.c_str());
  show.settings.setTexture[3].SetPath(cut.c_str());
  const std::string message = show.UnreadableTexturesMessage();
  EXPECT_EQ(message.find("Can't open texture files " + cut + ": Can't read image file"), 0u) << message;
  EXPECT_NE(message.find("; " + empty + ": "), std::string::npos) << message;
  EXPECT_EQ(message.find(cut, cut.size() + 10), std::string::npos) << "each file once: " << message;
  EXPECT_EQ(message.find("good.png"), std::string::npos) << message;
  EXPECT_EQ(message.find("gone.png"), std::string::npos) << message;
  // The one just chosen alone.
  const std::string one = show.UnreadableTexturesMessage(&show.settings.setTexture[1]);
  EXPECT_EQ(one.find("Can't open texture file " + empty + ": "), 0u) << one;
  EXPECT_EQ(one.find(cut), std::string::npos) << one;
  EXPECT_EQ(show.UnreadableTexturesMessage(&show.settings.wallTexture), "");
}
