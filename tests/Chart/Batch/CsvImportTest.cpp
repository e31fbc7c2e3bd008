#include "BatchFixture.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

class CsvImport : public BatchFolderTest {
protected:
  void Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(File(name), std::ios::binary) << bytes;
  }
};

using Table = std::vector<std::vector<std::string>>;

std::string AsTabs(const Table& table) {
  std::string text;
  for (const auto& row : table) {
    for (size_t i = 0; i < row.size(); ++i)
      text += (i ? "\t" : "") + row[i];
    text += "\r\n";
  }
  return text;
}

// Quotes every cell that needs it, and with everyQuoted every other cell too.
std::string AsCsv(const Table& table, char separator, const std::string& lineEnd, bool everyQuoted) {
  std::string text;
  for (const auto& row : table) {
    for (size_t i = 0; i < row.size(); ++i) {
      if (i)
        text += separator;
      const std::string& cell = row[i];
      if (everyQuoted || cell.find_first_of(std::string("\"\r\n") + separator) != std::string::npos) {
        text += '"';
        for (char c : cell)
          text += c == '"' ? std::string("\"\"") : std::string(1, c);
        text += '"';
      } else {
        text += cell;
      }
    }
    text += lineEnd;
  }
  return text;
}

} // namespace

TEST_F(CsvImport, LandsExactlyAsTheSameCellsInTabText) {
  // UTF-8 as spreadsheets save it, cells with commas, semicolons and quotes, numbers in the forms
  // the import reads (a decimal comma stops the number, as in tab text).
  const Table table = {
      {"", "North, East", "Caf\xc3\xa9", "12\" discs", "South;West"},
      {"Jan", "101.5", " 3e2", "1,5", "-2"},
      {"Feb", "102.8", "", "x", "7"},
      {"Mar \xe2\x82\xac", "103.2", "101.7", "0.25", "1e1"},
  };
  Write("table.txt", AsTabs(table));
  const std::string sample = std::string(PV_SOURCE_DIR) + "/examples/sample.pvn";
  struct Case {
    const char* why;
    std::string name;
    std::string bytes;
    std::vector<std::string> options;
  } cases[] = {
      {"comma, LF", "t.csv", AsCsv(table, ',', "\n", false), {}},
      {"every cell quoted, CR LF, byte-order mark, upper-case name",
       "T.CSV",
       "\xef\xbb\xbf" + AsCsv(table, ',', "\r\n", true),
       {}},
      {"semicolons", "t.csv", AsCsv(table, ';', "\r\n", false), {"--csv-separator", ";"}},
      {"--csv on another name", "t.dat", AsCsv(table, ',', "\r\n", false), {"--csv"}},
  };
  for (const auto& at : {std::vector<std::string>{}, {"--at", "2,3"}}) {
    std::vector<std::string> tabArgs = {"import", sample, File("table.txt"), "-o", File("tabs.pvn")};
    tabArgs.insert(tabArgs.end(), at.begin(), at.end());
    ASSERT_EQ(Run(tabArgs).status, 0);
    for (const Case& c : cases) {
      Write(c.name, c.bytes);
      std::vector<std::string> args = {"import", sample, File(c.name), "-o", File("csv.pvn")};
      args.insert(args.end(), c.options.begin(), c.options.end());
      args.insert(args.end(), at.begin(), at.end());
      const BatchResult r = Run(args);
      ASSERT_EQ(r.status, 0) << c.why << ": " << r.err;
      EXPECT_TRUE(SameShowButId(ReadBytes("csv.pvn"), ReadBytes("tabs.pvn"))) << c.why << (at.empty() ? "" : " at 2,3");
    }
  }
  const std::string before = ReadBytes(sample); // an absolute path reads as itself
  EXPECT_FALSE(SameShowButId(ReadBytes("csv.pvn"), before)) << "the import changed something";
}

TEST_F(CsvImport, MalformedCsvIsRefusedWithItsLine) {
  ASSERT_EQ(Run({"new", File("s.pvn")}).status, 0);
  const std::string before = ReadBytes("s.pvn");
  struct Case {
    std::string bytes;
    std::string said;
  } cases[] = {
      {",A,B\r\nJan,1,2\r\nFeb,\"3,4\r\nMar,5,6\r\n", "line 3: a quoted field is never closed"},
      {",A\n\"Jan\"uary,1\n", "line 2: text follows the closing quote"},
      // Closed, but only far past the bytes an import reads.
      {",A\nJan,\"" + std::string(5 << 20, 'x') + "\"\n", "line 2: a quoted field runs past the first 32767 bytes"},
      {"", "empty, so there are no rows to import"},
  };
  for (const Case& c : cases) {
    Write("bad.csv", c.bytes);
    for (const auto& out : {std::vector<std::string>{}, {"-o", File("out.pvn")}}) {
      std::vector<std::string> args = {"import", File("s.pvn"), File("bad.csv")};
      args.insert(args.end(), out.begin(), out.end());
      const BatchResult r = Run(args);
      EXPECT_EQ(r.status, 2) << c.said;
      EXPECT_NE(r.err.find("bad.csv: " + c.said), std::string::npos) << r.err;
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
  }
  EXPECT_EQ(ReadBytes("s.pvn"), before);
  EXPECT_FALSE(fs::exists(File("out.pvn")));

  // A CSV of one line without a line end is one row; the separator must be one plain character.
  Write("one.csv", ",Sales,Costs");
  ASSERT_EQ(Run({"import", File("s.pvn"), File("one.csv")}).status, 0);
  EXPECT_NE(Run({"info", File("s.pvn")}).out.find("\"Sales\""), std::string::npos);
  for (const char* separator : {"", ";;", "\"", "a", "7", "\n", "\xc3\xa9"}) {
    const BatchResult r = Run({"import", File("s.pvn"), File("one.csv"), "--csv-separator", separator});
    EXPECT_EQ(r.status, 1) << separator;
    EXPECT_NE(r.err.find("--csv-separator"), std::string::npos) << r.err;
  }
}

TEST_F(CsvImport, TheExampleCsvMakesTheSampleShow) {
  const std::string examples = std::string(PV_SOURCE_DIR) + "/examples/";
  ASSERT_EQ(Run({"new", File("s.pvn")}).status, 0);
  const BatchResult r = Run({"import", File("s.pvn"), examples + "sales.csv"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(SameShowButId(ReadBytes("s.pvn"), ReadBytes(examples + "sample.pvn")));
}
