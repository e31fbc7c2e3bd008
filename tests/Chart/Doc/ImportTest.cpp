#include "Chart/Doc/Show.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace {

void Import(CShow& show, const std::string& text, int col = 0, int row = 0) {
  show.ImportText(text.c_str(), static_cast<long>(text.size()), col, row);
}

const std::string kSample = "\tSales\tCosts\r\nJan\t10\t7\r\nFeb\t12.5\t8\r\n";

} // namespace

TEST(ImportText, LaysTheTableOverTheGrid) {
  CShow show;
  show.modified = false;
  Import(show, kSample);
  EXPECT_STREQ(show.settings.setNames[0], "Sales");
  EXPECT_STREQ(show.settings.setNames[1], "Costs");
  EXPECT_STREQ(show.settings.labels[0], "Jan");
  EXPECT_STREQ(show.settings.labels[1], "Feb");
  EXPECT_STREQ(show.settings.labels[2], "Label 3") << "the final line end adds no row";
  EXPECT_EQ(show.values[0][0], 10.0f);
  EXPECT_EQ(show.values[0][1], 12.5f);
  EXPECT_EQ(show.values[1][0], 7.0f);
  EXPECT_EQ(show.values[1][1], 8.0f);
  EXPECT_FLOAT_EQ(show.values[0][2], 103.5f) << "cells outside the text keep their contents";
  EXPECT_FALSE(show.modified);
}

TEST(ImportText, AtAStartCellWritesValueCellsOnly) {
  CShow show;
  Import(show, kSample, 2, 3);
  EXPECT_EQ(show.values[2][3], 10.0f);
  EXPECT_EQ(show.values[3][3], 7.0f);
  EXPECT_EQ(show.values[2][4], 12.5f);
  EXPECT_EQ(show.values[3][4], 8.0f);
  // Row 3 takes the empty first field, Sales and Costs; the label fields land in column 2.
  EXPECT_EQ(show.values[1][2], 0.0f);
  EXPECT_EQ(show.values[2][2], 0.0f);
  EXPECT_EQ(show.values[3][2], 0.0f);
  EXPECT_EQ(show.values[1][3], 0.0f);
  EXPECT_EQ(show.values[1][4], 0.0f);
  EXPECT_STREQ(show.settings.setNames[0], "Set 1");
  EXPECT_STREQ(show.settings.labels[0], "Label 1");
  // A negative start counts as 0.
  CShow other;
  Import(other, kSample, -3, -1);
  EXPECT_STREQ(other.settings.setNames[0], "Sales");
}

TEST(ImportText, DropsWhatLiesBeyondTheGrid) {
  CShow show;
  std::string text;
  for (int i = 0; i < 40; ++i)
    text += "L" + std::to_string(i) + "\t" + std::to_string(i) + "\t1\t2\t3\t4\t5\n";
  Import(show, text);
  EXPECT_STREQ(show.settings.setNames[0], "0") << "line 0 names the sets";
  EXPECT_STREQ(show.settings.setNames[3], "3");
  EXPECT_STREQ(show.settings.setNames[4], "Set 5") << "a line of 7 fields fills columns 0 to 4";
  EXPECT_STREQ(show.settings.labels[31], "L32");
  EXPECT_STREQ(show.settings.labels[32], "") << "lines past row 32 are ignored";
  EXPECT_EQ(show.values[0][31], 32.0f);
  EXPECT_EQ(show.values[4][31], 0.0f);
}

TEST(ImportText, LineEnds) {
  struct Case {
    const char* why;
    std::string text;
  } cases[] = {
      {"LF", "\tA\nx\t1\ny\t2\n"},
      {"CR", "\tA\rx\t1\ry\t2\r"},
      {"CR LF", "\tA\r\nx\t1\r\ny\t2\r\n"},
      {"LF CR", "\tA\n\rx\t1\n\ry\t2\n\r"},
  };
  for (const Case& c : cases) {
    CShow show;
    Import(show, c.text);
    EXPECT_STREQ(show.settings.setNames[0], "A") << c.why;
    EXPECT_STREQ(show.settings.labels[1], "y") << c.why;
    EXPECT_EQ(show.values[0][1], 2.0f) << c.why;
  }
}

