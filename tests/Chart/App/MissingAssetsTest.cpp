// A loaded show whose pictures are missing asks once where they are, as editors ask to relink.
#include "ProgramFixture.h"

#include "Common/CDib/ImageWrite.h"

namespace {

void WritePicture(const std::string& path, int width, int height) {
  CDib image(width, height, 24);
  std::string error;
  ASSERT_TRUE(WriteImageFile(image, path.c_str(), error)) << error;
}

} // namespace

TEST_F(ProgramTest, MissingPicturesAreAskedForOnceAndFoundInTheFolderPointedAt) {
  ASSERT_TRUE(StartProgram());
  std::filesystem::create_directories(Path("shows"));
  std::filesystem::create_directories(Path("moved"));
  WritePicture(Path("moved/wall.bmp"), 8, 8);
  WritePicture(Path("moved/back.bmp"), 40, 30);
  std::snprintf(gShow->settings.wallTexture.name, 256, "/old/disk/wall.bmp");
  std::snprintf(gShow->settings.background.name, 256, "/old/disk/back.bmp");
  FileSpec spec;
  spec.SetPath(Path("shows/s.pvn").c_str());
  ASSERT_TRUE(gShow->SaveShowFile(spec));

  // Declined: nothing is relinked, and the load names what the show opens without.
  script.files = {Path("shows/s.pvn")};
  script.answers = {0};
  gMainWindow->Command(kCmdLoadShow);
  ASSERT_EQ(script.asked.size(), 1u);
  EXPECT_EQ(script.asked[0], "Missing Files");
  ASSERT_EQ(script.shown.size(), 1u);
  EXPECT_NE(script.shown[0].find("/old/disk/wall.bmp"), std::string::npos);
  script.shown.clear();
  EXPECT_STREQ(gShow->settings.wallTexture.name, "/old/disk/wall.bmp");
  EXPECT_FALSE(gShow->modified);

  // Pointed at one of them: both come from that folder, and the show wants saving.
  script.asked.clear();
  script.files = {Path("shows/s.pvn"), Path("moved/wall.bmp")};
  script.answers = {1};
  gMainWindow->Command(kCmdLoadShow);
  EXPECT_EQ(script.asked.size(), 1u);
  EXPECT_TRUE(script.shown.empty());
  EXPECT_STREQ(gShow->settings.wallTexture.name, Path("moved/wall.bmp").c_str());
  EXPECT_STREQ(gShow->settings.background.name, Path("moved/back.bmp").c_str());
  EXPECT_EQ(gShow->backgroundImage.Width(), 40);
  EXPECT_TRUE(gShow->modified);

  // The folder stays known for the run: the next load finds them without asking.
  gShow->modified = false;
  script.asked.clear();
  script.files = {Path("shows/s.pvn")};
  gMainWindow->Command(kCmdLoadShow);
  EXPECT_TRUE(script.asked.empty());
  EXPECT_STREQ(gShow->settings.wallTexture.name, Path("moved/wall.bmp").c_str());
}
