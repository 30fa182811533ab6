// SPDX-License-Identifier: MIT
#include "gui/model/rows/row_runs.h"

#include <algorithm>
#include <cassert>

// Stores ascending rows as runs of a first row and a count, and turns positions into rows by way
// of Locate, which operator[], resize and the iterators share. Appending extends the last run when
// the row follows it directly and opens a new one otherwise, so no run is empty and no two could
// be joined. The index gets the start position of runs 0, 64, 128 and so on, and must change
// together with the runs. Locate needs a position below the size, or its walk would leave the
// runs.
void RowRunList::Locate(size_t position, size_t& run, size_t& runStart) const {
    // The last indexed run at or before position, then a short walk.
    const auto after = std::upper_bound(index_.begin(), index_.end(), position);
    const size_t indexed = static_cast<size_t>(after - index_.begin()) - 1;
    run = indexed * kIndexEvery;
    runStart = index_[indexed];
    while (runStart + static_cast<size_t>(runs_[run].count) <= position) {
        runStart += static_cast<size_t>(runs_[run].count);
        ++run;
    }
}

int32_t RowRunList::operator[](size_t position) const {
    assert(position < size_);
    size_t run = 0;
    size_t runStart = 0;
    Locate(position, run, runStart);
    // With runs {5, 3} and {20, 2}, position 3 falls in the second run, which starts at position
    // 3, and gives row 20.
    return runs_[run].first + static_cast<int32_t>(position - runStart);
}

void RowRunList::push_back(int32_t row) {
    if (!runs_.empty() && row == back() + 1) {
        ++runs_.back().count;
    } else {
        assert(runs_.empty() || row > back());
        // size_ is still the count before this row, which is the position where the new run
        // starts.
        if (runs_.size() % kIndexEvery == 0) index_.push_back(size_);
        runs_.push_back({row, 1});
    }
    ++size_;
}

void RowRunList::push_run(int32_t first, int32_t count) {
    // An empty run would make back() wrong and would stop an iterator from stepping on to the next
    // run.
    if (count <= 0) return;
    if (!runs_.empty() && first == back() + 1) {
        runs_.back().count += count;
    } else {
        assert(runs_.empty() || first > back());
        if (runs_.size() % kIndexEvery == 0) index_.push_back(size_);
        runs_.push_back({first, count});
    }
    size_ += static_cast<size_t>(count);
}

void RowRunList::resize(size_t count) {
    assert(count <= size_);
    if (count == 0) {
        clear();
        return;
    }
    size_t run = 0;
    size_t runStart = 0;
    // Looks up the last row kept: cutting runs {5, 3} and {20, 4} to 4 rows finds position 3 in
    // the second run, whose count becomes 4 - 3 = 1.
    Locate(count - 1, run, runStart);
    runs_.resize(run + 1);
    runs_.back().count = static_cast<int32_t>(count - runStart);
    // Rounds up to one entry for each 64 runs begun: 64 runs keep 1 entry, 65 keep 2.
    index_.resize((runs_.size() + kIndexEvery - 1) / kIndexEvery);
    size_ = count;
}

// Builds the result in a new list, so that runs meeting at the seams are joined and the index is
// made afresh. The kept rows are copied one by one, so the cost grows with their number.
void RowRunList::splice(size_t first, size_t last, const RowRunList& with) {
    RowRunList joined;
    for (const_iterator it = begin(), stop = begin() + static_cast<std::ptrdiff_t>(first);
         it != stop; ++it)
        joined.push_back(*it);
    for (const Run& run : with.runs_)
        joined.push_run(run.first, run.count);
    for (const_iterator it = begin() + static_cast<std::ptrdiff_t>(last); it != end(); ++it)
        joined.push_back(*it);
    swap(joined);
}

void RowRunList::clear() {
    std::deque<Run>().swap(runs_);
    std::deque<size_t>().swap(index_);
    size_ = 0;
}

void RowRunList::swap(RowRunList& other) noexcept {
    runs_.swap(other.runs_);
    index_.swap(other.index_);
    std::swap(size_, other.size_);
}

bool RowRunList::operator==(const RowRunList& other) const {
    if (size_ != other.size_ || runs_.size() != other.runs_.size()) return false;
    // The same rows always form the same runs, so comparing runs is enough.
    for (size_t i = 0; i < runs_.size(); ++i)
        if (runs_[i].first != other.runs_[i].first || runs_[i].count != other.runs_[i].count)
            return false;
    return true;
}

RowRunList::const_iterator::const_iterator(const RowRunList* list, size_t position)
    : list_(list), position_(position) {
    if (position >= list->size_) {
        run_ = list->runs_.size();
        return;
    }
    size_t runStart = 0;
    list->Locate(position, run_, runStart);
    offset_ = static_cast<int32_t>(position - runStart);
}

RowRunList::const_iterator& RowRunList::const_iterator::operator++() {
    ++position_;
    if (++offset_ == list_->runs_[run_].count) {
        ++run_;
        offset_ = 0;
    }
    return *this;
}

// Looks the new position up afresh, so a jump, and also a step back, costs a search where ++ does
// not.
RowRunList::const_iterator& RowRunList::const_iterator::operator+=(difference_type n) {
    *this = const_iterator(list_, static_cast<size_t>(static_cast<difference_type>(position_) + n));
    return *this;
}
