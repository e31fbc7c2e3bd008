#include "../../Common/CrossPlatform/SpecialFiles.h"
#include "BatchFixture.h"
#include "Chart/Batch/ShowKeys.h"
#include "Chart/Doc/Show.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstring>
#include <sys/wait.h>

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

class Apply : public BatchFolderTest {
protected:
  void Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(File(name), std::ios::binary) << bytes;
  }
  json Info(const std::string& path) const {
    const BatchResult r = Run({"info", path});
    EXPECT_EQ(r.status, 0) << r.err;
    return json::parse(r.out);
  }
};

// As the program stores a text: the rest of the field cleared.
void SetText(char* field, const std::string& text) {
  std::strncpy(field, text.c_str(), kTextSize - 1);
}

// A show with every setting info prints away from its default, saved as the program saves (at
// frame 0), except that the three settings the keyframes drive hold values of their own.
void WriteChangedShow(const std::string& path) {
  CShow show;
  ChartSettings& s = show.settings;
  show.keyFrameCount = 3;
  show.keyFrames[0] = {0.1f, 0, -0.2f, 1.25f, 0.75f, 30, -15, 0, 1050, 2, 0, 0, 0, 0, 0};
  show.keyFrames[1] = {0.3f, 0, 0.1f, 0.5f, 1.5f, 90, 10, 0, 0, 0, 0, 0, 45, 0, 0};
  show.keyFrames[2] = {-0.4f, 0, 0.2f, 2.0f, 2.0f, 360, 45, 0, 4000, 4, 0, 0, 45, 0, 0};
  s.style = kStyleLine;
  s.visibility = 70;
  s.lighting = 40;
  s.titleFont = {30.5f, kFontBold | kFontItalic, "DejaVu Serif", 0x123456};
  s.seeVideo = 1;
  s.gridLines = 60;
  s.gridColour = 0x010203;
  s.tickLength = 70;
  s.tickLines = 80;
  s.tickColour = 0x0a0b0c;
  s.wallColour = 0xffffff;
  s.wallTexture.SetPath("/srv/shows/w\xc3\xa4nde.png");
  s.seeBack = 0;
  s.seeLeft = 1;
  s.seeBottom = 0;
  s.dataMin = -12.75f;
  s.dataMax = 1e6f;
  s.antiAliasing = 100;
  s.placement = kPlaceStacked;
  s.seriesWidth = 5;
  s.seriesDepth = 95;
  s.animateData = 1;
  for (int i = 0; i < kMaxSets; ++i) {
    s.setColour[i] = 0x100000u * static_cast<unsigned>(i + 1) + 7;
    s.setTexture[i].SetPath(("/srv/shows/set" + std::to_string(i) + ".tga").c_str());
    SetText(s.setNames[i], "Set \x80 " + std::to_string(i));
    for (int j = 0; j < kMaxLabels; ++j)
      show.values[i][j] = 0.1f * static_cast<float>(i * 100 + j) - 3;
  }
  for (int j = 0; j < kMaxLabels; ++j)
    SetText(s.labels[j], "L\xe9" + std::to_string(j));
  s.valuesFont = {9, kFontUnderline | kFontLit, "Liberation Mono", 0xff00ff};
  SetText(s.prefix, "$");
  SetText(s.suffix, " \x80");
  s.decimalPlaces = 3;
  s.background.SetPath("/srv/shows/back.avi");
  SetText(s.title, "Q3 \x97 Caf\xe9");
  s.spacing = 60;
  show.GoToFrame(0, false);
  s.chartWidth = 37;
  s.chartHeight = -5;
  s.showSet = 3;
  FileSpec spec;
  spec.SetPath(path.c_str());
  ASSERT_TRUE(show.SaveShowFile(spec));
}

} // namespace

