// SPDX-License-Identifier: MIT
#include "gui/model/rows/row_matches.h"

#include <algorithm>

// Packs the values two to a byte, the even row in the low half and the odd row in the high half,
// so a write to a single row must keep the other half of its byte. The bulk writes store whole
// bytes where they can and leave odd ends to Set.
void RowMatchList::Set(size_t row, uint8_t value) {
    uint8_t& byte = bytes_[row / 2];
    const uint8_t nibble = Encode(value);
    byte = row % 2 == 0 ? static_cast<uint8_t>((byte & 0xF0) | nibble)
                        : static_cast<uint8_t>((byte & 0x0F) | nibble << 4);
}

void RowMatchList::push_back(uint8_t value) {
    // At an even size no half byte is free: row 2 gets a new byte, and row 3 then fills its high
    // half.
    if (size_ % 2 == 0) bytes_.push_back(0);
    Set(size_++, value);
}

void RowMatchList::assign(size_t count, uint8_t value) {
    const uint8_t nibble = Encode(value);
    bytes_.assign((count + 1) / 2, static_cast<uint8_t>(nibble | nibble << 4));
    size_ = count;
}

void RowMatchList::fill(uint8_t value) {
    const uint8_t nibble = Encode(value);
    std::fill(bytes_.begin(), bytes_.end(), static_cast<uint8_t>(nibble | nibble << 4));
}

void RowMatchList::set(size_t first, const uint8_t* values, size_t count) {
    size_t row = first;
    const uint8_t* const end = values + count;
    // Whole bytes where two rows of the range share one.
    if (row % 2 == 1 && values < end) Set(row++, *values++);
    for (; end - values >= 2; values += 2, row += 2)
        bytes_[row / 2] = static_cast<uint8_t>(Encode(values[0]) | Encode(values[1]) << 4);
    if (values < end) Set(row, *values);
}

void RowMatchList::clear() {
    std::deque<uint8_t>().swap(bytes_);
    size_ = 0;
}
