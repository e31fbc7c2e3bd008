// Shows that travel: pictures found beside the show or in --assets folders, info's list of
// references, and collect.
#include "BatchFixture.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

class Assets : public BatchFolderTest {
protected:
  // A show in work/ whose walls, set 1 and background are pictures in pics/.
  void MakeShow() {
    fs::create_directories(dir / "work");
    fs::create_directories(dir / "pics");
    const std::string sample = std::string(PV_SOURCE_DIR) + "/examples/sample.pvn";
    ASSERT_EQ(Run({"frame", sample, "--frame", "0", "--size", "64x48", "-o", File("pics/wall.bmp")}).status, 0);
    ASSERT_EQ(Run({"frame", sample, "--frame", "0", "--size", "96x72", "-o", File("pics/back.png")})
                  .status,
              0);
    ASSERT_EQ(Run({"new", File("work/s.pvn")}).status, 0);
    const nlohmann::json changes = {{"wallTexture", File("pics/wall.bmp")},
                                    {"setTexture", {File("pics/wall.bmp"), "", "", ""}},
                                    {"background", File("pics/back.png")},
                                    {"seeVideo", true}};
    std::ofstream(File("changes.json")) << changes.dump();
    ASSERT_EQ(Run({"apply", File("work/s.pvn"), File("changes.json")}).status, 0);
  }
  BatchResult Frame(const std::string& show, const std::string& out, std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"frame", show, "--frame", "0", "--size", "160x120", "-o", File(out)};
    args.insert(args.end(), extra.begin(), extra.end());
    return Run(args);
  }
  nlohmann::json References(std::vector<std::string> args) {
    args.insert(args.begin(), "info");
    const BatchResult r = Run(args);
    EXPECT_EQ(r.status, 0) << r.err;
    return nlohmann::json::parse(r.out);
  }
};

} // namespace

TEST_F(Assets, ACollectedShowTravelsAndDrawsTheSamePictures) {
  MakeShow();
  ASSERT_EQ(Frame(File("work/s.pvn"), "before.png").status, 0);
  const BatchResult collected = Run({"collect", File("work/s.pvn"), File("kit")});
  ASSERT_EQ(collected.status, 0) << collected.err;
  EXPECT_NE(collected.out.find("the show and 2 files"), std::string::npos) << collected.out;
  EXPECT_TRUE(fs::exists(dir / "kit/wall.bmp"));
  EXPECT_TRUE(fs::exists(dir / "kit/back.png"));

  // The pictures leave their folder and the kit goes elsewhere: it still draws them.
  fs::rename(dir / "pics", dir / "gone");
  fs::create_directories(dir / "far");
  fs::rename(dir / "kit", dir / "far/kit");
  const BatchResult after = Frame(File("far/kit/s.pvn"), "after.png");
  EXPECT_EQ(after.status, 0);
  EXPECT_EQ(after.err, "");
  EXPECT_EQ(ReadBytes("after.png"), ReadBytes("before.png"));

  // The original show misses them now: refused, or drawn without them saying so once a
  // reference...
  const BatchResult refused = Frame(File("work/s.pvn"), "missing.png");
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.err.find(File("pics/back.png") + ": cannot read"), std::string::npos) << refused.err;
  const BatchResult missing = Frame(File("work/s.pvn"), "missing.png", {"--allow-missing"});
  EXPECT_NE(missing.err.find("wallTexture " + File("pics/wall.bmp") + " is missing"), std::string::npos)
      << missing.err;
  EXPECT_NE(missing.err.find("background " + File("pics/back.png") + " is missing"), std::string::npos);
  EXPECT_NE(ReadBytes("missing.png"), ReadBytes("before.png"));
  // ...until a folder holding them is named.
  EXPECT_EQ(Frame(File("work/s.pvn"), "found.png", {"--assets", File("nothing-here"), "--assets", File("gone")}).status,
            2);
  const BatchResult found = Frame(File("work/s.pvn"), "found.png", {"--assets", File("far"), "--assets", File("gone")});
  EXPECT_EQ(found.err, "");
  EXPECT_EQ(ReadBytes("found.png"), ReadBytes("before.png"));

  // info keeps the paths the file stores and lists where each one is.
  const nlohmann::json info = References({File("work/s.pvn"), "--assets", File("gone")});
  EXPECT_EQ(info["wallTexture"], File("pics/wall.bmp"));
  ASSERT_EQ(info["references"].size(), 3u);
  EXPECT_EQ(info["references"][0]["setting"], "wallTexture");
  EXPECT_EQ(info["references"][0]["found"], true);
  EXPECT_EQ(info["references"][0]["at"], File("gone/wall.bmp"));
  EXPECT_EQ(info["references"][1]["setting"], "setTexture[0]");
  EXPECT_EQ(info["references"][2]["setting"], "background");
  const nlohmann::json lost = References({File("work/s.pvn")});
  EXPECT_EQ(lost["references"][2]["found"], false);
  EXPECT_TRUE(lost["references"][2]["at"].is_null());
  // ...and apply reads past the list.
  std::ofstream(File("info.json")) << info.dump();
  ASSERT_EQ(Run({"new", File("copy.pvn")}).status, 0);
  ASSERT_EQ(Run({"apply", File("copy.pvn"), File("info.json")}).status, 0);
  EXPECT_TRUE(SameShowButId(ReadBytes("copy.pvn"), ReadBytes("work/s.pvn")));
}

TEST_F(Assets, CollectWritesNothingWithoutEveryFileAndKeepsNamesApart) {
  MakeShow();
  fs::remove(dir / "pics/back.png");
  const BatchResult refused = Run({"collect", File("work/s.pvn"), File("kit")});
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.err.find("background " + File("pics/back.png") + " is missing"), std::string::npos)
      << refused.err;
  EXPECT_FALSE(fs::exists(dir / "kit"));

  // A set texture of the walls' name but other bytes gets a name of its own.
  fs::create_directories(dir / "other");
  const std::string sample = std::string(PV_SOURCE_DIR) + "/examples/sample.pvn";
  ASSERT_EQ(Run({"frame", sample, "--frame", "0", "--size", "8x8", "-o", File("other/wall.bmp")}).status, 0);
  std::ofstream(File("set.json")) << nlohmann::json{{"setTexture", {File("other/wall.bmp"), "", "", ""}}}.dump();
  ASSERT_EQ(Run({"apply", File("work/s.pvn"), File("set.json")}).status, 0);
  const BatchResult kept = Run({"collect", File("work/s.pvn"), File("kit"), "--allow-missing"});
  ASSERT_EQ(kept.status, 0) << kept.err;
  const nlohmann::json info = References({File("kit/s.pvn")});
  EXPECT_EQ(info["wallTexture"], File("kit/wall.bmp"));
  EXPECT_EQ(info["setTexture"][0], File("kit/wall-2.bmp"));
  EXPECT_EQ(info["background"], File("pics/back.png")); // kept as stored
  EXPECT_EQ(ReadBytes("kit/wall-2.bmp"), ReadBytes("other/wall.bmp"));

  // Again into the same folder: the show is replaced only when asked, the pictures reused.
  EXPECT_EQ(Run({"collect", File("work/s.pvn"), File("kit"), "--allow-missing"}).status, 2);
  ASSERT_EQ(Run({"collect", File("work/s.pvn"), File("kit"), "--allow-missing", "--force"}).status, 0);
  EXPECT_FALSE(fs::exists(dir / "kit/wall-3.bmp"));
  EXPECT_EQ(References({File("kit/s.pvn")})["setTexture"][0], File("kit/wall-2.bmp"));
}
