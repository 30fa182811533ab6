// SPDX-License-Identifier: MIT
// A plot series as a CSV file: the header line "Time (ms),Row,Value", then one line per point
// with the row's time minus the list's time offset in milliseconds, the row as the list numbers
// it (from 1) and the argument's value exactly as it arrived (integers in decimal, reals and
// fixed point in the shortest form that reads back as the same number), from the row store's
// typed values.
//
// Plain functions; GUI thread only (the row store is not locked).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/value_format.h"

class PlotSeries;
struct RowStore;

// Hands the text to write in pieces of some tens of kilobytes; stops when write returns false
// and then returns false too.
bool WriteSeriesCsv(const PlotSeries& series, const RowStore& rows, const ViewerFormats& formats,
                    int32_t timeOffset, const std::function<bool(std::string_view)>& write);

// Writes the file at path, replacing it whole or not at all; false with the reason (a short
// text and the system's message) when that failed.
bool SaveSeriesCsv(const std::string& path, const PlotSeries& series, const RowStore& rows,
                   const ViewerFormats& formats, int32_t timeOffset, std::string& reason);
