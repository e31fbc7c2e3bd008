#include "Common/CrossPlatform/Messages.h"
#include "Common/CrossPlatform/Prefs.h"
#include "Common/Movie/CompanionAbi.h"
#include "Common/Movie/CompanionLibrary.h"
#include "Common/Movie/CompanionWriters.h"
#include "Common/Movie/MovieWriter.h"
#include "MovieProbe.h"
#include "standin/StandIn.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <vector>
#include <filesystem>

using namespace movietest;

namespace {

const std::string kStandIns = std::string(PV_BINARY_DIR) + "/tests/companions";

struct MessageCatcher : MessageHandler {
  std::string shown;
  void Show(const char* text) override { shown += std::string(text) + "\n"; }
  int AskYesNoCancel(const char*, const char*) override { return -1; }
  bool AskYesNo(const char*, const char*) override { return false; }
};

class CompanionWriters : public ::testing::Test {
protected:
  void SetUp() override {
    SetCompanionFolder(kStandIns);
    StandInReset(nullptr);
    previous_ = SetMessageHandler(&messages_);
  }
  void TearDown() override {
    SetMessageHandler(previous_);
    SetCompanionFolder("");
  }
  // A folder holding only the named stand-ins.
  static std::string FolderWith(const std::string& name, std::initializer_list<const char*> libraries) {
    const std::string folder = TempPath(name);
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    for (const char* library : libraries)
      EXPECT_EQ(symlink((kStandIns + "/" + library).c_str(), (folder + "/" + library).c_str()), 0);
    return folder;
  }
  static std::string Log() { return StandInLog(); }
  static MovieWriterOptions Options(double fps, int quality, long frames) {
    MovieWriterOptions options;
    options.rate = MovieRate::FromFramesPerSecond(fps);
    options.quality = quality;
    options.frameCount = frames;
    return options;
  }

  MessageCatcher messages_;
  MessageHandler* previous_ = nullptr;
};

} // namespace

TEST_F(CompanionWriters, CompanionFolderIsTheExecutablesOwnByDefault) {
  SetCompanionFolder("");
  char self[4096] = {};
  ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
  const std::string exe = self;
  EXPECT_EQ(CompanionFolder(), exe.substr(0, exe.rfind('/')));
  // Outside a bin folder (the build tree) the program's folder is the only one of its own.
  EXPECT_EQ(CompanionFolders(), std::vector<std::string>{CompanionFolder()});
  SetCompanionFolder("/opt/standins/bin");
  EXPECT_EQ(CompanionFolders(), std::vector<std::string>{"/opt/standins/bin"}) << "a test's folder stands alone";
  SetCompanionFolder("");
  CCompanionLibrary library;
  EXPECT_FALSE(library.Load("./MsMjpgEnc.so")) << "a name with a folder in it is refused";
}

TEST_F(CompanionWriters, DpsMovieCallsTheLibrariesInOrderWithLinesSizesAndQuality) {
  const struct {
    float fps;
    int height;
    const char* calls;
  } cases[] = {
    {25.0f, 576,
     "CreateMsMjpgEnc 625 12852\nsetQuality 7500\nCreateDpsMaker5 %s 625 2 4\n"
     "encode 1244160\nwriteFrame 124416\nencode 1244160\nwriteFrame 124416\nreleaseEncoder\nreleaseMaker\n"},
    {29.97f, 486,
     "CreateMsMjpgEnc 525 12852\nsetQuality 7500\nCreateDpsMaker5 %s 525 2 4\n"
     "encode 1049760\nwriteFrame 104976\nencode 1049760\nwriteFrame 104976\nreleaseEncoder\nreleaseMaker\n"},
  };
  for (const auto& c : cases) {
    StandInReset(nullptr);
    const std::string path = TempPath("movie.dps");
    CDib image(720, c.height, 24);
    FillFrame(image, 3);
    auto writer = MakeMovieWriter(path.c_str(), {});
    EXPECT_EQ(writer->Kind(), kMovieDps);
    ASSERT_EQ(writer->Open(path.c_str(), image, Options(c.fps, 75, 2)), MovieFault::None) << c.fps;
    EXPECT_EQ(writer->AddFrame(image), MovieFault::None);
    EXPECT_EQ(writer->AddFrame(image), MovieFault::None);
    EXPECT_EQ(writer->Close(), MovieFault::None);
    char expected[1024];
    std::snprintf(expected, sizeof expected, c.calls, path.c_str());
    EXPECT_EQ(Log(), expected);
    // The stand-in writes what the encoder returned: the first tenth of the stored rows.
    const std::string file = ReadFile(path);
    ASSERT_EQ(file.size(), 2 * 720u * c.height * 3 / 10);
    EXPECT_EQ(0, std::memcmp(file.data(), image.Pixels(), 16));
  }
}

