#include "Chart/Doc/Show.h"
#include "TempDir.h"

#include <fstream>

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
