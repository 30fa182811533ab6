// SPDX-License-Identifier: MIT
// A list of row indices in strictly ascending order, kept as runs of consecutive rows: the rows
// the list shows (every row, without the exclusive option: one run whatever the count) and the
// link events. It reads as a deque of indices does: by position, from the front, and with
// random-access iterators for a binary search.
//
// A run is 8 bytes; every 64th run's position is kept, so that a position is found by a binary
// search and a walk over at most 64 runs; an iterator steps from run to run.
//
// Plain data; one thread writes, and readers read while it does not.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <iterator>

class RowRunList {
  public:
    RowRunList() = default;
    RowRunList(std::initializer_list<int32_t> rows) {
        for (int32_t row : rows)
            push_back(row);
    }

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    // The row at a position (below size()).
    int32_t operator[](size_t position) const;
    int32_t back() const { return runs_.back().first + runs_.back().count - 1; }
    // Appends a row after the last one (rows ascend).
    void push_back(int32_t row);
    // Appends count rows from first on (first after the last one).
    void push_run(int32_t first, int32_t count);
    // Keeps the first count rows (count at most size()).
    void resize(size_t count);
    // Puts the rows of with in the place of those at positions first to last - 1 (the rows
    // ascend as before).
    void splice(size_t first, size_t last, const RowRunList& with);
    void clear();
    void swap(RowRunList& other) noexcept;
    bool operator==(const RowRunList& other) const;

    // Runs held, for memory accounting.
    size_t RunCount() const { return runs_.size(); }

    class const_iterator {
      public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = int32_t;
        using difference_type = std::ptrdiff_t;
        using pointer = const int32_t*;
        using reference = int32_t;

        const_iterator() = default;
        int32_t operator*() const { return list_->runs_[run_].first + offset_; }
        int32_t operator[](difference_type n) const { return *(*this + n); }
        const_iterator& operator++();
        const_iterator operator++(int) {
            const_iterator before = *this;
            ++*this;
            return before;
        }
        const_iterator& operator--() { return *this -= 1; }
        const_iterator& operator+=(difference_type n);
        const_iterator& operator-=(difference_type n) { return *this += -n; }
        friend const_iterator operator+(const_iterator it, difference_type n) { return it += n; }
        friend const_iterator operator+(difference_type n, const_iterator it) { return it += n; }
        friend const_iterator operator-(const_iterator it, difference_type n) { return it -= n; }
        difference_type operator-(const const_iterator& other) const {
            return static_cast<difference_type>(position_) -
                   static_cast<difference_type>(other.position_);
        }
        bool operator==(const const_iterator& other) const { return position_ == other.position_; }
        auto operator<=>(const const_iterator& other) const {
            return position_ <=> other.position_;
        }

      private:
        friend class RowRunList;
        const_iterator(const RowRunList* list, size_t position);
        const RowRunList* list_ = nullptr;
        size_t position_ = 0;
        size_t run_ = 0;      // the run of position_ (runs_.size() at the end)
        int32_t offset_ = 0;  // within it
    };
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, size_); }

  private:
    static constexpr size_t kIndexEvery = 64;
    struct Run {
        int32_t first;
        int32_t count;
    };
    // The run that holds position, and the position of its first row.
    void Locate(size_t position, size_t& run, size_t& runStart) const;

    std::deque<Run> runs_;
    std::deque<size_t> index_;  // the position of the first row of every kIndexEvery-th run
    size_t size_ = 0;
};