TEST(ImportText, CrLfTextWithABlankRowKeepsItsRows) {
  // A blank spreadsheet row makes "\n\r" appear inside CR LF text.
  CShow show;
  Import(show, "\tA\r\nx\t1\r\n\r\nz\t3\r\n");
  EXPECT_STREQ(show.settings.labels[0], "x");
  EXPECT_STREQ(show.settings.labels[1], "Label 2") << "a blank row has no fields and writes nothing";
  EXPECT_STREQ(show.settings.labels[2], "z");
  EXPECT_EQ(show.values[0][2], 3.0f);
}

TEST(ImportText, TextWithoutALineEndImportsNothing) {
  CShow show;
  Import(show, "\tSales\tCosts");
  EXPECT_STREQ(show.settings.setNames[0], "Set 1");
}

TEST(ImportText, ValueFieldsConvertLikeAtof) {
  struct Case {
    const char* field;
    float value;
  } cases[] = {{"1,5", 1.0f}, {" 3e2", 300.0f}, {"", 0.0f},     {"abc", 0.0f}, {"-2.5kg", -2.5f},
               {"+.5", 0.5f}, {"7e", 7.0f},     {"0x10", 0.0f}, {"1e-2", 0.01f},
               // Beyond a float: the largest of its sign, never infinity.
               {"1e308", FLT_MAX}, {"-1e39", -FLT_MAX}, {"1e999", FLT_MAX}, {"-1e999", -FLT_MAX}};
  for (const Case& c : cases) {
    CShow show;
    ASSERT_TRUE(std::isfinite(c.value));
    // A field at the end of a line that is empty would be no field at all, so one follows.
    Import(show, std::string("\tA\tB\nx\t") + c.field + "\t9\n");
    EXPECT_EQ(show.values[0][0], c.value) << "'" << c.field << "'";
  }
}

TEST(ImportText, LongTextsKeep63Characters) {
  CShow show;
  Import(show, std::string("\t") + std::string(100, 'N') + "\n" + std::string(80, 'L') + "\t1\n");
  EXPECT_EQ(std::strlen(show.settings.setNames[0]), 63u);
  EXPECT_EQ(std::strlen(show.settings.labels[0]), 63u);
}

TEST(ReadDataFile, ConvertsUtf8AndLeavesOtherTextAlone) {
  TempDir dir;
  struct Case {
    const char* why;
    std::string bytes;
    std::string expected;
  } cases[] = {
      {"ASCII", "\tSales\nJan\t1\n", "\tSales\nJan\t1\n"},
      {"UTF-8", "\tCaf\xc3\xa9 \xe2\x82\xac\nM\xc3\xa4rz\t1\n", "\tCaf\xe9 \x80\nM\xe4rz\t1\n"},
      {"UTF-8 beyond the code page", "\t\xe6\x97\xa5\n", "\t?\n"},
      {"byte-order mark", "\xef\xbb\xbf\tS\xc3\xa9t\n", "\tS\xe9t\n"},
      {"already Windows-1252", "\tCaf\xe9\n", "\tCaf\xe9\n"},
      // A spreadsheet's "Unicode text": UTF-16 with its mark, either byte order; a character
      // beyond the code page (here a pair of surrogates) is one "?".
      {"UTF-16 little-endian", std::string("\xff\xfe\t\0S\0\xe9\0\xac\x20\r\0\n\0" "1\0\t\0\x3d\xd8\x00\xde", 22),
       "\tS\xe9\x80\r\n1\t?"},
      {"UTF-16 big-endian, cut after half a character", std::string("\xfe\xff\0\t\0x\0\n\0", 9), "\tx\n"},
  };
  for (const Case& c : cases) {
    FileSpec spec;
    spec.SetPath(dir.File("data.txt").c_str());
    std::ofstream(spec.name, std::ios::binary) << c.bytes;
    std::string text;
    ASSERT_EQ(CShow::ReadDataFile(spec, text), CShow::DataFileRead::kRead) << c.why;
    EXPECT_EQ(text, c.expected) << c.why;
  }
  FileSpec missing;
  missing.SetPath(dir.File("missing.txt").c_str());
  std::string text = "kept";
  EXPECT_EQ(CShow::ReadDataFile(missing, text), CShow::DataFileRead::kCannotRead);
  EXPECT_EQ(text, "kept");
}

