// Comma-separated data files, as spreadsheets and databases export them, split into the cells
// CShow::ImportCells lays over the data grid.
#pragma once

#include "Show.h"

#include <cstddef>

// Where a CSV text stops making sense: its line (from 1) and why.
// The reason ParseCsv gives for a quoted field the text ends inside.
constexpr char kCsvNeverClosed[] = "a quoted field is never closed";

struct CsvFault {
  int line = 0;
  const char* reason = "";
};

// Splits text (length bytes at most, up to the first NUL) into rows of cells. Fields are
// separated by separator; a field that starts with a double quote runs to the matching quote and
// may hold separators, line ends and doubled quotes (each one quote in the cell); a quote inside
// an unquoted field is an ordinary character. Lines end in CR LF, LF or CR; an empty line is a row
// without cells and a line end at the very end adds no row. False, with the fault, when a quoted
// field is never closed, when anything but a separator or a line end follows its closing quote,
// or when separator is a quote, a line end or NUL; rows then holds nothing.
bool ParseCsv(const char* text, size_t length, char separator, DataCells& rows, CsvFault& fault);
