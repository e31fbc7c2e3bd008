// The form engine run on a window, driven through the layer's queue as a user's input arrives.
#include "Common/CrossPlatform/Draw.h"
#include "Common/CrossPlatform/WindowSurface.h"
#include "Common/Utilities/Controls.h"
#include "Common/Utilities/ItemDialog.h"
#include "FormFixture.h"

#include <cstring>
#include <functional>
#include <vector>

namespace {
constexpr int kLeft = 40;
constexpr int kTop = 30;
constexpr const char* kTitle = "Set KeyFrame Options";

struct Table {
  std::vector<std::string> labels;
  std::vector<std::string> values;
};

// Text fields, a check box, a slider and the one radio group.
Table Sample() {
  return {{"Horizontal Position", "Spin", "@CRender Fields?", "@SQuality", "@RSlows|In & Out", "@RIn", "@ROut",
           "@RNone"},
          {"123", "0", "", "50", "1", "", "", ""}};
}

class ItemDialogTest : public FormTest {
public:
  // Runs the form over the table (negative count: with Apply) and copies the values back.
  int Run(Table& table, bool apply = false, const char* title = kTitle) {
    Fill(table);
    const int n = static_cast<int>(table.labels.size());
    const int result = RunItemDialog(&host, kLeft, kTop, apply ? -n : n, labels.data(), values.data(), title);
    for (int i = 0; i < n; ++i)
      table.values[i] = values[i].text;
    return result;
  }
  ItemDialogLayout Layout(Table& table, const char* widestValue = nullptr) {
    Fill(table);
    CWindowSurface surface(host);
    return MeasureItemDialog(kLeft, kTop, static_cast<int>(table.labels.size()), labels.data(), kTitle, widestValue);
  }
  void Fill(const Table& table) {
    labels.assign(table.labels.size(), {});
    values.assign(table.values.size(), {});
    for (size_t i = 0; i < table.labels.size(); ++i) {
      std::snprintf(labels[i].text, kItemSlot, "%s", table.labels[i].c_str());
      std::snprintf(values[i].text, kItemSlot, "%s", table.values[i].c_str());
    }
  }
  // A slot array the form takes as ItemText*.
  struct Slot {
    char text[kItemSlot];
  };
  static_assert(sizeof(Slot) == kItemSlot);
  struct Slots : std::vector<Slot> {
    ItemText* data() { return reinterpret_cast<ItemText*>(std::vector<Slot>::data()); }
  };
  Slots labels;
  Slots values;
  // Events still queued after the form, key-ups aside (nothing handles those).
  static int Leftover() {
    int n = 0;
    Event e;
    while (PollEvent(e))
      n += e.message != WM_KEYUP && e.message != WM_PAINT;
    return n;
  }
  // A point in the value column of a row.
  static int ColumnX(const ItemDialogLayout& f) { return f.ColumnLeft() + 3; }
  static int RowY(const ItemDialogLayout& f, int row) { return f.RowTop(row) + 8; }
};
} // namespace