TEST_F(Apply, InfoOfAShowAppliedToADefaultShowGivesTheSameFile) {
  WriteChangedShow(File("changed.pvn"));
  // The fixture must move every key, or the round trip would not test that key.
  ASSERT_EQ(Run({"new", File("default.pvn")}).status, 0);
  const json defaults = Info(File("default.pvn"));
  const json changed = Info(File("changed.pvn"));
  for (const ShowSetting& key : ShowSettings()) {
    if (key.kind != SettingKind::kShowId) {
      EXPECT_NE(changed[key.name], defaults[key.name]) << key.name << " is not changed by the fixture";
    }
  }

  const std::string sample = std::string(PV_SOURCE_DIR) + "/examples/sample.pvn";
  for (const std::string& source : {File("changed.pvn"), sample}) {
    Write("changes.json", Run({"info", source}).out);
    ASSERT_EQ(Run({"new", File("target.pvn"), "--force"}).status, 0);
    const BatchResult r = Run({"apply", File("target.pvn"), File("changes.json")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    const std::string expected = ReadBytes(source); // an absolute path reads as itself
    EXPECT_TRUE(SameShowButId(ReadBytes("target.pvn"), expected)) << source;
  }
}

TEST_F(Apply, ReadsStandardInputThroughAPipe) {
  // The tool itself, as a script runs it: info piped into apply, and a here-document.
  const std::string tool = "'" + std::string(PV_BINARY_DIR) + "/Chart/Batch/plotvane-cli'";
  const std::string sample = std::string(PV_SOURCE_DIR) + "/examples/sample.pvn";
  ASSERT_EQ(Run({"new", File("piped.pvn")}).status, 0);
  const std::string command = tool + " info '" + sample + "' | " + tool + " apply '" + File("piped.pvn") + "' - && " +
                              tool + " apply '" + File("piped.pvn") + "' - -o '" + File("titled.pvn") +
                              "' <<'END'\n{\"title\": \"Week 12\"}\nEND\n";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  const std::string expected = ReadBytes(sample); // an absolute path reads as itself
  EXPECT_TRUE(SameShowButId(ReadBytes("piped.pvn"), expected));
  EXPECT_EQ(Info(File("titled.pvn"))["title"], "Week 12");
  EXPECT_EQ(Info(File("titled.pvn"))["setNames"][0], "North");
}

TEST_F(Apply, SetsWhatIsGivenAndKeepsTheRest) {
  ASSERT_EQ(Run({"new", File("s.pvn")}).status, 0);
  Write(
      "c.json", R"({"title": "Caf\u00e9 \u20ac", "titleFont": {"size": 60, "colour": 255},
                      "setColour": [1, 2, 3, 16777215], "background": "pictures/../back.png",
                      "labels": [)" +
                    [] {
                      std::string labels;
                      for (int i = 0; i < kMaxLabels; ++i)
                        labels += (i ? ", \"w" : "\"w") + std::to_string(i + 1) + "\"";
                      return labels;
                    }() +
                    "]}");
  BatchResult r = Run({"apply", File("s.pvn"), File("c.json")});
  ASSERT_EQ(r.status, 0) << r.err;
  json j = Info(File("s.pvn"));
  EXPECT_EQ(j["title"], "Caf\xc3\xa9 \xe2\x82\xac");
  EXPECT_EQ(j["titleFont"], json::parse(R"({"size": 60.0, "style": 0, "face": "Arial", "colour": 255})"))
      << "a font keeps the members not given";
  EXPECT_EQ(j["setColour"], json({1, 2, 3, 16777215}));
  EXPECT_EQ(j["labels"][31], "w32");
  EXPECT_EQ(j["background"], (fs::current_path() / "back.png").string()) << "a path from where the script runs";
  EXPECT_EQ(j["values"][0][0], 100.5);
  EXPECT_EQ(j["style"], 0);

  // Keyframes are the whole list; what a keyframe leaves out is what a new show's first one
  // holds, and the settings that follow the keyframes follow them unless given outright.
  Write("k.json", R"({"keyFrames": [{"frame": 0, "widthScale": 1.5, "dataSet": 2}, {"frame": 30, "x": 0.5}]})");
  r = Run({"apply", File("s.pvn"), File("k.json")});
  ASSERT_EQ(r.status, 0) << r.err;
  j = Info(File("s.pvn"));
  ASSERT_EQ(j["keyFrames"].size(), 2u);
  EXPECT_EQ(j["keyFrames"][1], json::parse(R"({"frame": 30, "x": 0.5, "y": 0.0, "widthScale": 1.0,
      "heightScale": 1.0, "spin": 0.0, "tilt": 0.0, "ease": 1000.0, "dataSet": 0.0})"));
  EXPECT_EQ(j["chartWidth"], 200);
  EXPECT_EQ(j["showSet"], 2);
  Write("k.json", R"({"keyFrames": [{"frame": 0, "widthScale": 1.5}], "chartWidth": 7})");
  ASSERT_EQ(Run({"apply", File("s.pvn"), File("k.json")}).status, 0);
  EXPECT_EQ(Info(File("s.pvn"))["chartWidth"], 7);
  EXPECT_EQ(Info(File("s.pvn"))["showSet"], 0);
}

TEST(ApplyKey, AnArrayWithABadElementLeavesEveryElementAsItWas) {
  // The good elements before the bad one are not stored either: a refused key changes nothing.
  const struct {
    const char* key;
    const char* value;
  } cases[] = {
      {"setColour", R"([1, 2, 3, "red"])"},
      {"setNames", R"(["a", "b", "c", 5])"},
      {"labels", R"(["a", "b", 7])"},
      {"values", R"([[1, 2], [3], [4], [5]])"},
  };
  for (const auto& c : cases) {
    CShow show;
    const ChartSettings settings = show.settings;
    std::vector<float> values(&show.values[0][0], &show.values[0][0] + sizeof(show.values) / sizeof(float));
    const ShowSetting* key = FindShowSetting(c.key);
    ASSERT_NE(key, nullptr) << c.key;
    std::string reason;
    nlohmann::ordered_json value = nlohmann::ordered_json::parse(c.value);
    if (std::string(c.key) == "labels")
      value.insert(value.end(), 29, "x"); // 32 labels, the third one bad
    else if (std::string(c.key) == "values")
      for (int set = 0; set < kMaxSets; ++set)
        value[set] = nlohmann::ordered_json(std::vector<float>(kMaxLabels, 9.0f));
    if (std::string(c.key) == "values")
      value[3][31] = "nine";
    EXPECT_FALSE(ShowKeyFromJson(show, *key, value, reason)) << c.key;
    EXPECT_NE(reason, "") << c.key;
    EXPECT_EQ(std::memcmp(&show.settings, &settings, sizeof(ChartSettings)), 0) << c.key;
    EXPECT_EQ(std::memcmp(show.values, values.data(), sizeof(show.values)), 0) << c.key;
  }
}

TEST_F(Apply, RefusesChangesItCannotStoreNamingTheKey) {
  ASSERT_EQ(Run({"new", File("s.pvn")}).status, 0);
  const std::string before = ReadBytes("s.pvn");
  const std::string long64(64, 'x');
  struct Case {
    std::string changes;
    std::string said; // what the error line must hold
  } cases[] = {
      {R"({"title": "ok", "colour": 5})", "colour: no such key"},
      {R"({"visibility": "70"})", "visibility: must be a whole number"},
      {R"({"visibility": 101})", "visibility: must be from 0 to 100"},
      {R"({"style": -1})", "style: must be from 0 to 4"},
      {R"({"placement": 1.5})", "placement: must be a whole number"},
      {R"({"seeBack": 1})", "seeBack: must be true or false"},
      {R"({"gridColour": 16777216})", "gridColour: must be from 0 to 16777215"},
      {R"({"dataMax": 1e39})", "dataMax: is too large"},
      {R"({"dataMin": null})", "dataMin: must be a number"},
      {R"({"title": ")" + long64 + R"("})", "title: is 64 bytes long, the show holds at most 63"},
      {R"({"prefix": "\u65e5"})", "prefix: holds a character that Windows-1252"},
      {R"({"suffix": "a\u0000b"})", "suffix: must not hold NUL"},
      {R"({"suffix": 5})", "suffix: must be a string"},
      {R"({"setNames": ["a", "b"]})", "setNames: must be an array of 4 texts, not 2"},
      {R"({"setColour": [1, 2, 3, "red"]})", "setColour[3]: must be a whole number"},
      {R"({"values": [[1], [2], [3], [4]]})", "values[0]: must be an array of 32 values, not 1"},
      {R"({"titleFont": "Arial"})", "titleFont: must be an object"},
      {R"({"titleFont": {"weight": 700}})", "titleFont.weight: is not a member of a font"},
      {R"({"valuesFont": {"size": 0}})", "valuesFont.size: must be above 0"},
      {R"({"valuesFont": {"style": 8}})", "valuesFont.style: holds bits other than"},
      {R"({"wallTexture": true})", "wallTexture: must be a string"},
      {R"({"background": "/)" + std::string(300, 'p') + R"("})", "background: '/ppp"},
      {R"({"showId": 40000})", "showId: must be from -32768 to 32767"},
      {R"({"keyFrames": []})", "keyFrames: must be an array of 1 to 64 keyframes"},
      {R"({"keyFrames": [{"frame": 5}]})", "keyFrames[0].frame: the first keyframe stays at frame 0"},
      {R"({"keyFrames": [{"frame": 0}, {"frame": 30}, {"frame": 20}]})", "keyFrames[2].frame: must be from 30 to"},
      {R"({"keyFrames": [{"frame": 0}, {"frame": 99999}]})", "keyFrames[1].frame: must be from 0 to 17980"},
      {R"({"keyFrames": [{"frame": 0}, {"x": 1}]})", "keyFrames[1]: needs its frame"},
      {R"({"keyFrames": [{"frame": 0, "dataSet": 1.5}]})", "keyFrames[0].dataSet: must be 0 (all sets)"},
      {R"({"keyFrames": [{"frame": 0, "dataSet": -1}]})", "keyFrames[0].dataSet: must be 0 (all sets)"},
      {R"({"keyFrames": [{"frame": 0}, {"frame": 9, "dataSet": 5}]})", "keyFrames[1].dataSet: must be 0 (all sets)"},
      {R"({"keyFrames": [{"frame": 0, "zoom": 2}]})", "keyFrames[0].zoom: is not a member of a keyframe"},
      {R"([1, 2])", "must be a JSON object"},
      {"{\n  \"title\": \"x\",\n}", "not JSON: parse error at line 3"},
      // A number no double holds, a key given twice (the earlier, invalid one would never be
      // looked at), a key of a megabyte (shown cut, the line stays short).
      {R"({"dataMax": 1e400})", "not JSON: number overflow parsing '1e400'"},
      {R"({"visibility": 500, "visibility": 50})", "'visibility' is given twice"},
      {R"({"titleFont": {"size": 10, "size": 12}})", "'size' is given twice"},
      {"{\"" + std::string(500000, 'k') + "\": 1}", std::string(30, 'k') + "..." + std::string(31, 'k') + ": no such key"},
  };
  for (const Case& c : cases) {
    Write("c.json", c.changes);
    for (const auto& out : {std::vector<std::string>{}, {"-o", File("out.pvn")}}) {
      std::vector<std::string> args = {"apply", File("s.pvn"), File("c.json")};
      args.insert(args.end(), out.begin(), out.end());
      const BatchResult r = Run(args);
      EXPECT_EQ(r.status, 2) << c.changes;
      EXPECT_NE(r.err.find("c.json: " + c.said), std::string::npos) << c.changes << "\n" << r.err;
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
      EXPECT_LT(r.err.size(), 500u) << c.changes.substr(0, 80);
    }
  }
  EXPECT_EQ(ReadBytes("s.pvn"), before);
  EXPECT_FALSE(fs::exists(File("out.pvn")));

  specialfiles::WatchedFifo fifo(File("changes.json"));
  const struct {
    std::vector<std::string> args;
    int status;
  } others[] = {
      {{"apply", File("s.pvn")}, 1},
      {{"apply", File("s.pvn"), File("c.json"), "--force"}, 1},
      {{"apply", File("s.pvn"), File("missing.json")}, 2},
      {{"apply", File("missing.pvn"), File("c.json")}, 2},
      {{"apply", File("s.pvn"), fifo.Path()}, 2},
      {{"apply", File("s.pvn"), "/dev/zero"}, 2},
  };
  Write("c.json", "{}");
  for (const auto& o : others)
    EXPECT_EQ(Run(o.args).status, o.status) << o.args.back();
  EXPECT_FALSE(fifo.ReaderOpened());
}
