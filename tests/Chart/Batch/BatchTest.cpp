#include "../../Common/CrossPlatform/SpecialFiles.h"
#include "BatchFixture.h"
#include "Chart/Doc/Show.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cfloat>
#include <cstdlib>
#include <limits>
#include <sys/wait.h>

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

using Result = BatchResult;

class Batch : public BatchFolderTest {
protected:
  void Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(File(name), std::ios::binary) << bytes;
  }
  std::string Read(const std::string& name) const { return ReadBytes(name); }
  // A show with two keys, data sets 1 and 2 and Animate Data on.
  void WriteAnimatedShow(const std::string& name) {
    CShow show;
    show.settings.animateData = 1;
    show.keyFrameCount = 2;
    show.keyFrames[0].dataSet = 1;
    show.keyFrames[1] = show.keyFrames[0];
    show.keyFrames[1].frame = 30;
    show.keyFrames[1].x = 0.5f;
    show.keyFrames[1].dataSet = 2;
    FileSpec spec;
    spec.SetPath(File(name).c_str());
    ASSERT_TRUE(show.SaveShowFile(spec));
  }
};

} // namespace

TEST_F(Batch, NewThenInfoShowsTheDefaults) {
  const Result made = Run({"new", File("a.pvn")});
  ASSERT_EQ(made.status, 0) << made.err;
  EXPECT_EQ(made.out, "");
  EXPECT_EQ(fs::file_size(File("a.pvn")), 5977u);

  const Result info = Run({"info", File("a.pvn")});
  ASSERT_EQ(info.status, 0) << info.err;
  const json j = json::parse(info.out);
  EXPECT_EQ(j["keyFrames"].size(), 1u);
  EXPECT_EQ(j["keyFrames"][0]["ease"], 1000.0);
  EXPECT_EQ(j["keyFrames"][0]["widthScale"], 1.0);
  EXPECT_EQ(j["style"], 0);
  EXPECT_EQ(j["setColour"], json({255, 65280, 16711680, 65535}));
  EXPECT_EQ(j["titleFont"]["face"], "Arial");
  EXPECT_EQ(j["titleFont"]["size"], 48.0);
  EXPECT_EQ(j["seeBack"], true);
  EXPECT_EQ(j["background"], "");
  EXPECT_EQ(j["spacing"], 25);
  EXPECT_EQ(j["setNames"][0], "Set 1");
  EXPECT_EQ(j["labels"].size(), 32u);
  ASSERT_EQ(j["values"].size(), 4u);
  EXPECT_EQ(j["values"][0].size(), 32u);
  EXPECT_EQ(j["values"][0][0], 100.5);
  EXPECT_EQ(j["dataMin"], 100.0);

  // new does not replace a show unless told to.
  const std::string before = Read("a.pvn");
  const Result again = Run({"new", File("a.pvn")});
  EXPECT_EQ(again.status, 2);
  EXPECT_EQ(Read("a.pvn"), before);
  EXPECT_EQ(Run({"new", File("a.pvn"), "--force"}).status, 0);
}

