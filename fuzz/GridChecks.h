// What an import into the data grid must leave, whatever the text: checked by the fuzz programs
// of tab-delimited and CSV data.
#pragma once

#include "Chart/Doc/Show.h"

#include <cstdlib>

// Every set name and label keeps its terminator in the last byte of its field.
inline void AbortUnlessNamesEnd(const CShow& show) {
  for (const auto& name : show.settings.setNames)
    if (name[kTextSize - 1] != 0)
      std::abort();
  for (const auto& label : show.settings.labels)
    if (label[kTextSize - 1] != 0)
      std::abort();
}
