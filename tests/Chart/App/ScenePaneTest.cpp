#include "ScenePaneFixture.h"

#include "Chart/Time/TimelineGeometry.h"

#include <cstring>

TEST_F(PanesTest, SpinDragTurnsAndTiltsWithinTheLimits) {
  ClickMode(kModeSpin);
  ASSERT_EQ(scene->Mode(), kModeSpin);
  Drag(scene, 100, 100, 400, 60); // 300 pixels right, 40 up
  EXPECT_EQ(gShow->currentState.spin, 90);
  EXPECT_EQ(gShow->currentState.tilt, 0) << "a bar chart is never seen from below";
  // After the release the pointer no longer drags.
  Post(scene, WM_MOUSEMOVE, 10, 10);
  Pump();
  EXPECT_EQ(gShow->currentState.spin, 90);

  gShow->settings.style = kStylePie;
  Drag(scene, 100, 100, 100, 40);
  EXPECT_EQ(gShow->currentState.spin, 90) << "the drag starts from the present angle";
  EXPECT_EQ(gShow->currentState.tilt, -30);
}

TEST_F(PanesTest, MoveDragAcrossHalfThePaneMovesHalfTheView) {
  ClickMode(kModeMove);
  ASSERT_EQ(scene->Mode(), kModeMove);
  Rect client;
  scene->GetClientRect(client);
  Drag(scene, 10, 50, 10 + client.Width() / 2, 50);
  EXPECT_NEAR(gShow->currentState.x, 0.5, 0.5 / client.Width() + 1e-6);
  EXPECT_EQ(gShow->currentState.y, 0);
  // Enter stores the dragged placement as a keyframe.
  PostEvent(host->Handle(), WM_KEYDOWN, VK_RETURN, 0);
  Pump();
  EXPECT_NEAR(gShow->keyFrames[0].x, 0.5, 0.01);
}

TEST_F(PanesTest, DataEditorShowsTheShowAndStoresWhatWasTyped) {
  ClickMode(kModeEditData);
  ASSERT_EQ(scene->Mode(), kModeEditData);
  CDataGrid& grid = scene->grid;
  EXPECT_STREQ(grid.Cell(1, 0), "Set 1");
  EXPECT_STREQ(grid.Cell(4, 0), "Set 4");
  EXPECT_STREQ(grid.Cell(0, 1), "Label 1");
  EXPECT_STREQ(grid.Cell(0, 4), "Label 4");
  const char* expected[] = {"100.5", "102.5", "103.5", "102"};
  for (int row = 1; row <= 4; ++row)
    EXPECT_STREQ(grid.Cell(1, row), expected[row - 1]);
  EXPECT_STREQ(grid.Cell(3, 1), "") << "a value of 0 shows as an empty cell";

  Rect client;
  scene->GetClientRect(client);
  const int c = CDataGrid::ColumnWidth(client.Width());
  // Click on set A's second value: the field opens over it with its text.
  Click(scene, c + 10, grid.RowTop(2) + 5);
  ASSERT_TRUE(scene->editField.Exists());
  char text[64];
  scene->editField.GetText(text, 63);
  EXPECT_STREQ(text, "102.5");
  scene->editField.SetText("12.75", true);
  // Clicking the next cell stores the first one; clear the second.
  Click(scene, c + 10, grid.RowTop(3) + 5);
  EXPECT_STREQ(grid.Cell(1, 2), "12.75");
  scene->editField.SetText("", true);
  gShow->modified = false;
  ClickMode(kModeMove);
  EXPECT_FALSE(scene->editField.Exists());
  EXPECT_FLOAT_EQ(gShow->values[0][1], 12.75f);
  EXPECT_FLOAT_EQ(gShow->values[0][2], 0.0f) << "an empty cell becomes 0";
  EXPECT_FLOAT_EQ(gShow->values[0][0], 100.5f);
  EXPECT_TRUE(gShow->modified);
}

TEST_F(PanesTest, DataEditorLeavesUntouchedValuesExact) {
  gShow->values[1][5] = 1.23456f;
  gShow->values[2][0] = -1.25f;
  scene->SetMode(kModeEditData);
  EXPECT_STREQ(scene->grid.Cell(3, 1), "-1.25");
  EXPECT_STREQ(scene->grid.Cell(2, 6), "1.235");
  gShow->modified = false;
  scene->SetMode(kModeSpin);
  EXPECT_EQ(gShow->values[1][5], 1.23456f) << "opening and closing the editor rounds nothing";
  EXPECT_EQ(gShow->values[2][0], -1.25f);
  EXPECT_FALSE(gShow->modified);
}