TEST_F(CompanionWriters, DpsTakesOnlyTheTwoVideoSizes) {
  const struct {
    int width, height;
    float fps;
    bool accepted;
  } cases[] = {{640, 480, 29.97f, false}, {720, 576, 29.97f, false}, {720, 486, 25.0f, false},
               {720, 576, 25.0f, true},   {720, 486, 29.97f, true},  {720, 486, 23.976f, true}};
  for (const auto& c : cases) {
    StandInReset(nullptr);
    const std::string path = TempPath("size.dps");
    std::remove(path.c_str());
    CDib image(c.width, c.height, 24);
    CDpsWriter writer;
    const MovieFault opened = writer.Open(path.c_str(), image, Options(c.fps, 50, 1));
    EXPECT_EQ(opened == MovieFault::None, c.accepted) << c.width << "x" << c.height;
    if (c.accepted) {
      writer.Close();
    } else {
      EXPECT_EQ(opened, MovieFault::DpsSize);
      EXPECT_EQ(Log(), "") << "no library is touched for a refused size";
      EXPECT_FALSE(FileExists(path));
    }
  }
}

TEST_F(CompanionWriters, AFailedDpsOpenGivesItsErrorAndReleasesWhatItTook) {
  const struct {
    std::initializer_list<const char*> present;
    const char* failOn;
    int error;
    const char* calls;
  } cases[] = {
    {{}, "", kDpsEncoderMissing, ""},
    {{"MsMjpgEnc.so"}, "", kDpsMakerMissing, "CreateMsMjpgEnc 525 12852\nreleaseEncoder\n"},
    {{"MsMjpgEnc.so", "DPSMaker5.so"}, "CreateMsMjpgEnc", kDpsEncoderFailed, "CreateMsMjpgEnc 525 12852\n"},
    {{"MsMjpgEnc.so", "DPSMaker5.so"}, "setQuality", kDpsQualityFailed,
     "CreateMsMjpgEnc 525 12852\nsetQuality 5000\nreleaseEncoder\n"},
    {{"MsMjpgEnc.so", "DPSMaker5.so"}, "CreateDpsMaker5", kDpsMakerFailed,
     "CreateMsMjpgEnc 525 12852\nsetQuality 5000\nCreateDpsMaker5 PATH 525 1 4\nreleaseEncoder\n"},
  };
  int index = 0;
  for (const auto& c : cases) {
    SetCompanionFolder(FolderWith("dps-" + std::to_string(index++), c.present));
    StandInReset(c.failOn);
    const std::string path = TempPath("failed.dps");
    std::remove(path.c_str());
    CDib image(720, 486, 24);
    CDpsWriter writer;
    EXPECT_EQ(writer.Open(path.c_str(), image, Options(29.97, 50, 1)), MovieFault::DpsLibrary) << c.error;
    EXPECT_EQ(writer.Error(), c.error);
    EXPECT_NE(writer.Reason(MovieFault::DpsLibrary).find("(error " + std::to_string(c.error) + ")"),
              std::string::npos);
    std::string expected = c.calls;
    if (const size_t at = expected.find("PATH"); at != std::string::npos)
      expected.replace(at, 4, path);
    EXPECT_EQ(Log(), expected) << c.error;
    EXPECT_FALSE(FileExists(path)) << c.error;
    EXPECT_EQ(writer.AddFrame(image), MovieFault::NotOpen) << "nothing is left open";
  }
}

