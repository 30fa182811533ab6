// SPDX-License-Identifier: MIT
// A filter set that counts the rows it matches and the bytes it is handed, so tests can state how
// often the expressions ran and over how much. It matches with the filters as they were when it
// was made.
#pragma once

#include <cstdint>
#include <string_view>

#include "gui/model/filters/row_filter.h"

class CountingFilters final : public RowClassifier {
  public:
    explicit CountingFilters(const FilterList& filters) : set_(filters) {}
    uint8_t Classify(std::string_view rowText) const override {
        ++matched;
        bytes += static_cast<int64_t>(rowText.size());
        return set_.Classify(rowText);
    }
    mutable int64_t matched = 0;
    mutable int64_t bytes = 0;

  private:
    FilterSet set_;
};