TEST_F(ItemDialogTest, ButtonRowsDismissalsAndIgnoredPresses) {
  struct Case {
    const char* what;
    bool apply;
    std::function<void(ItemDialogTest&, const ItemDialogLayout&)> input;
    int result;
    bool closedByInput; // false: the input was ignored and the Enter typed after it closed the form
  } cases[] = {
      {"OK row at its far left", false, [](auto& t, auto& f) { t.Click(f.left + 2, t.RowY(f, f.count)); }, kItemOK, true},
      {"OK row at the right edge", false, [](auto& t, auto& f) { t.Click(f.Right(), t.RowY(f, f.count)); }, kItemOK, true},
      {"Cancel row, not on its button", false, [](auto& t, auto& f) { t.Click(f.left + 20, t.RowY(f, f.count + 1)); },
       kItemCancel, true},
      {"below the Cancel row, inside", false, [](auto& t, auto& f) { t.Click(f.left + 20, f.Bottom()); }, kItemCancel,
       true},
      {"right of the form", false, [](auto& t, auto& f) { t.Click(f.Right() + 1, t.RowY(f, 0)); }, kItemCancel, true},
      {"another window", false, [](auto& t, auto&) { PostEvent(t.other.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, 0); },
       kItemCancel, true},
      {"Apply in the OK row", true, [](auto& t, auto& f) { t.Click(f.left + 79, t.RowY(f, f.count)); }, kItemApply, true},
      {"Apply in the Cancel row", true, [](auto& t, auto& f) { t.Click(f.left + 10, t.RowY(f, f.count + 1)); },
       kItemApply, true},
      {"OK row right of Apply", true, [](auto& t, auto& f) { t.Click(f.left + 80, t.RowY(f, f.count)); }, kItemOK, true},
      {"title bar", false, [](auto& t, auto& f) { t.Click(f.left + 30, f.top + 12); }, kItemOK, false},
      {"above the form", false, [](auto& t, auto& f) { t.Click(f.left + 30, f.top - 25); }, kItemOK, false},
      {"caption column", false, [](auto& t, auto& f) { t.Click(f.left + f.labelWidth + 12, t.RowY(f, 2)); }, kItemOK,
       false},
      {"right button on the check box", false,
       [](auto& t, auto& f) {
         PostEvent(t.host.Handle(), WM_RBUTTONDOWN, MK_RBUTTON, MakeLParam(t.ColumnX(f), t.RowY(f, 2)));
         PostEvent(t.host.Handle(), WM_RBUTTONUP, 0, MakeLParam(t.ColumnX(f), t.RowY(f, 2)));
       },
       kItemOK, false},
      {"Esc typed before the form opened", false,
       [](auto& t, auto&) {
         PostEvent(t.host.Handle(), WM_KEYDOWN, VK_ESCAPE, 0);
         PostEvent(t.host.Handle(), WM_CHAR, 0x1b, 0);
       },
       kItemOK, false},
      {"Esc", false, [](auto& t, auto&) { t.Type("\x1b"); }, kItemCancel, true},
  };
  for (const Case& c : cases) {
    Table table = Sample();
    const ItemDialogLayout form = Layout(table);
    c.input(*this, form);
    Type("\r");
    EXPECT_EQ(Run(table, c.apply), c.result) << c.what;
    EXPECT_EQ(Leftover() > 0, c.closedByInput) << c.what;
    EXPECT_EQ(table.values, Sample().values) << c.what;
    ClearEventQueue();
  }
}

TEST_F(ItemDialogTest, TypingReachesTheFieldAndIsStored) {
  Table table = Sample();
  const ItemDialogLayout form = Layout(table);
  // The first text field has the keyboard when the form opens; Enter typed there stores the text
  // and confirms, so a form is filled in and accepted from the keyboard alone.
  Type("-250\r");
  EXPECT_EQ(Run(table), kItemOK);
  EXPECT_EQ(table.values[0], "-250");
  EXPECT_EQ(table.values[1], "0");
  EXPECT_EQ(Leftover(), 0) << "the Enter went no further";

  // A click on OK stores the text typed first.
  table = Sample();
  Click(ColumnX(form), RowY(form, 1));
  Type("-7");
  Click(form.left + 2, RowY(form, form.count));
  EXPECT_EQ(Run(table), kItemOK);
  EXPECT_EQ(table.values[1], "-7");

  // A click elsewhere in the form stores what was typed; Esc then cancels and keeps it.
  table = Sample();
  Click(ColumnX(form), RowY(form, 1));
  Type("45");
  Click(form.left + 5, RowY(form, 1)); // the caption column
  Type("\x1b");
  EXPECT_EQ(Run(table), kItemCancel);
  EXPECT_EQ(table.values[1], "45");

  // A press on another window dismisses the form and keeps the typing too; the field replaces the
  // whole value, and one field at a time is open.
  table = Sample();
  Click(ColumnX(form), RowY(form, 0));
  Type("7");
  Click(ColumnX(form), RowY(form, 1));
  Type("8");
  PostEvent(other.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, 0);
  EXPECT_EQ(Run(table), kItemCancel);
  EXPECT_EQ(table.values[0], "7");
  EXPECT_EQ(table.values[1], "8");
  EXPECT_EQ(other.handled, 0);
}

TEST_F(ItemDialogTest, TabMovesTheFocusThroughTheFormAndTheKeysActOnIt) {
  Table table = Sample();
  const ItemDialogLayout form = Layout(table);
  const std::string back(1, kTypedShiftTab);
  // Each step a typing run of its own or keys on the form: text, Tab, the check box by Space,
  // the slider by the arrows and pages, a radio option by Space, and Shift+Tab back.
  Type("9\t45\t ");                 // row 0, row 1, then Space on the check box
  const char slider[] = {'\t', kTypedRight, kTypedRight, kTypedPageUp, kTypedLeft, 0}; // 50 + 1 + 1 + 10 - 1
  Type(slider);
  Type("\t\t ");                     // past "In & Out" to "In", chosen
  Type((back + back + back + back).c_str()); // back round to "Spin"
  Type("1\r");                        // typed over it, then Enter
  EXPECT_EQ(Run(table), kItemOK);
  EXPECT_EQ(table.values, (std::vector<std::string>{"9", "1", "1", "61", "", "1", "", ""}));
  EXPECT_EQ(Leftover(), 0);

  // Tab from the last item comes round to the first; Shift+Tab from the first goes to the last.
  // The focused item is drawn with a dotted frame, the others without.
  table = Sample();
  Type((back).c_str());                // from row 0 to "None", the last
  Type(" \x1b");                       // chosen, then Esc: the form cancels
  EXPECT_EQ(Run(table), kItemCancel);
  EXPECT_EQ(table.values[7], "1");
  auto dots = [&](int row) {
    int black = 0;
    for (int x = form.ColumnLeft() - 3; x < form.ColumnRight() + 3; ++x)
      black += Pixel(x, form.RowTop(row) - 2) == kBlack;
    return black;
  };
  EXPECT_GT(dots(7), 10) << "the focus frame around None";
  EXPECT_EQ(dots(2), 0) << "none around the check box";
}

