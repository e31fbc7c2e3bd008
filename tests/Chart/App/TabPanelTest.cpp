// The property tab panel inside the real main window, driven through the layer's event queue:
// clicks and drags on its rows, the in-place edit field, the tabs, and what reaches the show.
#include "ScenePaneFixture.h"

#include "Chart/Tab/TabPages.h"
#include "Chart/Tab/TabPanel.h"
#include "Common/OpenGL/GLRenderer.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <vector>

using namespace tabs;

namespace {
constexpr PackedColour kGreyed = MakeColour(128, 128, 128);
constexpr PackedColour kMark = MakeColour(96, 96, 96);
// The settings block as bytes: what a row's action may change is compared against the rest.
bool SameSettings(const ChartSettings& a, const ChartSettings& b) { return std::memcmp(&a, &b, sizeof a) == 0; }
} // namespace

class TabPanelTest : public PanesTest {
protected:
  void SetUp() override {
    PanesTest::SetUp();
    // A main window as a maximised one on a 1920 by 1080 screen, so the rows have their room.
    host->MoveTo(0, 0, 1920, 1080, true);
    host->HandleEvent(WM_SIZE, 0, 0);
    Pump();
    panel = gTabPanel;
    ASSERT_NE(panel, nullptr);
    Rect client;
    panel->GetClientRect(client);
    m = client.Width() / 2;
  }
  static int RowY(int row) { return kFirstRowTop + kRowHeight * row + 9; }
  // The pointer x d pixels along a slider's travel (62 pixels cover 0 to 100).
  int SliderX(int d) const { return m + kSliderInset + d; }
  void ClickTab(int tab) { Click(panel, tab * panel->tabWidth + panel->tabWidth / 2, 8); }
  void ClickRow(int row) { Click(panel, m + 12, RowY(row)); }
  PackedColour PanelPixel(int x, int y) const {
    PackedColour c = 0xdeadbeef;
    panel->ReadPixel(x, y, c);
    return c;
  }
  // Whether the number beside a slider row reads text: the label's pixels against the same
  // text drawn on the page's grey.
  bool SliderShows(int row, const char* text) {
    const int top = kFirstRowTop + kRowHeight * row;
    const int labelX = m + 8 + 70 - 4 + 6;
    DrawSurface* reference = CreateImageSurface(40, 18);
    DrawSurface* previous = GetDrawSurface();
    SetDrawSurface(reference);
    FillRect(kLightGrey, Rect{0, 0, 40, 18});
    SelectFont(FontSans12, -1, 1);
    DrawText(kBlack, text, 0, 1, kTextLeft);
    SelectFont(nullptr);
    SetDrawSurface(previous);
    bool same = true;
    for (int y = 0; y < 16 && same; ++y)
      for (int x = 0; x < 30 && same; ++x) {
        PackedColour want = 0;
        ReadSurfacePixel(reference, x, y, want);
        same = PanelPixel(labelX + x, top + y) == want;
      }
    DeleteImageSurface(reference);
    return same;
  }

  CTabPanel* panel = nullptr;
  int m = 0;
};

TEST_F(TabPanelTest, SitsLeftOfTheSceneViewAtItsHeightAndEndsWithTheProgram) {
  Rect main, sceneRect, own;
  ASSERT_TRUE(host->GetWindowRect(main));
  ASSERT_TRUE(scene->GetWindowRect(sceneRect));
  ASSERT_TRUE(panel->GetWindowRect(own));
  EXPECT_EQ(own.left, main.left + main.Width() / 30);
  EXPECT_EQ(own.right, sceneRect.left - 8);
  EXPECT_EQ(own.top, sceneRect.top);
  EXPECT_EQ(own.bottom, sceneRect.bottom);
  EXPECT_EQ(panel->tabWidth, (own.Width() - 4) / 4);
  EXPECT_EQ(gPanes->Window(PaneId::TabPanel), panel);

  // It follows the scene view when the picture's shape changes.
  host->Command(kCmdAspect169);
  Pump();
  ASSERT_TRUE(scene->GetWindowRect(sceneRect));
  ASSERT_TRUE(panel->GetWindowRect(own));
  EXPECT_EQ(own.bottom, sceneRect.bottom);
  EXPECT_EQ(own.right, sceneRect.left - 8);

  EndProgram();
  EXPECT_EQ(gTabPanel, nullptr);
}

