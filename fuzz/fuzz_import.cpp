// Pasted and loaded data: CShow::ImportText over the data grid at any start cell, given the text
// as it is or as Load Data from File reads it (CShow::ReadDataFile: code page, byte-order mark).
// Input: one byte for the start column (plus 128 to go through a file), one for the start row,
// then the text.
#include "FuzzInput.h"
#include "GridChecks.h"

#include "Chart/Doc/Show.h"

#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput input(data, size);
  // One past the grid on each side too: such a start imports nothing.
  const uint8_t first = input.Byte();
  const int col = (first & 0x7f) % (kTableSets + 1);
  const bool fromFile = first & 0x80;
  const int row = input.Choice(kTableLabels + 1);
  // One byte more than Load Data from File takes, to see it cut.
  if (input.RestSize() > static_cast<size_t>(kMaxDataFileBytes) + 1)
    return 0;
  std::string read;
  if (fromFile) {
    SilenceMessages();
    const std::string path = WriteScratchFile(input.Rest(), input.RestSize(), "data.txt");
    FileSpec spec;
    spec.SetPath(path.c_str());
    const CShow::DataFileRead result = CShow::ReadDataFile(spec, read);
    if (result == CShow::DataFileRead::kCannotRead)
      std::abort();
    if (result == CShow::DataFileRead::kNotText)
      return 0;
    if (read.size() > static_cast<size_t>(kMaxDataFileBytes))
      std::abort();
  } else {
    read.assign(reinterpret_cast<const char*>(input.Rest()), input.RestSize());
  }
  // Exactly the text and its terminator, so that reading past them is caught.
  std::vector<char> text(read.begin(), read.end());
  text.push_back(0);

  CShow show;
  show.Reset();
  show.ImportText(text.data(), static_cast<long>(read.size()), col, row);
  AbortUnlessNamesEnd(show);
  return 0;
}