TEST_F(ItemDialogTest, RadioCheckBoxAndSlider) {
  Table table = Sample();
  const ItemDialogLayout form = Layout(table);
  const int x = ColumnX(form);
  Click(x, RowY(form, 4));                    // the chosen option stays chosen
  Click(x, RowY(form, 2));                    // check box on
  Press(form.left + form.labelWidth + 13, RowY(form, 3)); // slider at its far left
  Move(5000, RowY(form, 3));                  // dragged past the right end
  Release(5000, RowY(form, 3));
  Move(x, RowY(form, 3));                     // after the release the slider stays
  Type("\r");
  EXPECT_EQ(Run(table), kItemOK);
  EXPECT_EQ(table.values, (std::vector<std::string>{"123", "0", "1", "100", "1", "", "", ""}));

  table = Sample();
  Click(x, RowY(form, 6));                    // Out
  Click(x, RowY(form, 2));
  Click(x, RowY(form, 2));                    // check box on and off again
  Press(form.left + form.labelWidth + 13, RowY(form, 3));
  Move(x, RowY(form, 1));                     // over a text field: not a slider, nothing moves
  Type("\r");
  EXPECT_EQ(Run(table), kItemOK);
  EXPECT_EQ(table.values, (std::vector<std::string>{"123", "0", "", "0", "", "", "1", ""}));
}

TEST_F(ItemDialogTest, DrawsTheFormFromItsValues) {
  {
    CWindowSurface surface(host);
    FillRect(kWhite, Rect{0, 0, 800, 600});
  }
  Table table{{"Name", "@CCheck", "@RGroup|First", "@RSecond", "@LColour", "@Xinert"}, {"", "1", "", "1", "255", "9"}};
  const ItemDialogLayout form = Layout(table);
  Type("\x1b");
  Run(table);
  EXPECT_EQ(Pixel(form.left + 20, form.top + 16), kBlack);               // title bar
  EXPECT_EQ(Pixel(form.left + 4, form.top + 30), kLightGrey);            // body
  EXPECT_EQ(Pixel(form.left, form.top + 30), kWhite);                    // raised bevel
  EXPECT_EQ(Pixel(form.Right() - 1, form.top + 30), kBevelDark);
  EXPECT_EQ(Pixel(form.ColumnRight() - 3, RowY(form, 0)), kWhite);       // empty text field
  EXPECT_EQ(Pixel(form.ColumnRight() - 1, RowY(form, 0)), kBlack);       // its frame
  EXPECT_EQ(Pixel(form.ColumnLeft() + 6, form.RowBottom(1) - 8), kBlack); // the check box's cross
  EXPECT_EQ(Pixel(form.ColumnLeft() + 5, form.RowBottom(2) - 7), kLightGrey); // radio off
  EXPECT_EQ(Pixel(form.ColumnLeft() + 5, form.RowBottom(3) - 7), kBlack);     // radio on
  EXPECT_EQ(Pixel(form.ColumnLeft() + 20, RowY(form, 4)), MakeColour(255, 0, 0)); // swatch
  EXPECT_EQ(Pixel(form.ColumnLeft() + 20, RowY(form, 5)), kLightGrey);   // inert row: nothing
  EXPECT_EQ(Pixel(form.Right() - 40, form.RowTop(6)), kBlack);           // the OK button's outline
  EXPECT_EQ(Pixel(form.left + 20, form.Bottom()), kWhite);               // nothing below the form

  // No items: the title bar and the two button rows, inside a form wide enough for them.
  {
    CWindowSurface surface(host);
    FillRect(kWhite, Rect{0, 0, 800, 600});
    DrawItemDialog(kLeft, kTop, 0, nullptr, nullptr, "Empty", false);
  }
  const ItemDialogLayout empty = [&] {
    CWindowSurface surface(host);
    return MeasureItemDialog(kLeft, kTop, 0, nullptr, "Empty");
  }();
  EXPECT_EQ(empty.Bottom(), kTop + 78);
  EXPECT_EQ(Pixel(kLeft + 12, kTop + 16), kBlack);
  EXPECT_EQ(Pixel(kLeft + 4, kTop + 77), kBevelDark);
  EXPECT_EQ(Pixel(kLeft + 4, kTop + 78), kWhite);
  EXPECT_EQ(Pixel(empty.Right() - 40, kTop + 36), kBlack); // the OK button
  EXPECT_GE(empty.Right() - 68, kLeft + 8);                  // inside the form
  Type("\r");
  EXPECT_EQ(RunItemDialog(&host, kLeft, kTop, 0, nullptr, nullptr, "Empty"), kItemOK);
}