TEST_F(PanesTest, AShortGridScrollsByOneRowAndEditsTheRowShown) {
  scene->SetMode(kModeEditData);
  scene->Draw();
  CDataGrid& grid = scene->grid;
  Rect client;
  scene->GetClientRect(client);
  ASSERT_LT(grid.firstRowNotShown, kGridRows) << "the pane should be too short for 33 rows";
  // The down mark is drawn where the first hidden row would be.
  PackedColour mark = 0;
  ASSERT_TRUE(scene->ReadPixel(client.right - 12, grid.RowTop(grid.firstRowNotShown) + 7, mark));
  EXPECT_EQ(mark, 0xe0e0e0u);
  Click(scene, client.right - 10, client.bottom - 3);
  EXPECT_EQ(grid.firstVisibleRow, 1);
  Click(scene, client.right - 10, 5);
  EXPECT_EQ(grid.firstVisibleRow, 0);
  Click(scene, client.right - 10, client.bottom - 3);
  Click(scene, 10, grid.RowTop(4) + 2);
  EXPECT_EQ(grid.selectedRow, 4);
  EXPECT_STREQ(grid.Cell(0, 4), "Label 4");
}

TEST_F(PanesTest, TVSafeOverlayFramesThePicture) {
  Rect client;
  scene->GetClientRect(client);
  const int a = client.Width(), b = client.Height();
  scene->showTVSafe = true;
  scene->Draw();
  // The outer frame is inset by 4.8 % of each side, the rounded inner one by 9.6 %.
  struct Probe {
    int x, y;
  } probes[] = {{int(0.048 * a), b / 2}, {a / 2, int(0.048 * b)}, {int(0.096 * a), b / 2}, {a / 2, int(0.096 * b)}};
  for (const Probe& p : probes) {
    PackedColour colour = 0;
    ASSERT_TRUE(scene->ReadPixel(p.x, p.y, colour));
    EXPECT_EQ(colour, 0xffffffu) << p.x << "," << p.y;
  }
  scene->showTVSafe = false;
  scene->Draw();
  PackedColour plain = 0;
  ASSERT_TRUE(scene->ReadPixel(int(0.048 * a), b / 2, plain));
  EXPECT_NE(plain, 0xffffffu) << "no overlay when switched off";
}

TEST_F(PanesTest, TheDataGridMovesAsASpreadsheetDoesWithTabAndEnter) {
  ClickMode(kModeEditData);
  CDataGrid& grid = scene->grid;
  Rect client;
  scene->GetClientRect(client);
  const int c = CDataGrid::ColumnWidth(client.Width());
  Click(scene, c + 10, grid.RowTop(1) + 5); // set A, label 1
  // As one run of typing: the keys after Tab and Enter land in the cell they move to.
  PostTyping(scene->Handle(), "110\t111\r112");
  Pump();
  EXPECT_STREQ(grid.Cell(1, 1), "110");
  EXPECT_STREQ(grid.Cell(2, 1), "111");
  EXPECT_EQ(grid.selectedColumn, 2);
  EXPECT_EQ(grid.selectedRow, 2);
  // Shift goes back; Esc leaves the cell as it was.
  const struct {
    std::string keys;
    int column, row;
  } moves[] = {
      {std::string(1, kTypedShiftTab), 1, 2},
      {"\t\t\t\t", 0, 3},                  // past the last set: the next row's label
      {std::string(1, kTypedShiftTab), 4, 2}, // and back round
  };
  for (const auto& m : moves) {
    PostTyping(scene->Handle(), m.keys.c_str());
    Pump();
    EXPECT_EQ(grid.selectedColumn, m.column) << m.keys.size();
    EXPECT_EQ(grid.selectedRow, m.row) << m.keys.size();
  }
  EXPECT_STREQ(grid.Cell(2, 2), "112") << "Enter stored the cell it left";
  PostTyping(scene->Handle(), "999\x1b");
  Pump();
  EXPECT_FALSE(scene->editField.Exists());
  EXPECT_STREQ(grid.Cell(4, 2), "") << "Esc keeps the cell unchanged";
  EXPECT_EQ(gCurrentFrame, 0) << "no key reached the main window's map (Tab goes to the next keyframe)";
  ClickMode(kModeSpin);
  EXPECT_FLOAT_EQ(gShow->values[0][0], 110.0f);
  EXPECT_FLOAT_EQ(gShow->values[1][0], 111.0f);
  EXPECT_FLOAT_EQ(gShow->values[1][1], 112.0f);
  EXPECT_FLOAT_EQ(gShow->values[3][1], 0.0f);

  // Enter on the last row stays there; a short pane scrolls to the cell Enter reaches.
  ClickMode(kModeEditData);
  Click(scene, 10, grid.RowTop(1) + 5);
  for (int i = 0; i < 40; ++i)
    PostTyping(scene->Handle(), "\r");
  Pump();
  EXPECT_EQ(grid.selectedRow, kGridRows - 1);
  EXPECT_GT(grid.firstVisibleRow, 0) << "scrolled to show it";
  EXPECT_LT(grid.selectedRow, grid.firstRowNotShown);
}
