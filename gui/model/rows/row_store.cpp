// SPDX-License-Identifier: MIT
#include "gui/model/rows/row_store.h"

#include "gui/model/rows/row_pager.h"

#include <algorithm>
#include <cassert>
#include <cstring>

// Serves the text, level, time and kind of rows from memory, or from the pager for rows before the
// first one held. Row numbers do not change when rows are evicted: each list has a first_ to
// subtract, and EvictBefore and BeginPaged move these together, so a pager must be set before any
// of them leaves 0. Texts lie end to end in blocks, and a location holds the block's number in its
// high 32 bits and the offset in its low 32. Only the last row can grow or shrink, as its text
// ends the last block.
int32_t RowTimeList::operator[](size_t row) const {
    if (row < first_) return pager_->Time(static_cast<int32_t>(row));
    return times_[row - first_];
}

void RowTimeList::clear() {
    std::deque<int32_t>().swap(times_);
    first_ = 0;
}

void RowStore::EvictBefore(int32_t row) {
    if (pager_ == nullptr) return;
    // Evicts only rows the pager can give back, and keeps the last row, which may still grow. With
    // row 500, slices up to 400 and 1000 rows in all, rows before 400 go.
    const int32_t upTo = std::min({row, pager_->PagedEnd(), RowCount() - 1});
    if (upTo <= FirstResident()) return;
    // Taken before evict_before moves rowText.first_, as the times must lose the same number of
    // rows.
    const size_t count = static_cast<size_t>(upTo) - rowText.first_;
    rowText.evict_before(static_cast<size_t>(upTo));
    rowTime.times_.erase(rowTime.times_.begin(), rowTime.times_.begin() + static_cast<long>(count));
    rowTime.first_ = static_cast<size_t>(upTo);
    rowValues.EvictBefore(upTo);
}

// Starts an empty store with count rows that exist only in the pager: with a count of 1000, the
// first row appended is row 1000.
void RowStore::BeginPaged(std::shared_ptr<const RowPager> pager, int32_t count, bool listed) {
    assert(RowCount() == 0);
    SetPager(std::move(pager));
    rowText.first_ = rowTime.first_ = static_cast<size_t>(count);
    rowValues.firstResident_ = count;
    // Matches are kept for paged rows too, so this list is never offset by a first row.
    rowMatch.assign(static_cast<size_t>(count), kNotMatched);
    if (listed) visibleRows.push_run(0, count);
    eventsListed_ = false;
}

bool RowStore::IsLinkEvent(int32_t row) const {
    if (!eventsListed_ && row >= 0 && row < FirstResident() && pager_ != nullptr) {
        // Rows of an opened capture, which no list holds.
        return pager_->IsLinkEvent(row);
    }
    // Rows evicted after being built here stay in this list, so they need no page.
    return HoldsRow(linkEvents, row);
}

std::string_view RowTextArena::body(size_t row) const {
    if (row < first_) return pager_->Body(static_cast<int32_t>(row));
    const uint64_t at = locations_[row - first_];
    const Block& block = block_of(at);
    // The cast drops the block number and leaves the offset.
    const size_t begin = static_cast<uint32_t>(at);
    return {block.bytes.get() + begin, end_of(row) - begin};
}

bool RowTextArena::is_text(size_t row) const {
    if (row < first_) return pager_->IsTextRow(static_cast<int32_t>(row));
    return levels_[row - first_] == kTextRow;
}

int32_t RowTextArena::level(size_t row) const {
    if (row < first_) return pager_->Level(static_cast<int32_t>(row));
    // A byte below kTextRow is the level itself, kTextRow marks a text row, which has level 0, and
    // the remaining value sends the lookup to deepLevels_.
    const uint8_t level = levels_[row - first_];
    if (level == kTextRow) return 0;
    if (level < kTextRow) return level;
    // Rows are appended in order, so the entries are sorted, and push_back made one for each deep
    // row; the result needs no check.
    const auto deep = std::lower_bound(
        deepLevels_.begin(), deepLevels_.end(), row,
        [](const std::pair<size_t, int32_t>& entry, size_t r) { return entry.first < r; });
    return deep->second;
}

std::string_view RowTextArena::text(size_t row, std::string& scratch, size_t maxBytes) const {
    const std::string_view rowBody = body(row);
    const int32_t rowLevel = level(row);
    // Without an indent the view points into the stored text and scratch is untouched; otherwise
    // it points into scratch and lasts until that changes.
    if (rowLevel == 0) return rowBody.substr(0, maxBytes);
    scratch.clear();
    AppendLevelIndent(scratch, rowLevel);
    if (scratch.size() >= maxBytes) {
        scratch.resize(maxBytes);
        return scratch;
    }
    // maxBytes covers the indent as well: with a limit of 10 and an indent of 4 bytes, at most 6
    // bytes of the body follow.
    scratch.append(rowBody.substr(0, maxBytes - scratch.size()));
    return scratch;
}

// No length is stored: a row ends where the next one begins if both are in the same block, and
// otherwise at the end of the block's used part.
size_t RowTextArena::end_of(size_t row) const {
    const size_t i = row - first_;
    const uint64_t at = locations_[i];
    if (i + 1 < locations_.size() && (locations_[i + 1] >> 32) == (at >> 32))
        return static_cast<uint32_t>(locations_[i + 1]);
    return block_of(at).used;
}