TEST_F(Batch, ImportUpdatesAShowInPlaceOrIntoAnother) {
  ASSERT_EQ(Run({"new", File("s.pvn")}).status, 0);
  // A UTF-8 data file from a spreadsheet; the show keeps Windows-1252, info prints UTF-8.
  Write("d.txt", "\tCaf\xc3\xa9\tCosts\r\nJan\t10\t7\r\nFeb\t12.5\t8\r\n");
  const std::string before = Read("s.pvn");
  Result r = Run({"import", File("s.pvn"), File("d.txt"), "-o", File("out.pvn")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Read("s.pvn"), before) << "-o leaves the source alone";
  json j = json::parse(Run({"info", File("out.pvn")}).out);
  EXPECT_EQ(j["setNames"][0], "Caf\xc3\xa9");
  EXPECT_EQ(j["labels"][1], "Feb");
  EXPECT_EQ(j["values"][0][1], 12.5);
  EXPECT_EQ(j["values"][1][0], 7.0);

  r = Run({"import", File("s.pvn"), File("d.txt"), "--at", "2,3"});
  ASSERT_EQ(r.status, 0) << r.err;
  j = json::parse(Run({"info", File("s.pvn")}).out);
  EXPECT_EQ(j["values"][2][3], 10.0);
  EXPECT_EQ(j["setNames"][0], "Set 1");
}

TEST_F(Batch, ImportReplaceLeavesOnlyTheNewNumbers) {
  ASSERT_EQ(Run({"new", File("s.pvn")}).status, 0);
  Write("last.txt", "\tSales\tCosts\r\nJan\t10\t7\r\nFeb\t12\t8\r\nMar\t14\t9\r\n");
  Write("this.txt", "\tSales\r\nJan\t20\r\nFeb\t22\r\n");
  ASSERT_EQ(Run({"import", File("s.pvn"), File("last.txt")}).status, 0);
  // Without the flag the new text lies over the old one: March and Costs stay.
  ASSERT_EQ(Run({"import", File("s.pvn"), File("this.txt"), "-o", File("overlay.pvn")}).status, 0);
  json j = json::parse(Run({"info", File("overlay.pvn")}).out);
  EXPECT_EQ(j["labels"][2], "Mar");
  EXPECT_EQ(j["setNames"][1], "Costs");
  EXPECT_EQ(j["values"][1][0], 7.0);

  const Result r = Run({"import", File("s.pvn"), File("this.txt"), "--replace"});
  ASSERT_EQ(r.status, 0) << r.err;
  j = json::parse(Run({"info", File("s.pvn")}).out);
  EXPECT_EQ(j["setNames"], json({"Sales", "", "", ""}));
  EXPECT_EQ(j["labels"][1], "Feb");
  EXPECT_EQ(j["labels"][2], "");
  EXPECT_EQ(j["values"][0][1], 22.0);
  for (int set = 0; set < 4; ++set) {
    for (int label = 0; label < 32; ++label) {
      if (!(set == 0 && label < 2)) {
        EXPECT_EQ(j["values"][set][label], 0.0) << set << "," << label;
      }
    }
  }

  // CSV the same way; a file that cannot be imported empties nothing.
  Write("this.csv", ",Costs\r\nJan,5\r\n");
  Write("broken.csv", ",\"Costs\r\n");
  EXPECT_EQ(Run({"import", File("s.pvn"), File("broken.csv"), "--replace"}).status, 2);
  EXPECT_EQ(json::parse(Run({"info", File("s.pvn")}).out)["values"][0][1], 22.0);
  ASSERT_EQ(Run({"import", File("s.pvn"), File("this.csv"), "--replace"}).status, 0);
  j = json::parse(Run({"info", File("s.pvn")}).out);
  EXPECT_EQ(j["setNames"], json({"Costs", "", "", ""}));
  EXPECT_EQ(j["values"][0][0], 5.0);
  EXPECT_EQ(j["values"][0][1], 0.0);
  EXPECT_EQ(j["labels"][1], "");
}

TEST_F(Batch, FitRangeFitsDataMinAndMaxToTheImportedNumbers) {
  struct Case {
    const char* what;
    const char* style; // JSON for apply before the import
    std::string data;
    int status;
    double min;
    double max;
  };
  const Case cases[] = {
      {"votes as bars", "0", "\tA\r\nN\t380\r\nS\t700\r\n", 0, 0, 700},
      {"votes as lines", "2", "\tA\r\nN\t380\r\nS\t700\r\n", 0, 350, 700},
      {"negatives as markers", "3", "\tA\tB\r\nN\t-12\t7.5\r\n", 0, -12, 8},
      {"one value as a line", "2", "\tA\r\nN\t42\r\n", 0, 37, 47},
      {"all equal as lines", "2", "\tA\tB\r\nN\t5\t5\r\nS\t5\t5\r\n", 0, 4.5, 5.5},
      {"huge values as bars", "0", "\tA\r\nN\t1e308\r\n", 0, 0, FLT_MAX},
      {"huge both ways", "2", "\tA\tB\r\nN\t-3e38\t3e38\r\n", 2, 100, 104},
      {"no numbers", "0", "\tA\r\nN\tx\r\n", 2, 100, 104},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(File("s.pvn"));
    ASSERT_EQ(Run({"new", File("s.pvn")}).status, 0);
    Write("style.json", std::string("{\"style\": ") + c.style + "}");
    ASSERT_EQ(Run({"apply", File("s.pvn"), File("style.json")}).status, 0);
    Write("d.txt", c.data);
    const std::string before = Read("s.pvn");
    const Result r = Run({"import", File("s.pvn"), File("d.txt"), "--replace", "--fit-range"});
    ASSERT_EQ(r.status, c.status) << r.err;
    if (c.status != 0) {
      EXPECT_NE(r.err.find("d.txt"), std::string::npos) << r.err;
      EXPECT_NE(r.err.find("--fit-range"), std::string::npos) << r.err;
      EXPECT_EQ(Read("s.pvn"), before) << "nothing written";
      continue;
    }
    const json j = json::parse(Run({"info", File("s.pvn")}).out);
    EXPECT_EQ(static_cast<float>(j["dataMin"].get<double>()), static_cast<float>(c.min));
    EXPECT_EQ(static_cast<float>(j["dataMax"].get<double>()), static_cast<float>(c.max));
  }
  // Without the option the range stays as stored; apply fits after its own changes.
  Write("d.txt", "\tA\r\nN\t380\r\nS\t700\r\n");
  fs::remove(File("s.pvn"));
  ASSERT_EQ(Run({"new", File("s.pvn")}).status, 0);
  ASSERT_EQ(Run({"import", File("s.pvn"), File("d.txt")}).status, 0);
  EXPECT_EQ(json::parse(Run({"info", File("s.pvn")}).out)["dataMax"], 104.0);
  Write("range.json", "{\"dataMax\": 5}");
  ASSERT_EQ(Run({"apply", File("s.pvn"), File("range.json"), "--fit-range"}).status, 0);
  EXPECT_EQ(json::parse(Run({"info", File("s.pvn")}).out)["dataMax"], 700.0) << "over the 5 the changes gave";
}

TEST_F(Batch, HugeValuesArePrintedAsNumbers) {
  // From the data file, a value beyond a float becomes the largest float; one stored as
  // infinity by another program is printed as that number too, never as null.
  ASSERT_EQ(Run({"new", File("s.pvn")}).status, 0);
  Write("d.txt", "\tA\tB\r\nJan\t1e308\t-1e308\r\n");
  ASSERT_EQ(Run({"import", File("s.pvn"), File("d.txt")}).status, 0);
  json j = json::parse(Run({"info", File("s.pvn")}).out);
  // Printed as the shortest text that reads back as the float.
  EXPECT_EQ(static_cast<float>(j["values"][0][0].get<double>()), FLT_MAX);
  EXPECT_EQ(static_cast<float>(j["values"][1][0].get<double>()), -FLT_MAX);
  // What info prints, apply takes back.
  Write("info.json", Run({"info", File("s.pvn")}).out);
  ASSERT_EQ(Run({"new", File("copy.pvn")}).status, 0);
  const Result applied = Run({"apply", File("copy.pvn"), File("info.json")});
  ASSERT_EQ(applied.status, 0) << applied.err;
  EXPECT_EQ(json::parse(Run({"info", File("copy.pvn")}).out)["values"], j["values"]);

  CShow show;
  show.settings.animateData = 1;
  show.values[0][0] = std::numeric_limits<float>::infinity();
  show.values[0][1] = std::numeric_limits<float>::quiet_NaN();
  show.settings.dataMax = -std::numeric_limits<float>::infinity();
  FileSpec spec;
  spec.SetPath(File("inf.pvn").c_str());
  ASSERT_TRUE(show.SaveShowFile(spec));
  for (const std::vector<std::string>& command :
       {std::vector<std::string>{"info", File("inf.pvn")}, {"eval", File("inf.pvn"), "--frame", "0"}}) {
    SCOPED_TRACE(command[0]);
    const Result r = Run(command);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.find("null"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("3.4028235e+38"), std::string::npos) << r.out;
  }
}

TEST_F(Batch, EvalPrintsTheStateOfEachFrame) {
  WriteAnimatedShow("anim.pvn");
  Result r = Run({"eval", File("anim.pvn"), "--frame", "15"});
  ASSERT_EQ(r.status, 0) << r.err;
  json j = json::parse(r.out);
  EXPECT_EQ(j["frame"], 15);
  EXPECT_NEAR(j["x"].get<double>(), 0.1875, 1e-6);
  EXPECT_EQ(j["showSet"], 1);
  EXPECT_EQ(j["chartWidth"], 100);
  ASSERT_EQ(j["currentValues"].size(), 32u);
  const double v = j["currentValues"][0].get<double>();
  EXPECT_GT(v, 100.5);
  EXPECT_LT(v, 102.5);

  r = Run({"eval", File("anim.pvn"), "--frames", "28:31"});
  ASSERT_EQ(r.status, 0) << r.err;
  j = json::parse(r.out);
  ASSERT_EQ(j.size(), 4u);
  EXPECT_EQ(j[1]["showSet"], 1);
  EXPECT_EQ(j[2]["showSet"], 2);
  EXPECT_EQ(j[3]["frame"], 31);

  // Frames are clamped into the timeline, whose length follows the rate.
  struct Case {
    std::vector<std::string> rate;
    int last;
  } cases[] = {{{}, 17980}, {{"--rate", "2500"}, 15000}, {{"--rate", "2397"}, 14380}};
  for (const Case& c : cases) {
    std::vector<std::string> args = {"eval", File("anim.pvn"), "--frame", "99999"};
    args.insert(args.end(), c.rate.begin(), c.rate.end());
    r = Run(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(json::parse(r.out)["frame"], c.last);
  }
  EXPECT_EQ(json::parse(Run({"eval", File("anim.pvn"), "--frame", "-4"}).out)["frame"], 0);
}

TEST_F(Batch, EvalTakesTheRateFromTheSettingsFile) {
  WriteAnimatedShow("anim.pvn");
  Write("config/Plotvane.ini", "[Plotvane]\r\nFrameRate=2500\r\n");
  const Result r = Run({"eval", File("anim.pvn"), "--frame", "99999"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(json::parse(r.out)["frame"], 15000);
}

TEST_F(Batch, UsageErrorsExitOneWithOneLine) {
  WriteAnimatedShow("anim.pvn");
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"frobnicate"},
      {"info"},
      {"info", File("anim.pvn"), "--bogus"},
      {"eval", File("anim.pvn")},
      {"eval", File("anim.pvn"), "--frame", "1", "--frames", "1:2"},
      {"eval", File("anim.pvn"), "--frame", "1.5"},
      {"eval", File("anim.pvn"), "--frame"},
      {"eval", File("anim.pvn"), "--frames", "5:2"},
      {"eval", File("anim.pvn"), "--frames", "5"},
      {"eval", File("anim.pvn"), "--frame", "1", "--rate", "3000"},
      {"import", File("anim.pvn"), File("d.txt"), "--at", "5,0"},
      {"import", File("anim.pvn"), File("d.txt"), "--at", "1"},
      {"import", File("anim.pvn")},
      {"new"},
  };
  for (const auto& args : cases) {
    const Result r = Run(args);
    std::string joined;
    for (const auto& a : args)
      joined += a + " ";
    EXPECT_EQ(r.status, 1) << joined;
    EXPECT_EQ(r.out, "") << joined;
    EXPECT_FALSE(r.err.empty()) << joined;
    if (!args.empty()) {
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << joined << r.err;
    }
  }
}

TEST_F(Batch, BadInputExitsTwoAndWritesNothing) {
  WriteAnimatedShow("good.pvn");
  Write("text.pvn", "\tSales\r\nJan\t10\r\n");
  Write("oneline.txt", "\tSales\tCosts");
  Write("d.txt", "\tA\nx\t1\n");
  // A NUL byte would have ended the import there, after --replace had emptied the grid.
  Write("nul.txt", std::string("\tA\r\nx\t1\r\ny\t2\0\r\nz\t3\r\n", 20));
  Write("nul.csv", std::string(",A\nx,1\n\0y,2\n", 12));
  std::string shortShow = Read("good.pvn").substr(0, 5950);
  Write("short.pvn", shortShow);
  const std::string good = Read("good.pvn");
  specialfiles::WatchedFifo fifo(File("pipe.pvn"));
  struct Case {
    std::vector<std::string> args;
    std::string named; // the file the error line must name
  } cases[] = {
      {{"info", File("missing.pvn")}, "missing.pvn"},
      {{"info", File("text.pvn")}, "text.pvn"},
      {{"info", File("short.pvn")}, "short.pvn: a damaged or incomplete Plotvane show"},
      {{"info", dir.string()}, dir.filename().string()},
      {{"eval", File("text.pvn"), "--frame", "1"}, "text.pvn: not a Plotvane show"},
      {{"import", File("good.pvn"), File("missing.txt")}, "missing.txt"},
      {{"import", File("good.pvn"), File("oneline.txt")}, "oneline.txt"},
      {{"import", File("good.pvn"), dir.string()}, "cannot read: Is a directory"},
      {{"import", File("missing.pvn"), File("d.txt"), "-o", File("new.pvn")}, "missing.pvn"},
      {{"import", File("good.pvn"), File("d.txt"), "-o", File("no/such/dir/x.pvn")}, "x.pvn"},
      {{"new", File("no/such/dir/x.pvn")}, "x.pvn"},
      {{"info", fifo.Path()}, "pipe.pvn: cannot read: not a regular file"},
      {{"eval", "/dev/zero", "--frame", "1"}, "/dev/zero: cannot read: not a regular file"},
      {{"import", File("good.pvn"), fifo.Path()}, "pipe.pvn: cannot read: not a regular file"},
      {{"import", File("good.pvn"), "/dev/zero"}, "/dev/zero: cannot read: not a regular file"},
      {{"import", File("good.pvn"), std::string(PV_SOURCE_DIR) + "/tests/Common/CDib/fixtures/png-rgb.png"},
       "png-rgb.png: holds a NUL byte on line 3"},
      {{"import", File("good.pvn"), File("nul.txt"), "--replace"}, "nul.txt: holds a NUL byte on line 3"},
      {{"import", File("good.pvn"), File("nul.csv")}, "nul.csv: holds a NUL byte on line 3"},
      // A file name with a line break in it keeps the message on one line.
      {{"info", File("two\nlines.pvn")}, "two\\nlines.pvn: cannot read"},
  };
  for (const Case& c : cases) {
    const Result r = Run(c.args);
    EXPECT_EQ(r.status, 2) << c.args[0] << " " << c.named;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_NE(r.err.find(c.named), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
  EXPECT_EQ(Read("good.pvn"), good);
  EXPECT_FALSE(fs::exists(File("new.pvn")));
  EXPECT_FALSE(fifo.ReaderOpened());
}

TEST_F(Batch, AFileSizeLimitFailsTheSaveAndLeavesNoTemporary) {
  // ulimit -f counts 1024-byte blocks: a show of 5977 bytes does not fit in 4.
  const std::string tool = std::string(PV_BINARY_DIR) + "/Chart/Batch/plotvane-cli";
  const std::string command =
      "ulimit -f 4; '" + tool + "' new '" + File("limited.pvn") + "' 2> '" + File("err.txt") + "'";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status)) << "the signal of the limit killed the tool";
  EXPECT_EQ(WEXITSTATUS(status), 2);
  const std::string err = Read("err.txt");
  EXPECT_NE(err.find("limited.pvn: cannot write: File too large"), std::string::npos) << err;
  for (const auto& entry : fs::directory_iterator(dir))
    EXPECT_TRUE(entry.path().filename() == "config" || entry.path().filename() == "err.txt") << entry.path();
}

TEST_F(Batch, SampleShowReadsBack) {
  const std::string sample = std::string(PV_SOURCE_DIR) + "/examples/sample.pvn";
  const Result r = Run({"info", sample});
  ASSERT_EQ(r.status, 0) << r.err;
  const json j = json::parse(r.out);
  EXPECT_EQ(j["setNames"][0], "North");
  EXPECT_EQ(j["labels"][0], "Jan");
  EXPECT_EQ(j["values"][0][0], 101.5);
}
