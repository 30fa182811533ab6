// SPDX-License-Identifier: MIT
// The series of a plot as one CSV file: the header line "Time (ms),Row," and the label of each
// series (its message and argument, "'Sensor reading' argument 3"), then one line per row that
// holds a point of any series, in row order: the row's time minus the list's time offset in
// milliseconds, the row as the list numbers it (from 1), and in each series' column the
// argument's value exactly as it arrived (integers in decimal, reals and fixed point in the
// shortest form that reads back as the same number), from the row store's typed values, or
// nothing where the series has no point in that row. A label that holds a comma, a double
// quote or a line break is quoted, its double quotes doubled (RFC 4180); its bytes are written
// as the list shows them, in UTF-8.
//
// Plain functions; GUI thread only (the row store is not locked).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/value_format.h"
#include "gui/model/list/time_offsets.h"

class Plot;
struct RowStore;

// Hands the text to write in pieces of some tens of kilobytes; stops when write returns false
// and then returns false too.
bool WritePlotCsv(const Plot& plot, const RowStore& rows, const ViewerFormats& formats,
                  const TimeOffsets& timeOffsets,
                  const std::function<bool(std::string_view)>& write);

// Writes the file at path, replacing it whole or not at all; false with the reason (a short
// text and the system's message) when that failed.
bool SavePlotCsv(const std::string& path, const Plot& plot, const RowStore& rows,
                 const ViewerFormats& formats, const TimeOffsets& timeOffsets, std::string& reason);
