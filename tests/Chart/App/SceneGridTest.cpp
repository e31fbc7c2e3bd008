#include "Chart/Scene/DataGrid.h"
#include "Common/Utilities/TextUtils.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>

TEST(SceneGrid, ValuesAreWrittenWithAtMostThreeDecimals) {
  struct Case {
    float value;
    const char* text;
  } cases[] = {
      {0.0f, ""},        {102.5f, "102.5"},  {100.05f, "100.05"}, {104.0f, "104"},     {-1.25f, "-1.25"},
      {-0.5f, "-0.5"},   {0.001f, "0.001"},  {12.75f, "12.75"},   {0.9996f, "1"},      {-99.9999f, "-100"},
      {1.0006f, "1.001"}, {123456.0f, "123456"}, {0.0004f, ""},
  };
  for (const Case& c : cases) {
    char text[kTextSize];
    FormatGridValue(text, c.value);
    EXPECT_STREQ(text, c.text) << c.value;
  }
}

TEST(SceneGrid, WrittenValuesReadBackAsTheSameNumber) {
  const float values[] = {-1.25f, -0.001f, -1234.567f, 3.14159f, 7.0f, -7.0f, 0.5f, 99999.999f, 1e20f, -3e30f};
  for (float v : values) {
    char text[kTextSize];
    FormatGridValue(text, v);
    double expected = std::fabs(v) < 1e15 ? std::round(double{v} * 1000) / 1000 : double{v};
    EXPECT_NEAR(ParseLeadingNumber(text), expected, std::fabs(expected) * 1e-7 + 1e-9) << text;
  }
}

TEST(SceneGrid, ValuesBeyondAFloatAreTheLargestOfTheirSign) {
  CShow show;
  CDataGrid grid;
  grid.FillFrom(show);
  const struct {
    const char* text;
    float value;
  } cases[] = {{"1e308", FLT_MAX}, {"-1e39", -FLT_MAX}, {"99e999", FLT_MAX}, {"3.4028234e38", 3.4028234e38f}};
  for (int k = 0; k < 4; ++k)
    grid.SetCell(1, k + 1, cases[k].text);
  ASSERT_TRUE(grid.StoreInto(show));
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(show.values[0][k], cases[k].value) << cases[k].text;
    // Written back into the grid, the largest float reads as itself again.
    char text[kTextSize];
    FormatGridValue(text, show.values[0][k]);
    EXPECT_EQ(ParseShowFloat(text), cases[k].value) << text;
  }
}

TEST(SceneGrid, LayoutOfCellsAndRows) {
  CDataGrid grid;
  EXPECT_EQ(CDataGrid::ColumnWidth(524), 100);
  int column = -1, row = -1;
  // The first data row lies just under the 19-pixel header.
  ASSERT_TRUE(grid.CellAt(150, 19, 524, column, row));
  EXPECT_EQ(column, 1);
  EXPECT_EQ(row, 0);
  ASSERT_TRUE(grid.CellAt(499, 19 + 14 * 5 + 3, 524, column, row));
  EXPECT_EQ(column, 4);
  EXPECT_EQ(row, 5);
  EXPECT_FALSE(grid.CellAt(505, 40, 524, column, row)) << "the scroll column is not a cell";
  EXPECT_FALSE(grid.CellAt(10, 19 + 14 * 33, 524, column, row)) << "below row 32";
  grid.firstVisibleRow = 10;
  ASSERT_TRUE(grid.CellAt(10, 19 + 14 * 2, 524, column, row));
  EXPECT_EQ(row, 12) << "a scrolled grid edits the row shown there";
}

TEST(SceneGrid, AShortPaneScrollsOneRowAtATime) {
  CDataGrid grid;
  EXPECT_EQ(grid.FirstRowNotShown(19 + 33 * 14 + 28), kGridRows) << "tall enough for every row";
  const int height = 200;
  grid.firstRowNotShown = grid.FirstRowNotShown(height);
  // Rows are drawn while their top is not below height - 28.
  EXPECT_EQ(grid.firstRowNotShown, (height - 28 - 19) / 14 + 1);
  EXPECT_EQ(grid.ScrollClick(height - 5, height), 1) << "below the last drawn row";
  EXPECT_EQ(grid.ScrollClick(5, height), 0) << "not scrolled yet: nothing above";
  grid.firstVisibleRow = 3;
  EXPECT_EQ(grid.ScrollClick(5, height), -1);
  EXPECT_EQ(grid.ScrollClick(100, height), 0) << "between the marks";
  EXPECT_EQ(grid.ScrollClick(height, height), 0) << "outside the client area";
}
