// SPDX-License-Identifier: MIT
// getopt_long's view of a table of option rows, for each command line of the console viewer
// (its own, `quillscope compare`'s): the long options and the short letters, and the row a code
// that getopt_long returns stands for. A row's code is its letter, or 1000 + its index for a
// long name alone. Row is any type with name (without "--"), letter (0 for none) and value (the
// value's name, null for an option without one).
//
// Plain value type; the main thread (getopt's state is process-wide).
#pragma once

#include <getopt.h>

#include <span>
#include <string>
#include <vector>

template <typename Row>
class GetoptTable {
  public:
    // flags: what the short-option string begins with ("-:": positional arguments come back as
    // code 1 in their order, a missing value as ':').
    GetoptTable(std::span<const Row> rows, const char* flags) : rows_(rows), letters_(flags) {
        for (const Row& row : rows) {
            longOptions_.push_back({row.name,
                                    row.value != nullptr ? required_argument : no_argument, nullptr,
                                    CodeOf(row)});
            if (row.letter != 0) {
                letters_ += row.letter;
                if (row.value != nullptr) letters_ += ':';
            }
        }
        longOptions_.push_back({nullptr, 0, nullptr, 0});
    }

    const option* LongOptions() const { return longOptions_.data(); }
    const char* Letters() const { return letters_.c_str(); }

    // The row of a code from getopt_long, or null for an unknown option.
    const Row* RowOf(int code) const {
        for (const Row& row : rows_)
            if (code == CodeOf(row)) return &row;
        return nullptr;
    }

  private:
    int CodeOf(const Row& row) const {
        return row.letter != 0 ? row.letter : 1000 + static_cast<int>(&row - rows_.data());
    }

    std::span<const Row> rows_;
    std::vector<option> longOptions_;
    std::string letters_;
};