void RowTextArena::evict_before(size_t row) {
    // At least one row must remain, since the first location left decides which blocks can go.
    const size_t count = row - first_;
    locations_.erase(locations_.begin(), locations_.begin() + static_cast<long>(count));
    levels_.erase(levels_.begin(), levels_.begin() + static_cast<long>(count));
    first_ = row;
    deepLevels_.erase(deepLevels_.begin(),
                      std::lower_bound(deepLevels_.begin(), deepLevels_.end(), row,
                                       [](const std::pair<size_t, int32_t>& entry, size_t r) {
                                           return entry.first < r;
                                       }));
    // The blocks before the first row still held go with their rows.
    const size_t firstNeeded = locations_.front() >> 32;
    // Counting the dropped blocks keeps the numbers in the locations valid: with firstBlock_ at 3,
    // block 5 is blocks_[2].
    while (firstBlock_ < firstNeeded) {
        blocks_.pop_front();
        ++firstBlock_;
    }
}

void RowTextArena::make_room(size_t extra) {
    Block* last = blocks_.empty() ? nullptr : &blocks_.back();
    if (last != nullptr && last->capacity - last->used >= extra) return;

    // The growing last row (always in the last block) moves into a new block; earlier rows
    // never move. A row larger than a block gets a block of its own size, doubled as it grows.
    assert(last != nullptr && (locations_.back() >> 32) == firstBlock_ + blocks_.size() - 1);
    const size_t begin = static_cast<uint32_t>(locations_.back());
    const size_t carried = last->used - begin;
    Block block;
    block.capacity = std::max(kBlockSize, 2 * (carried + extra));
    block.bytes.reset(new char[block.capacity]);
    std::memcpy(block.bytes.get(), last->bytes.get() + begin, carried);
    block.used = carried;
    if (begin == 0) {
        // The row had the block to itself: replace it rather than leave it empty behind.
        *last = std::move(block);
        return;
    }
    // The row before now ends its block, and end_of takes that end from used, so the moved text
    // must no longer count.
    last->used = begin;
    // The new block is not in the list yet, so the size is its index.
    locations_.back() = location(firstBlock_ + blocks_.size(), 0);
    blocks_.push_back(std::move(block));
}

void RowTextArena::push_text_back(std::string_view text) {
    push_back(text, 0);
    // Replaces the byte for level 0 that push_back stored.
    levels_.back() = kTextRow;
}

void RowTextArena::push_back(std::string_view text, int32_t level) {
    level = std::max(level, 0);
    // The row is not added yet, so size() is its own number.
    if (level >= kTextRow) deepLevels_.emplace_back(size(), level);
    levels_.push_back(level < kTextRow ? static_cast<uint8_t>(level) : kDeepLevel);
    // A new row never carries earlier rows along: it starts a block of its own when the
    // last block is too full for it.
    if (blocks_.empty() || blocks_.back().capacity - blocks_.back().used < text.size()) {
        Block block;
        block.capacity = std::max(kBlockSize, text.size());
        block.bytes.reset(new char[block.capacity]);
        blocks_.push_back(std::move(block));
    }
    Block& block = blocks_.back();
    locations_.push_back(location(firstBlock_ + blocks_.size() - 1, block.used));
    // An empty view may have a null pointer, which memcpy must not be given.
    if (!text.empty()) std::memcpy(block.bytes.get() + block.used, text.data(), text.size());
    block.used += text.size();
}

void RowTextArena::append_to_last(std::string_view text) {
    assert(!locations_.empty());
    if (text.empty()) return;
    make_room(text.size());
    // Fetched after make_room, which may have moved the row to a new last block.
    Block& block = blocks_.back();
    std::memcpy(block.bytes.get() + block.used, text.data(), text.size());
    block.used += text.size();
}

void RowTextArena::erase_in_last(size_t offset, size_t count) {
    assert(!locations_.empty());
    Block& block = blocks_.back();
    char* row = block.bytes.get() + static_cast<uint32_t>(locations_.back());
    const size_t length = static_cast<size_t>(block.bytes.get() + block.used - row);
    assert(offset + count <= length);
    // The ranges can overlap, hence memmove: taking 2 characters at offset 1 from "abcdef" moves
    // "def" down and leaves "adef".
    std::memmove(row + offset, row + offset + count, length - offset - count);
    block.used -= count;
}

void RowTextArena::clear() {
    // Give the memory back: a cleared trace may have held millions of rows.
    std::deque<Block>().swap(blocks_);
    std::deque<uint64_t>().swap(locations_);
    // Row and block numbers start from 0 again.
    first_ = firstBlock_ = 0;
    std::deque<uint8_t>().swap(levels_);
    std::vector<std::pair<size_t, int32_t>>().swap(deepLevels_);
}

// Counts what the text blocks have allocated, including their unused ends, but not the lists
// beside them.
size_t RowTextArena::capacity_bytes() const {
    size_t total = 0;
    for (const Block& b : blocks_)
        total += b.capacity;
    return total;
}
