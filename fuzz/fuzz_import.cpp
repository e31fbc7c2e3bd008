// Pasted and loaded data: CShow::ImportText over the data grid at any start cell.
// Input: one byte for the start column, one for the start row, then the text.
#include "FuzzInput.h"

#include "Chart/Doc/Show.h"

#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr size_t kLargestText = 32767; // Load Data from File reads no more
  FuzzInput input(data, size);
  // One past the grid on each side too: such a start imports nothing.
  const int col = input.Choice(kTableSets + 1);
  const int row = input.Choice(kTableLabels + 1);
  if (input.RestSize() > kLargestText)
    return 0;
  // Exactly the text and its terminator, so that reading past them is caught.
  std::vector<char> text(input.Rest(), input.Rest() + input.RestSize());
  text.push_back(0);

  CShow show;
  show.Reset();
  show.ImportText(text.data(), static_cast<long>(input.RestSize()), col, row);
  // Every name keeps its terminator in the last byte of its field.
  for (const auto& name : show.settings.setNames)
    if (name[kTextSize - 1] != 0)
      std::abort();
  for (const auto& label : show.settings.labels)
    if (label[kTextSize - 1] != 0)
      std::abort();
  return 0;
}
