#include "Chart/Doc/ImportCsv.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

DataCells Parse(const std::string& text, char separator = ',') {
  DataCells rows;
  CsvFault fault;
  EXPECT_TRUE(ParseCsv(text.data(), text.size(), separator, rows, fault)) << text << ": line " << fault.line;
  return rows;
}

} // namespace

TEST(ParseCsv, SplitsRowsAndCells) {
  struct Case {
    const char* why;
    std::string text;
    char separator;
    DataCells rows;
  } cases[] = {
      {"LF", "a,b\n1,2\n", ',', {{"a", "b"}, {"1", "2"}}},
      {"CR LF, last line without an end", "a,b\r\n1,2", ',', {{"a", "b"}, {"1", "2"}}},
      {"CR", "a\rb\r", ',', {{"a"}, {"b"}}},
      {"semicolons; commas are text", "x;1,5\n", ';', {{"x", "1,5"}}},
      {"tabs", "x\t1\n", '\t', {{"x", "1"}}},
      {"empty cells, also the last", ",a,,\n", ',', {{"", "a", "", ""}}},
      {"an empty line is a row without cells", "a\n\nb\n", ',', {{"a"}, {}, {"b"}}},
      {"quoted separator and doubled quote", "\"a,b\",\"say \"\"hi\"\"\"\n", ',', {{"a,b", "say \"hi\""}}},
      {"line ends inside quotes stay in the cell",
       "\"one\r\ntwo\",\"x\ny\"\r\nz\r\n",
       ',',
       {{"one\r\ntwo", "x\ny"}, {"z"}}},
      {"an empty quoted cell", "\"\",a\n", ',', {{"", "a"}}},
      {"a quote inside an unquoted cell is a character", "5\" disc,a\"b\n", ',', {{"5\" disc", "a\"b"}}},
      {"blanks are kept", " a , \"b\"\n", ',', {{" a ", " \"b\""}}},
      {"text ends at NUL", std::string("a,b\n\0c,d\n", 9), ',', {{"a", "b"}}},
      {"nothing", "", ',', {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Parse(c.text, c.separator), c.rows) << c.why;
}

TEST(ParseCsv, RefusesMalformedTextWithItsLine) {
  struct Case {
    std::string text;
    int line;
  } cases[] = {
      {"a,b\r\n1,\"2\r\n3,4\r\n", 2}, // never closed: the line where it opened
      {"\"", 1},
      {"a\n\"x\"\"\n", 2},         // the doubled quote is a quote, not the end
      {"a\n\"one\ntwo\"x,b\n", 3}, // text after the closing quote, on the line it closes
      {"\"a\" ,b\n", 1},
  };
  for (const Case& c : cases) {
    DataCells rows = {{"old"}};
    CsvFault fault;
    EXPECT_FALSE(ParseCsv(c.text.data(), c.text.size(), ',', rows, fault)) << c.text;
    EXPECT_EQ(fault.line, c.line) << c.text;
    EXPECT_STRNE(fault.reason, "") << c.text;
    EXPECT_TRUE(rows.empty()) << c.text;
  }
  DataCells rows;
  CsvFault fault;
  for (char separator : {'"', '\n', '\r', '\0'})
    EXPECT_FALSE(ParseCsv("a,b\n", 4, separator, rows, fault)) << int(separator);
}

TEST(ImportCells, LayCellsAsTheTabImportLaysFields) {
  // The same table as tab text and as cells, at the origin and at a start cell near the edge,
  // each held against the fields written by hand: row 0 names the sets, column 0 the labels.
  const std::string tabs = "\tNorth\tSouth\r\nJan\t101.5\t1,5\r\nFeb\t 3e2\tx\r\n";
  const DataCells cells = {{"", "North", "South"}, {"Jan", "101.5", "1,5"}, {"Feb", " 3e2", "x"}};
  const auto atOrigin = [](CShow& s) {
    // Texts as the import stores them, the rest of the field cleared.
    std::strncpy(s.settings.setNames[0], "North", kTextSize);
    std::strncpy(s.settings.setNames[1], "South", kTextSize);
    std::strncpy(s.settings.labels[0], "Jan", kTextSize);
    std::strncpy(s.settings.labels[1], "Feb", kTextSize);
    s.values[0][0] = 101.5f;
    s.values[1][0] = 1.0f; // a comma ends the number
    s.values[0][1] = 300.0f;
    s.values[1][1] = 0.0f;
  };
  const auto nearTheEdge = [](CShow& s) {
    // From set 3, label 31: only two columns and two rows fit, and every cell is a value.
    s.values[2][30] = 0.0f;
    s.values[3][30] = 0.0f; // "North"
    s.values[2][31] = 0.0f; // "Jan"
    s.values[3][31] = 101.5f;
  };
  const struct {
    int col, row;
    void (*lay)(CShow&);
  } cases[] = {{0, 0, atOrigin}, {3, 31, nearTheEdge}, {-1, -2, atOrigin}};
  for (const auto& c : cases) {
    CShow expected;
    c.lay(expected);
    CShow byText;
    CShow byCells;
    byText.ImportText(tabs.c_str(), static_cast<long>(tabs.size()), c.col, c.row);
    byCells.ImportCells(cells, c.col, c.row);
    for (const CShow* got : {&byText, &byCells}) {
      const char* how = got == &byText ? "text " : "cells ";
      EXPECT_EQ(std::memcmp(&got->settings, &expected.settings, sizeof(ChartSettings)), 0) << how << c.col << "," << c.row;
      EXPECT_EQ(std::memcmp(got->values, expected.values, sizeof(expected.values)), 0) << how << c.col << "," << c.row;
    }
  }
  // Cells longer than a field keep 63 characters; a cell with a line end in it stays one label.
  CShow show;
  show.ImportCells({{"", std::string(70, 'N')}, {"two\nlines", "4"}}, 0, 0);
  EXPECT_EQ(std::string(show.settings.setNames[0]), std::string(63, 'N'));
  EXPECT_STREQ(show.settings.labels[0], "two\nlines");
  EXPECT_EQ(show.values[0][0], 4.0f);
}