TEST_F(CompanionWriters, ADpsFrameTheLibrariesRefuseFailsAddFrame) {
  for (const char* failOn : {"encode", "writeFrame"}) {
    StandInReset(failOn);
    CDib image(720, 486, 24);
    CDpsWriter writer;
    ASSERT_EQ(writer.Open(TempPath("refused.dps").c_str(), image, Options(29.97, 50, 1)), MovieFault::None);
    EXPECT_EQ(writer.AddFrame(image), MovieFault::DpsFrame) << failOn;
    EXPECT_EQ(writer.Close(), MovieFault::None);
  }
}

TEST_F(CompanionWriters, VideoToasterFramesAreNumberedByTheWritersCounter) {
  const std::string path = TempPath("movie.rtv");
  CDib image(720, 486, 24);
  auto writer = MakeMovieWriter(path.c_str(), {});
  EXPECT_EQ(writer->Kind(), kMovieVideoToaster);
  ASSERT_EQ(writer->Open(path.c_str(), image, Options(29.97, 50, 3)), MovieFault::None);
  for (int i = 0; i < 3; ++i) {
    image.Row(0)[0] = static_cast<uint8_t>(10 + i); // the first stored row is the bottom one
    EXPECT_EQ(writer->AddFrame(image), MovieFault::None);
  }
  EXPECT_EQ(writer->Close(), MovieFault::None);
  const std::string p = path;
  EXPECT_EQ(Log(), "VTOpen " + p + " 720 486 24\nVTWrite " + p + " 0 720 486 10\nVTWrite " + p +
                     " 1 720 486 11\nVTWrite " + p + " 2 720 486 12\nVTClose " + p + "\n");
  EXPECT_EQ(messages_.shown, "");
}

TEST_F(CompanionWriters, WithoutKelvoRtvTheFaultSaysSoAndNothingOpens) {
  SetCompanionFolder(FolderWith("rtv-missing", {}));
  CDib image(720, 486, 24);
  CRtvWriter writer;
  const MovieFault fault = writer.Open(TempPath("missing.rtv").c_str(), image, Options(29.97, 50, 1));
  EXPECT_EQ(fault, MovieFault::RtvMissing);
  EXPECT_STREQ(MovieFaultText(fault), "KelvoRTV.so is not installed");
  EXPECT_EQ(messages_.shown, "") << "the writer shows nothing: the front end tells the user";
  EXPECT_EQ(writer.AddFrame(image), MovieFault::NotOpen);
  EXPECT_EQ(writer.Close(), MovieFault::NotOpen);
}

TEST(CompanionFaults, TextsNameTheLibrariesAsTheLoaderLooksThemUp) {
  const struct {
    MovieFault fault;
    std::vector<const char*> libraries;
  } cases[] = {
      {MovieFault::DpsLibrary, {kMjpegEncoderLibrary, kDpsMakerLibrary}},
      {MovieFault::DpsFrame, {kMjpegEncoderLibrary, kDpsMakerLibrary}},
      {MovieFault::RtvMissing, {kVideoToasterLibrary}},
      {MovieFault::RtvLibrary, {kVideoToasterLibrary}},
  };
  for (const auto& c : cases)
    for (const char* library : c.libraries)
      EXPECT_NE(std::string(MovieFaultText(c.fault)).find(library), std::string::npos) << library;
}

TEST_F(CompanionWriters, ARefusedVideoToasterOpenUnloadsTheLibraryWithoutAMessage) {
  StandInReset("VTOpen");
  CDib image(720, 486, 24);
  CRtvWriter writer;
  EXPECT_EQ(writer.Open(TempPath("refused.rtv").c_str(), image, Options(29.97, 50, 1)), MovieFault::RtvLibrary);
  EXPECT_EQ(messages_.shown, "");
  EXPECT_EQ(writer.AddFrame(image), MovieFault::NotOpen) << "the library was released";
  StandInReset("VTWrite");
  ASSERT_EQ(writer.Open(TempPath("refused.rtv").c_str(), image, Options(29.97, 50, 1)), MovieFault::None);
  EXPECT_EQ(writer.AddFrame(image), MovieFault::RtvLibrary);
  EXPECT_EQ(writer.Close(), MovieFault::None);
}
