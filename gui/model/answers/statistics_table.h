// SPDX-License-Identifier: MIT
// The statistics as the window's table shows them (analysis/statistics.h, taken from the rows
// by row_answers.h): a line for each message in the order of its first row, followed by a line
// for each of its numeric arguments; what a click on a cell does.
//
// Message line: the message's text ("Plain text" for the text rows), its count, its rate per
// second over the trace and over the last 10 s, the times of its first and last row (as the
// list shows times, less the time offset), and for a message that opens blocks the duration
// of its closed blocks: minimum, median, 99th percentile and maximum ("< 1 ms" below the
// clock's millisecond), with the count of its blocks still open. Argument line: "  argument N"
// with its minimum, maximum, mean and last value.
//
// Plain functions and values; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gui/model/answers/row_answers.h"

enum StatisticsColumn : int {
    kStatsMessage,
    kStatsCount,
    kStatsRate,
    kStatsRecentRate,
    kStatsFirst,
    kStatsLast,
    kStatsDuration,  // min / median / p99 / max, and the blocks still open
    kStatsMin,
    kStatsMax,
    kStatsMean,
    kStatsLastValue,
    kStatsColumns
};

// The headings of the columns.
extern const char* const kStatisticsHeadings[kStatsColumns];

struct StatisticsLine {
    std::string cells[kStatsColumns];
    // What a click leads to: the message (its text, for the quick filter), or none for plain
    // text; on an argument line, the rows (from 0) of the first minimum and maximum.
    bool isArgument = false;
    bool isText = false;
    std::string message;
    int32_t minRow = -1;
    int32_t maxRow = -1;
};

// timeOffset: what the list subtracts from row times.
std::vector<StatisticsLine> StatisticsLines(const RowAnswers& answers, int32_t timeOffset);

// A click on a cell: the quick filter text to set (a message's rows), or the row to go to (a
// minimum or maximum). Neither for every other cell.
struct StatisticsClick {
    std::string quickFilter;
    int32_t row = -1;
};
StatisticsClick ClickOnStatistics(const StatisticsLine& line, int column);
