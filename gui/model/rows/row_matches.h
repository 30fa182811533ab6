// SPDX-License-Identifier: MIT
// What each row's text matched, half a byte a row: the one figure the store keeps for every row
// of a trace, however long (a billion rows take 500 MB). A value is a filter's index 0 to 4,
// kNoFilter or kNotMatched (row_store.h); the list reads and writes them as a deque of bytes
// does, by index, with proxies for writes.
//
// Plain data; one thread writes, readers read while it does not (two rows share a byte).
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <iterator>

class RowMatchList {
  public:
    static constexpr uint8_t kNotMatchedValue = 0xFF;

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    uint8_t operator[](size_t row) const { return Decode(Nibble(row)); }

    // A row's value that can be read and written.
    class Ref {
      public:
        operator uint8_t() const { return static_cast<const RowMatchList&>(list_)[row_]; }
        Ref& operator=(uint8_t value) {
            list_.Set(row_, value);
            return *this;
        }
        Ref& operator=(const Ref& other) { return *this = static_cast<uint8_t>(other); }

      private:
        friend class RowMatchList;
        Ref(RowMatchList& list, size_t row) : list_(list), row_(row) {}
        RowMatchList& list_;
        size_t row_;
    };
    Ref operator[](size_t row) { return Ref(*this, row); }
    Ref back() { return Ref(*this, size_ - 1); }
    uint8_t back() const { return (*this)[size_ - 1]; }

    void push_back(uint8_t value);
    void assign(size_t count, uint8_t value);
    // Every row's value becomes value.
    void fill(uint8_t value);
    // Rows first to first + count - 1 take values[0] to values[count - 1].
    void set(size_t first, const uint8_t* values, size_t count);
    void clear();

    class const_iterator {
      public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = uint8_t;
        using difference_type = std::ptrdiff_t;
        using pointer = const uint8_t*;
        using reference = uint8_t;
        const_iterator(const RowMatchList* list, size_t at) : list_(list), at_(at) {}
        uint8_t operator*() const { return (*list_)[at_]; }
        const_iterator& operator++() {
            ++at_;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator before = *this;
            ++at_;
            return before;
        }
        bool operator==(const const_iterator& other) const { return at_ == other.at_; }

      private:
        const RowMatchList* list_;
        size_t at_;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size_}; }

  private:
    static constexpr uint8_t kNotMatchedNibble = 0x0F;
    static uint8_t Encode(uint8_t value) {
        return value == kNotMatchedValue ? kNotMatchedNibble : value & 0x0F;
    }
    static uint8_t Decode(uint8_t nibble) {
        return nibble == kNotMatchedNibble ? kNotMatchedValue : nibble;
    }
    uint8_t Nibble(size_t row) const {
        const uint8_t byte = bytes_[row / 2];
        return row % 2 == 0 ? byte & 0x0F : byte >> 4;
    }
    void Set(size_t row, uint8_t value);

    std::deque<uint8_t> bytes_;
    size_t size_ = 0;
};