TEST_F(TabPanelTest, TabsSwitchOnReleaseInTheStripAndTheCurrentOneIsFilledLight) {
  Rect client;
  panel->GetClientRect(client);
  struct Case {
    int x;
    int tab;
  };
  const int w = panel->tabWidth;
  const Case cases[] = {{2, 0}, {w + w / 2, 1}, {2 * w + 3, 2}, {3 * w + 5, 3}, {client.right - 1, 3}, {w / 2, 0}};
  for (const Case& c : cases) {
    Click(panel, c.x, 10);
    EXPECT_EQ(panel->currentTab, c.tab) << "x " << c.x;
    // The current tab light grey, the others mid grey, whatever was current before.
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(PanelPixel(i * (w + 2) + 2, 12), i == c.tab ? kLightGrey : MakeColour(160, 160, 160))
          << "tab " << i << " after x " << c.x;
  }
  // A release that ends a drag outside the panel switches nothing.
  Post(panel, WM_LBUTTONDOWN, 3 * w + 5, 10, MK_LBUTTON);
  Post(panel, WM_LBUTTONUP, -40, -5);
  Pump();
  EXPECT_EQ(panel->currentTab, 0);
  EXPECT_FALSE(gShow->modified) << "the tabs change no setting";
}

TEST_F(TabPanelTest, ARowReleaseCarriesOutItsActionAndMarksAChangedShow) {
  struct Case {
    int tab;
    int row;
    void (*expect)(ChartSettings&); // the change the release makes, applied to a copy
    bool modifies;
  };
  const Case cases[] = {
      {kTabStyle, 4, [](ChartSettings& s) { s.style = kStylePie; }, true},
      {kTabStyle, 2, [](ChartSettings& s) { s.style = kStyleLine; }, true},
      {kTabStyle, 7, [](ChartSettings& s) { s.seeVideo = !s.seeVideo; }, true},
      {kTabStyle, 5, [](ChartSettings&) {}, false}, // a click on a slider without a move changes nothing
      {kTabGrids, 6, [](ChartSettings& s) { s.seeBack = !s.seeBack; }, true},
      {kTabGrids, 7, [](ChartSettings& s) { s.seeLeft = !s.seeLeft; }, true},
      {kTabGrids, 8, [](ChartSettings& s) { s.seeBottom = !s.seeBottom; }, true},
      {kTabGrids, 9, [](ChartSettings&) {}, false}, // past the last row, inside the page's range
      {kTabGrids, 10, [](ChartSettings&) {}, false},
      {kTabSets, 1, [](ChartSettings& s) { s.placement = kPlaceStacked; }, true},
      {kTabSets, 0, [](ChartSettings& s) { s.placement = kPlaceAside; }, true},
      {kTabSets, 8, [](ChartSettings& s) { s.showSet = 3; }, true},
      {kTabSets, 5, [](ChartSettings& s) { s.showSet = 0; }, true},
      {kTabText, 7, [](ChartSettings&) {}, false}, // the Spacing slider's row, not dragged
      {kTabText, 8, [](ChartSettings&) {}, false},
      {kTabStyle, 11, [](ChartSettings&) {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("tab " + std::to_string(c.tab) + " row " + std::to_string(c.row));
    ClickTab(c.tab);
    ASSERT_EQ(panel->currentTab, c.tab);
    gShow->modified = false;
    ChartSettings expected = gShow->settings;
    c.expect(expected);
    ClickRow(c.row);
    EXPECT_TRUE(SameSettings(gShow->settings, expected));
    EXPECT_EQ(gShow->modified, c.modifies);
  }
  // A set button also sets the data set of the chart state a keyframe would take.
  ClickTab(kTabSets);
  ClickRow(7);
  EXPECT_EQ(gShow->currentState.dataSet, 2.0f);
  EXPECT_EQ(gShow->settings.showSet, 2);
}

TEST_F(TabPanelTest, SlidersFollowThePointerFromTheFirstMoveAndShowTheirScale) {
  struct Case {
    int tab;
    int row;
    int along; // pixels along the travel
    int value; // stored
    const char* shown;
  };
  const Case cases[] = {
      {kTabStyle, 6, 2000, 100, "2"}, // Lighting
      {kTabStyle, 6, -300, 0, "0"},
      {kTabStyle, 10, 62, 100, "3"}, // Anti-Aliasing
      {kTabStyle, 10, 35, 56, "2"},
      {kTabStyle, 5, 35, 56, "56"}, // Visibility
      {kTabStyle, 5, 61, 98, "98"},
      {kTabGrids, 1, 900, 100, "15"}, // Lines
      {kTabGrids, 1, 13, 20, "3"},
      {kTabGrids, 4, 19, 30, "30"}, // Length
      {kTabSets, 3, 50, 80, "80"},  // Depth
      {kTabText, 7, 6, 9, "9"},     // Spacing
  };
  auto fieldOf = [](int tab, int row) { return RowOf(tab, row)->field; };
  for (const Case& c : cases) {
    SCOPED_TRACE("tab " + std::to_string(c.tab) + " row " + std::to_string(c.row));
    ClickTab(c.tab);
    const int x = SliderX(c.along);
    const int before = IntValue(gShow->settings, fieldOf(c.tab, c.row));
    // The press alone changes nothing.
    Post(panel, WM_LBUTTONDOWN, m + 40, RowY(c.row), MK_LBUTTON);
    Pump();
    EXPECT_EQ(IntValue(gShow->settings, fieldOf(c.tab, c.row)), before);
    EXPECT_EQ(gArmedSliderRow, c.row);
    // The move follows the pointer even far below the row; the release there on no row.
    Post(panel, WM_MOUSEMOVE, x, RowY(c.row) + 300, MK_LBUTTON);
    Pump();
    EXPECT_EQ(IntValue(gShow->settings, fieldOf(c.tab, c.row)), c.value);
    EXPECT_TRUE(SliderShows(c.row, c.shown));
    Post(panel, WM_LBUTTONUP, x, RowY(30));
    Pump();
    EXPECT_EQ(gArmedSliderRow, -1);
    // Once released, moves do nothing.
    Post(panel, WM_MOUSEMOVE, m + 8, RowY(c.row));
    Pump();
    EXPECT_EQ(IntValue(gShow->settings, fieldOf(c.tab, c.row)), c.value);
  }
}

TEST_F(TabPanelTest, ChartSizeSlidersMoveTheSceneViewsChartStateLive) {
  Post(panel, WM_LBUTTONDOWN, m + 40, RowY(8), MK_LBUTTON); // Chart Width
  Post(panel, WM_MOUSEMOVE, SliderX(25), RowY(8), MK_LBUTTON);
  Pump();
  EXPECT_EQ(gShow->settings.chartWidth, 40);
  EXPECT_FLOAT_EQ(gShow->currentState.widthScale, 0.7f);
  EXPECT_FLOAT_EQ(gShow->currentState.heightScale, 1.0f);
  // The frame the scene view drew on that move has the narrower chart.
  EXPECT_FLOAT_EQ(gShow->currentState.widthScale, 0.7f);
  Post(panel, WM_LBUTTONUP, SliderX(25), RowY(8));
  Drag(panel, m + 40, RowY(9), SliderX(-30), RowY(9)); // Height
  EXPECT_EQ(gShow->settings.chartHeight, 0);
  EXPECT_FLOAT_EQ(gShow->currentState.heightScale, 0.5f);
}

TEST_F(TabPanelTest, TheReleaseActsOnTheRowUnderThePointerAndOtherPanesDisarm) {
  // Dragging Visibility and letting go over "Pie" keeps the value and picks Pie.
  Drag(panel, m + 40, RowY(5), SliderX(21), RowY(4));
  EXPECT_EQ(gShow->settings.visibility, 33);
  EXPECT_EQ(gShow->settings.style, kStylePie);

  // A release in the timeline ends the panel's drag.
  Post(panel, WM_LBUTTONDOWN, m + 40, RowY(6), MK_LBUTTON);
  Pump();
  ASSERT_EQ(gArmedSliderRow, 6);
  Post(timeline, WM_LBUTTONUP, 10, 40);
  Pump();
  EXPECT_EQ(gArmedSliderRow, -1);
  const int lighting = gShow->settings.lighting;
  Post(panel, WM_MOUSEMOVE, SliderX(10), RowY(6), MK_LBUTTON);
  Pump();
  EXPECT_EQ(gShow->settings.lighting, lighting);
}

TEST_F(TabPanelTest, AnimateDataGreysAllAndTheLaterSetColours) {
  ClickTab(kTabSets);
  const PackedColour colours[4] = {gShow->settings.setColour[0], gShow->settings.setColour[1],
                                   gShow->settings.setColour[2], gShow->settings.setColour[3]};
  auto radioOutline = [&](int row) { return PanelPixel(m + 8, kFirstRowTop + kRowHeight * row + 3 + 5); };
  auto swatch = [&](int row) { return PanelPixel(m + 13, kFirstRowTop + kRowHeight * row + 8); };
  EXPECT_EQ(radioOutline(5), kBlack);
  EXPECT_EQ(swatch(12), colours[2]);

  ClickRow(4);
  ASSERT_TRUE(gShow->settings.animateData);
  // The toggle evaluated the frame again: the animated values are the first set's.
  for (int j = 0; j < kMaxLabels; ++j)
    EXPECT_EQ(gShow->currentValues[j], gShow->values[0][j]) << j;
  EXPECT_EQ(radioOutline(5), kGreyed);
  EXPECT_EQ(radioOutline(6), kBlack);
  EXPECT_EQ(swatch(10), colours[0]);
  for (int row : {11, 12, 13})
    EXPECT_EQ(swatch(row), kGreyed) << row;

  // "All" stands for set 1 while the data animates; the greyed colours do not react.
  ClickRow(7);
  ClickRow(5);
  EXPECT_EQ(gShow->settings.showSet, 1);
  EXPECT_EQ(gShow->currentState.dataSet, 1.0f);
  for (int row : {11, 12, 13}) {
    ClickRow(row);
    EXPECT_EQ(QueuedEventCount(), 0);
  }
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(gShow->settings.setColour[i], colours[i]);

  ClickRow(4);
  EXPECT_FALSE(gShow->settings.animateData);
  EXPECT_EQ(radioOutline(5), kBlack);
  ClickRow(5);
  EXPECT_EQ(gShow->settings.showSet, 0);
}

TEST_F(TabPanelTest, TextRowsAreEditedInPlaceAndStoredAtTheNextRelease) {
  struct Case {
    int tab;
    int row;
    std::string opens; // the text the field opens with
    std::string typed;
    std::string shown; // the field's text when opened again
  };
  gShow->settings.dataMin = -0.25f;
  gShow->settings.dataMax = 1.23456f;
  const Case cases[] = {
      {kTabSets, 14, "-0.25", "1.05", "1.05"},
      {kTabSets, 15, "1.235", "2.5", "2.5"},
      {kTabSets, 14, "1.05", "abc", "0"},
      {kTabSets, 15, "2.5", " 12e1x", "120"},
      {kTabSets, 14, "0", "0.0004", "0"},
      {kTabText, 2, "2", "3.9", "3"},
      {kTabText, 2, "3", "-2.7", "-2"},
      {kTabText, 2, "-2", "99999999999", "2147483647"},
      {kTabText, 3, "", "$ ", "$ "},
      {kTabText, 4, "", std::string(70, 'M'), std::string(63, 'M')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("tab " + std::to_string(c.tab) + " row " + std::to_string(c.row) + " typed " + c.typed);
    ClickTab(c.tab);
    ClickRow(c.row);
    ASSERT_TRUE(panel->editField.Exists());
    EXPECT_EQ(panel->editRow, c.row);
    char text[300] = {};
    panel->editField.GetText(text, sizeof text - 1);
    EXPECT_EQ(std::string(text), c.opens);
    panel->editField.SetText(c.typed.c_str(), false);
    gShow->modified = false;
    ClickRow(20); // elsewhere in the panel, on no row
    EXPECT_FALSE(panel->editField.Exists());
    EXPECT_EQ(panel->editRow, -1);
    EXPECT_TRUE(gShow->modified);
    ClickRow(c.row);
    panel->editField.GetText(text, sizeof text - 1);
    EXPECT_EQ(std::string(text), c.shown);
    ClickRow(20);
  }
  EXPECT_FLOAT_EQ(gShow->settings.dataMin, 0.0004f);
  EXPECT_EQ(gShow->settings.decimalPlaces, 2147483647);
  EXPECT_STREQ(gShow->settings.prefix, "$ ");

  // A tab switch also stores what was typed.
  ClickTab(kTabSets);
  ClickRow(15);
  panel->editField.SetText("7", false);
  ClickTab(kTabStyle);
  EXPECT_FALSE(panel->editField.Exists());
  EXPECT_EQ(gShow->settings.dataMax, 7.0f);
}

TEST_F(TabPanelTest, KeysReachTheMainWindowsKeyboardMap) {
  ASSERT_EQ(gCurrentFrame, 0);
  PostEvent(panel->Handle(), WM_CHAR, 43, 0); // "+": the next frame
  Pump();
  EXPECT_EQ(gCurrentFrame, 1);
  PostEvent(panel->Handle(), WM_KEYDOWN, VK_SHIFT, 0);
  PostEvent(panel->Handle(), WM_KEYDOWN, VK_END, 0);
  Pump();
  EXPECT_EQ(gCurrentFrame, 0) << "End goes to the last keyframe, the only one at 0";
}

TEST_F(TabPanelTest, EveryFrameChangeRepaintsThePageFromTheKeyframes) {
  // The Chart Width slider's mark sits at x = track left + value × 59 / 100 + 1.
  auto markAt = [&](int value) {
    const int x = m + 12 + value * 59 / 100 + 1;
    return PanelPixel(x, kFirstRowTop + kRowHeight * 8 + 4) == kMark;
  };
  EXPECT_TRUE(markAt(100));
  gShow->currentState.widthScale = 0.8f; // a keyframe at 60 with a narrower chart
  gShow->GoToFrame(60, false);
  gShow->currentState.widthScale = 0.8f;
  gShow->SetKey();
  gShow->GoToFrame(200, true);
  EXPECT_EQ(gShow->settings.chartWidth, 60);
  EXPECT_TRUE(markAt(60));
  EXPECT_FALSE(markAt(100));
  gShow->GoToFrame(0, true);
  EXPECT_TRUE(markAt(100));
}

namespace {
// The font dialog as a user answers it: picks a face, a height in pixels and the styles.
struct PickedFont : ScriptedAnswers {
  bool ChooseFont(char* face, int& height, bool& bold, bool& italic, bool& underline) override {
    offered = face;
    offeredHeight = height;
    std::snprintf(face, 32, "Liberation Serif");
    height = 32;
    bold = true;
    italic = false;
    underline = true;
    return true;
  }
  std::string offered;
  int offeredHeight = 0;
};
} // namespace

TEST_F(TabPanelTest, TheFontRowsChooseTheFaceTheChartDrawsAtOnce) {
  std::snprintf(gShow->settings.title, kTextSize, "Sales");
  PickedFont fonts;
  SetDialogHandler(&fonts);
  ClickTab(kTabText);
  const PackedColour colour = gShow->settings.titleFont.colour;
  ClickRow(6);
  SetDialogHandler(&script);
  EXPECT_EQ(fonts.offered, "Arial");
  EXPECT_EQ(fonts.offeredHeight, 64) << "48 points";
  EXPECT_STREQ(gShow->settings.titleFont.face, "Liberation Serif");
  EXPECT_EQ(gShow->settings.titleFont.size, 24);
  EXPECT_EQ(gShow->settings.titleFont.style, kFontBold | kFontUnderline);
  EXPECT_EQ(gShow->settings.titleFont.colour, colour);
  EXPECT_STREQ(gShow->settings.valuesFont.face, "Arial");
  EXPECT_TRUE(gShow->modified);
  // The scene view drew the title with the new glyph set.
  bool built = false;
  for (int slot = 0; slot < 4; ++slot) {
    int style = -1;
    built |= gShow->renderer->FontSlotFace(slot, &style) == "Liberation Serif" && style == (kFontBold | kFontUnderline);
  }
  EXPECT_TRUE(built);

  // Cancelled, nothing changes.
  const FontSpec before = gShow->settings.valuesFont;
  ClickRow(1);
  EXPECT_EQ(std::memcmp(&before, &gShow->settings.valuesFont, sizeof before), 0);
}

namespace {
// Where the colour chooser that a release at panel y opens on the scene view has its parts:
// its top is that y, its left 0, its middle 115.
struct ChooserAt {
  int top;
  int RowY(int r) const { return top + 22 + 18 * r + 9; }
};
} // namespace

TEST_F(TabPanelTest, ColourRowsRunTheChooserOnTheSceneViewForTheirField) {
  struct Case {
    int tab;
    int row;
    int grey; // the grey ramp's step picked: 8 × step
    void (*set)(ChartSettings&, PackedColour);
  };
  const Case cases[] = {
      {kTabGrids, 0, 20, [](ChartSettings& s, PackedColour c) { s.gridColour = c; }},
      {kTabGrids, 2, 21, [](ChartSettings& s, PackedColour c) { s.tickColour = c; }},
      {kTabGrids, 5, 22, [](ChartSettings& s, PackedColour c) { s.wallColour = c; }},
      {kTabSets, 10, 23, [](ChartSettings& s, PackedColour c) { s.setColour[0] = c; }},
      {kTabSets, 13, 24, [](ChartSettings& s, PackedColour c) { s.setColour[3] = c; }},
      {kTabText, 0, 25, [](ChartSettings& s, PackedColour c) { s.valuesFont.colour = c; }},
      {kTabText, 5, 26, [](ChartSettings& s, PackedColour c) { s.titleFont.colour = c; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("tab " + std::to_string(c.tab) + " row " + std::to_string(c.row));
    ClickTab(c.tab);
    gShow->modified = false;
    // The grey ramp maps x - 115 to ((x - 115) × 128 + 12800) / 100.
    const int grey = 8 * c.grey;
    const int x = 115 + (grey * 100 - 12800 + 127) / 128;
    ChartSettings expected = gShow->settings;
    c.set(expected, MakeColour(grey, grey, grey));
    const int y = RowY(c.row);
    const ChooserAt chooser{y};
    Post(panel, WM_LBUTTONDOWN, m + 12, y, MK_LBUTTON);
    Post(panel, WM_LBUTTONUP, m + 12, y);
    Post(scene, WM_LBUTTONDOWN, x, chooser.RowY(7), MK_LBUTTON);
    Post(scene, WM_LBUTTONUP, x, chooser.RowY(7));
    Post(scene, WM_LBUTTONDOWN, 115 + 75, y + 210, MK_LBUTTON); // OK
    Post(scene, WM_LBUTTONUP, 115 + 75, y + 210);
    Pump();
    EXPECT_TRUE(SameSettings(gShow->settings, expected));
    EXPECT_TRUE(gShow->modified);
    // The swatch shows the new colour.
    EXPECT_EQ(PanelPixel(m + 13, kFirstRowTop + kRowHeight * c.row + 8), MakeColour(grey, grey, grey));
  }

  // Cancelled (a click on another window), the colour stays as it was.
  ClickTab(kTabGrids);
  const ChartSettings before = gShow->settings;
  Post(panel, WM_LBUTTONDOWN, m + 12, RowY(0), MK_LBUTTON);
  Post(panel, WM_LBUTTONUP, m + 12, RowY(0));
  Post(scene, WM_LBUTTONDOWN, 115 - 100, RowY(0) + 157, MK_LBUTTON); // black, on the grey ramp
  Post(scene, WM_LBUTTONUP, 115 - 100, RowY(0) + 157);
  Post(timeline, WM_LBUTTONDOWN, 10, 40, MK_LBUTTON);
  Post(timeline, WM_LBUTTONUP, 10, 40);
  Pump();
  EXPECT_TRUE(SameSettings(gShow->settings, before));
}

TEST_F(TabPanelTest, TexturedRowsTakeAFileFromTheChooserAndShowItsName) {
  ClickTab(kTabGrids);
  const std::string file = Path("Brick Wall.final.tga");
  script.files.push_back(file);
  const int y = RowY(5);
  const ChooserAt chooser{y};
  Post(panel, WM_LBUTTONDOWN, m + 12, y, MK_LBUTTON);
  Post(panel, WM_LBUTTONUP, m + 12, y);
  // The Texture model's radio button, then the texture name beside the swatch, then OK.
  Post(scene, WM_LBUTTONDOWN, 115 + 10, chooser.RowY(6), MK_LBUTTON);
  Post(scene, WM_LBUTTONUP, 115 + 10, chooser.RowY(6));
  Post(scene, WM_LBUTTONDOWN, 115 - 50, chooser.RowY(6), MK_LBUTTON);
  Post(scene, WM_LBUTTONUP, 115 - 50, chooser.RowY(6));
  Post(scene, WM_LBUTTONDOWN, 115 + 75, y + 210, MK_LBUTTON);
  Post(scene, WM_LBUTTONUP, 115 + 75, y + 210);
  Pump();
  EXPECT_EQ(std::string(gShow->settings.wallTexture.name), file);
  // The page shows "Brick Wall" beside the swatch: black text in the grey name area.
  int ink = 0;
  for (int x = m + 24; x < m + 94; ++x)
    for (int yy = kFirstRowTop + kRowHeight * 5 + 3; yy < kFirstRowTop + kRowHeight * 5 + 16; ++yy)
      ink += PanelPixel(x, yy) == kBlack;
  EXPECT_GT(ink, 40);
}

namespace {
// A 24-bit BMP of one colour, as a paint program writes it.
void WriteSolidBmp(const std::string& path, int size, int r, int g, int b) {
  const int rowBytes = (size * 3 + 3) & ~3;
  const int imageBytes = rowBytes * size;
  unsigned char header[54] = {'B', 'M'};
  auto put = [&](int at, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
      header[at + i] = static_cast<unsigned char>(v >> (8 * i));
  };
  put(2, 54 + imageBytes, 4);
  put(10, 54, 4);
  put(14, 40, 4);
  put(18, size, 4);
  put(22, size, 4);
  put(26, 1, 2);
  put(28, 24, 2);
  put(34, imageBytes, 4);
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(header), sizeof header);
  std::vector<unsigned char> row(rowBytes, 0);
  for (int x = 0; x < size; ++x) {
    row[3 * x] = static_cast<unsigned char>(b);
    row[3 * x + 1] = static_cast<unsigned char>(g);
    row[3 * x + 2] = static_cast<unsigned char>(r);
  }
  for (int y = 0; y < size; ++y)
    out.write(reinterpret_cast<const char*>(row.data()), rowBytes);
}
} // namespace

TEST_F(TabPanelTest, SeeVideoShowsTheBackgroundAndAReloadedShowKeepsWhatThePanelSet) {
  // The preview draws the background with Draw Chart Fast off.
  host->Command(kCmdDrawFast);
  ASSERT_FALSE(scene->drawFast);
  const std::string picture = Path("backdrop.bmp");
  WriteSolidBmp(picture, 16, 200, 120, 40);
  script.files.push_back(picture);
  host->Command(kCmdLoadBackground);
  Pump();
  auto corner = [&] {
    PackedColour c = 0;
    scene->ReadPixel(2, 2, c);
    return c;
  };
  EXPECT_EQ(corner(), 0u) << "no background until See Video? is on";
  ClickRow(4);  // Pie
  ClickRow(7);  // See Video?
  ASSERT_TRUE(gShow->settings.seeVideo);
  EXPECT_EQ(corner(), MakeColour(200, 120, 40));

  const std::string show = Path("kept.pvn");
  script.files.push_back(show);
  host->Command(kCmdSaveShow);
  host->Command(kCmdNewShow);
  Pump();
  EXPECT_EQ(gShow->settings.style, kStyleBar);
  EXPECT_EQ(corner(), 0u);
  script.files.push_back(show);
  host->Command(kCmdLoadShow);
  Pump();
  EXPECT_EQ(gShow->settings.style, kStylePie);
  EXPECT_TRUE(gShow->settings.seeVideo);
  EXPECT_EQ(corner(), MakeColour(200, 120, 40)) << "the loaded show's background, at once";
  // The page shows the loaded show: Pie selected.
  EXPECT_EQ(PanelPixel(m + 8 + 5, kFirstRowTop + kRowHeight * 4 + 3 + 5), kBlack);
  EXPECT_NE(PanelPixel(m + 8 + 5, kFirstRowTop + kRowHeight * 0 + 3 + 5), kBlack);
}

// At the screen's device pixel ratio (ctest runs this test a second time at a display scale of
// 2, with QT_SCALE_FACTOR=2): the page's one-pixel lines are whole device pixels, 2 at scale 2,
// and nothing on the page is a blend of its colours.
TEST_F(TabPanelTest, AtTheDisplayScaleItsLinesAreWholeDevicePixelsAndNothingBlends) {
  const char* factor = std::getenv("QT_SCALE_FACTOR");
  const double expected = factor ? std::atof(factor) : 1.0;
  Rect client;
  panel->GetClientRect(client);
  DrawSurface* dc = panel->GetDC();
  ASSERT_NE(dc, nullptr);
  const double scale = SurfaceScale(dc);
  EXPECT_EQ(scale, expected);
  // Where drawing pixel v starts among the device pixels.
  auto device = [scale](int v) { return static_cast<int>(std::floor(v * scale + 0.5)); };
  auto at = [dc](int x, int y) {
    PackedColour c = 0xdeadbeef;
    EXPECT_TRUE(ReadSurfaceDevicePixel(dc, x, y, c)) << x << "," << y;
    return c;
  };

  // The body under the tabs down past the last row, frame included.
  const int rows = 11;
  const int bottom = kFirstRowTop + kRowHeight * rows + 10;
  std::set<PackedColour> colours;
  for (int y = device(20); y < device(bottom); ++y)
    for (int x = 0; x < device(client.right); ++x)
      colours.insert(at(x, y));
  EXPECT_EQ(colours, (std::set<PackedColour>{kBlack, kWhite, kLightGrey, kMark}));

  // The line between captions and controls at x = m, from the first row down.
  const int lineLeft = device(m);
  const int lineRight = device(m + 1);
  // (At 1.5 a pixel is 1 or 2 device pixels, by where it falls.)
  const int width = lineRight - lineLeft;
  EXPECT_TRUE(width == static_cast<int>(std::floor(scale)) || width == static_cast<int>(std::ceil(scale))) << width;
  for (int row = 0; row < rows; ++row) {
    const int y = device(kFirstRowTop + kRowHeight * row + 2);
    for (int x = lineLeft; x < lineRight; ++x)
      EXPECT_EQ(at(x, y), kBlack) << "row " << row;
    EXPECT_EQ(at(lineLeft - 1, y), kLightGrey) << "row " << row;
    EXPECT_EQ(at(lineRight, y), kLightGrey) << "row " << row;
  }
  // The body's frame on its left edge, and the Visibility slider's 3-pixel track.
  EXPECT_EQ(at(device(1) - 1, device(200)), kBlack);
  EXPECT_EQ(at(device(1), device(200)), kLightGrey);
  const int trackTop = kFirstRowTop + kRowHeight * 5 + 3 + 11 - 3;
  const int x = device(m + 8 + 4 + 10);
  EXPECT_EQ(at(x, device(trackTop) - 1), kLightGrey);
  for (int y = device(trackTop); y < device(trackTop + 3); ++y)
    EXPECT_EQ(at(x, y), kMark) << y;
  EXPECT_EQ(at(x, device(trackTop + 3)), kLightGrey);
  panel->ReleaseDC(dc);

  // The pointer still works in the panel's own pixels: a click on "Area" picks that style.
  ClickRow(1);
  EXPECT_EQ(gShow->settings.style, 1);
}
