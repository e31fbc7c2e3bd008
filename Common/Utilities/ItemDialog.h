// The program's one form engine: a small modal form described by a table of labels and values,
// drawn straight onto an existing window and run by its own event loop.
//
// Each item is a label slot and a value slot of 64 bytes (at most 63 characters and a NUL).
// The label decides the item's kind:
//   "Caption"            text field; the value is free text, edited in place
//   "@CCaption"          check box; value "1" on, "" off (only the first character counts)
//   "@RGroup|Option"     first radio button, with the group caption; "@ROption" a further one.
//                        One radio group a form; value "1" for the chosen option, "" otherwise
//   "@SCaption"          slider; value a decimal integer 0 to 100
//   "@LCaption"          colour swatch; value a packed colour in decimal (red in the low byte)
//   "@FCaption"          folder field; value a folder path ending in its separator
//   "@<other>..."        inert row; never changed
// Numbers travel as decimal text: callers convert before and after the form.
#pragma once

#include "Controls.h"

class CWindow;

constexpr int kItemSlot = 64;
using ItemText = char[kItemSlot];

// Results of RunItemDialog.
constexpr int kItemCancel = 0;
constexpr int kItemOK = 1;
constexpr int kItemApply = 2;

// Runs the form on the window's client area with its top left corner at (left, top) in client
// pixels. A negative count asks for an Apply button; the number of items is its absolute value.
// Returns kItemOK (OK, Enter), kItemCancel (Cancel, Esc, a press on another window or outside the
// form, the program quitting) or kItemApply. The values are edited in place whatever the result:
// a caller that must discard a cancelled edit passes a copy. The form does not restore what it
// painted over: the caller repaints the window afterwards. Keys typed before the form opened are
// dropped; while it runs no other window gets an event.
// The keyboard: one item has the focus, drawn with a dotted frame; the first text field has it
// when the form opens, with its edit field open. Tab and Shift+Tab move it (from inside a field
// too); Space toggles a check box, picks a radio option or opens a colour or folder item; Left
// and Right move a slider by 1, Page Up and Page Down by 10. Enter confirms and Esc cancels,
// also from a field (its text is kept in the value first).
// The value column is as wide as the label column, or as widestValue (a sample of the longest
// value the form expects, such as an address) when that is wider.
int RunItemDialog(CWindow* window, int left, int top, int count, const ItemText* labels, ItemText* values,
                  const char* title, const char* widestValue = nullptr);

// Paints the whole form from the values on the current surface, in FontSans10 (selected here).
// focus, when it is an item, gets the dotted focus frame.
void DrawItemDialog(int left, int top, int count, const ItemText* labels, const ItemText* values, const char* title,
                    bool hasApply, int focus = -1, const char* widestValue = nullptr);

// Where the form lies for a count of items whose widest label is labelWidth pixels.
struct ItemDialogLayout {
  int left = 0;
  int top = 0;
  int labelWidth = 0; // W: the widest label in FontSans10, prefix characters included
  int valueWidth = 0; // V: the value column's, at least W
  int count = 0;

  int Right() const { return left + labelWidth + valueWidth + 16; }
  int Bottom() const { return top + 20 * count + 78; }
  int RowTop(int row) const { return top + 36 + 20 * row; }
  int RowBottom(int row) const { return RowTop(row) + 16; }
  int ColumnLeft() const { return left + labelWidth + 16; }
  int ColumnRight() const { return left + labelWidth + valueWidth + 8; }
  // The row under a pointer y, the division truncating toward zero (so a little above row 0 is 0).
  int RowAt(int y) const { return ControlRowAt(y, top + 36, 20); }
  // A slider's travel: 0 at the column's left, 100 at V − 34 pixels right of it.
  SliderTravel Slider() const { return SliderTravel{ColumnLeft(), valueWidth - 34, 100, true}; }
};
// The layout of a table, measuring its labels in FontSans10 on the current surface. W is the
// widest label, but never so narrow that the buttons (60 pixels, 8 from the right edge) would
// leave the form or the title its bar, as a table of short or no labels would make it. V is W,
// or the width widestValue needs in a field when that is more.
ItemDialogLayout MeasureItemDialog(int left, int top, int count, const ItemText* labels, const char* title,
                                   const char* widestValue = nullptr);