TEST(ReadDataFile, APictureOrOtherBinaryFileIsNotText) {
  TempDir dir;
  const std::string fixtures = std::string(PV_SOURCE_DIR) + "/tests/Common/CDib/fixtures/";
  const auto Bytes = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const struct {
    const char* why;
    std::string bytes;
  } cases[] = {
      {"a PNG picture", Bytes(fixtures + "png-rgb.png")},
      {"a JPEG picture", Bytes(fixtures + "jpeg-colour.jpg")},
      {"a NUL after text", std::string("\tSales\nJan\t1\n\0\0", 15)},
      {"a control character in a label", "\tSales\nJ\x1b[1man\t1\n"},
      {"a control character on line 3", "\tSales\nJan\t1\nFeb\x02\t2\n"},
      {"a byte Windows-1252 does not define", "\tSales\nJan\x81\t1\n"},
      {"UTF-16 with a control character", std::string("\xff\xfe\t\0\x07\0\n\0", 8)},
  };
  for (const auto& c : cases) {
    ASSERT_FALSE(c.bytes.empty()) << c.why;
    FileSpec spec;
    spec.SetPath(dir.File("data.txt").c_str());
    std::ofstream(spec.name, std::ios::binary | std::ios::trunc) << c.bytes;
    std::string text = "kept";
    std::string problem;
    EXPECT_EQ(CShow::ReadDataFile(spec, text, &problem), CShow::DataFileRead::kNotText) << c.why;
    EXPECT_EQ(text, "kept") << c.why;
    EXPECT_NE(problem.find(", so it is no text; nothing imported"), std::string::npos) << problem;
  }
}

TEST(ReadDataFile, TakesAtMostTheImportLimit) {
  TempDir dir;
  FileSpec spec;
  spec.SetPath(dir.File("big.txt").c_str());
  // UTF-8 text whose last character straddles the limit still converts.
  std::string bytes = std::string(kMaxDataFileBytes - 1, 'a') + "\xc3\xa9" + "tail";
  std::ofstream(spec.name, std::ios::binary) << bytes;
  std::string text;
  ASSERT_EQ(CShow::ReadDataFile(spec, text), CShow::DataFileRead::kRead);
  EXPECT_EQ(text.size(), static_cast<size_t>(kMaxDataFileBytes - 1));
  std::ofstream(spec.name, std::ios::binary) << std::string(kMaxDataFileBytes - 2, 'a') + "\xc3\xa9\xc3\xa9";
  ASSERT_EQ(CShow::ReadDataFile(spec, text), CShow::DataFileRead::kRead);
  EXPECT_EQ(text, std::string(kMaxDataFileBytes - 2, 'a') + "\xe9");
}

TEST(ImportText, ClearingDataLeavesOnlyWhatTheNextImportHolds) {
  CShow show;
  Import(show, "\tSales\tCosts\tTax\r\nJan\t10\t7\t1\r\nFeb\t12\t8\t2\r\nMar\t14\t9\t3\r\n");
  std::snprintf(show.settings.title, sizeof show.settings.title, "Weekly");
  show.ClearData();
  Import(show, "\tSales\r\nJan\t20\r\n");
  EXPECT_STREQ(show.settings.setNames[0], "Sales");
  EXPECT_STREQ(show.settings.labels[0], "Jan");
  EXPECT_FLOAT_EQ(show.values[0][0], 20.0f);
  for (int set = 1; set < kMaxSets; ++set)
    EXPECT_STREQ(show.settings.setNames[set], "") << set;
  for (int label = 1; label < kMaxLabels; ++label) {
    EXPECT_STREQ(show.settings.labels[label], "") << label;
    for (int set = 0; set < kMaxSets; ++set)
      EXPECT_EQ(show.values[set][label], 0.0f) << set << "," << label;
  }
  EXPECT_STREQ(show.settings.title, "Weekly") << "the title is no cell of the data";
}