TEST_F(ItemDialogTest, ColourSwatchRunsTheChooserAndFolderFieldTheFileDialog) {
  Table table{{"@LColour", "@FFolder"}, {"255", "/old/"}};
  const ItemDialogLayout form = Layout(table);
  // The chooser opens on the press over the form; the press's release is not a click in it.
  Click(ColumnX(form), RowY(form, 0));
  Click(kLeft + 115 + 100, kTop + 160);          // the grey ramp's right end: white
  Click(kLeft + 115 + 75, kTop + 210);           // the chooser's OK
  files.answers = {"/pictures/set/wall.bmp", ""};
  Click(ColumnX(form), RowY(form, 1));            // chosen: the folder is kept
  Type("\r");
  EXPECT_EQ(Run(table), kItemOK);
  EXPECT_EQ(table.values[0], "16777215");
  EXPECT_EQ(table.values[1], "/pictures/set/");
  ASSERT_EQ(files.filters.size(), 1u);
  EXPECT_EQ(files.filters[0], "All Files (*.*)|*.*|");

  Click(ColumnX(form), RowY(form, 1));            // cancelled: the folder stays
  Click(ColumnX(form), RowY(form, 0));
  Type("\x1b");                                    // the chooser cancelled keeps the colour
  Type("\r");
  EXPECT_EQ(Run(table), kItemOK);
  EXPECT_EQ(table.values[0], "16777215");
  EXPECT_EQ(table.values[1], "/pictures/set/");
}

TEST_F(ItemDialogTest, OtherWindowsGetNothingAndQuittingCancels) {
  Table table = Sample();
  PostEvent(other.Handle(), WM_MOUSEMOVE, 0, 0);
  PostEvent(other.Handle(), WM_LBUTTONUP, 0, 0);
  PostTyping(other.Handle(), "x");
  PostQuitEvent(0);
  EXPECT_EQ(Run(table), kItemCancel);
  Event left;
  ASSERT_TRUE(PeekEvent(left));
  EXPECT_EQ(left.message, WM_QUIT); // still there for the program's own loop
  EXPECT_EQ(other.handled, 0);
}

TEST_F(ItemDialogTest, AWidestValueWidensTheValueColumnAlone) {
  const char* sample = "srt://192.168.100.200:9000?mode=caller";
  Table table{{"Address", "Port"}, {"udp://127.0.0.1:5000", ""}};
  const ItemDialogLayout narrow = Layout(table);
  const ItemDialogLayout wide = Layout(table, sample);
  EXPECT_EQ(narrow.ColumnRight() - narrow.ColumnLeft(), narrow.labelWidth - 8) << "as wide as the labels";
  EXPECT_EQ(wide.labelWidth, narrow.labelWidth);
  EXPECT_EQ(wide.ColumnLeft(), narrow.ColumnLeft());
  const int sampleWidth = [&] {
    CWindowSurface surface(host);
    SelectFont(FontSans10, -1, 1);
    const int w = MeasureText(sample);
    SelectFont(nullptr);
    return w;
  }();
  EXPECT_GT(wide.ColumnRight() - wide.ColumnLeft(), sampleWidth);
  {
    CWindowSurface surface(host);
    FillRect(kWhite, Rect{0, 0, 800, 600});
    DrawItemDialog(kLeft, kTop, 2, labels.data(), values.data(), kTitle, false, -1, sample);
  }
  EXPECT_EQ(Pixel(wide.ColumnRight() - 3, RowY(wide, 1)), kWhite); // the field reaches the wider column
  EXPECT_EQ(Pixel(wide.ColumnRight() - 1, RowY(wide, 1)), kBlack);
  EXPECT_EQ(Pixel(wide.Right() - 40, wide.RowTop(2)), kBlack);      // the OK button at the right
}
