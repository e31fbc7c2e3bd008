// How plotvane-cli import reads its data file: tab-delimited text, or CSV.
#pragma once

#include "BatchSupport.h"

struct DataFormat {
  bool csv = false;
  char separator = ',';
};

// CSV with --csv, with --csv-separator C (one character) or for a name ending in ".csv" in any
// case; tab-delimited text otherwise. False (usage error printed, status set) for a separator
// that cannot be one.
bool ChooseDataFormat(const ParsedArgs& parsed, const std::string& dataPath, DataFormat& format, std::ostream& err,
                      int& status);

// Lays text, as CShow::ReadDataFile read it from dataPath, over the show's grid with its first
// cell on (col, row); with replace the grid's names, labels and values are emptied first, so
// nothing of the old data the text does not cover stays. False with one error line naming
// dataPath when it holds no rows or is not well-formed CSV; the show is then unchanged.
bool ImportData(CShow& show, const std::string& text, const DataFormat& format, bool replace, int col, int row,
                const std::string& dataPath, std::ostream& err, int& status);
