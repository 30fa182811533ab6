// SPDX-License-Identifier: MIT
// The viewer's trace rows: every row's text and time, which filter its text matched, and which
// rows the list shows.
//
// A row's text is its level indentation (as AppendLevelIndent writes it) followed by its body:
// bytes exactly as decoded (message text, values, plain characters with their control
// characters). The store keeps the level, a byte for most rows, not the indentation, which a
// deeply nested trace would otherwise repeat in every row; everything that reads a row's text
// (the list, the filters, the search, saved files) gets the indentation put back in front. The
// bodies live in a byte arena of fixed-size blocks with one 64-bit location per row, so ten
// million rows of forty bytes take about half a gigabyte and appending never moves more than
// the growing last row. Rows are never removed one by one, only all together by Clear.
//
// Each row keeps one byte saying which filter its text matched when it was last matched
// (row_filter.h matches rows): the colours of the list, the time-line's bands and the exclusive
// listing all read it, so a row's expressions run once, not on every paint. A row starts
// unmatched and becomes unmatched again whenever text is appended to it.
//
// A row may be a link event: what the link reported between the bytes ("Port /dev/ttyUSB0
// lost", "Port /dev/ttyUSB0 reopened", bytes lost), not what the firmware sent. Such rows are
// few; their indices are kept in linkEvents. They match no filter (their rowMatch byte is
// always kNoFilter), the list draws them apart and trace files mark them (kLinkEventMarker).
//
// Invariants: rowText, rowTime and rowMatch always have the same count; visibleRows and
// linkEvents hold row indices in strictly ascending order (the caller keeps that order when
// it lists a row).
//
// GUI thread only; no locking. The one exception: a FilterPass (filter_pass.h) reads the texts
// on its worker threads while the GUI thread leaves them unchanged.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/level_marks.h"
#include "gui/model/rows/row_matches.h"
#include "gui/model/rows/row_runs.h"
#include "gui/model/rows/row_values.h"

// The bytes in front of a field row, once per nesting level: a space, » in Windows-1252, and two
// spaces. Trace files count the marker byte to save a row's level.
inline constexpr std::string_view levelIndent{"\x20\xBB\x20\x20", 4};
inline constexpr char kLevelMarker = levelIndent[1];

// Appends the indentation of a row at level: levelIndent once per level, at most
// kMaxShownLevel times, then the levels beyond as "[+N] ".
inline void AppendLevelIndent(std::string& out, int32_t level) {
    append_level_marks(out, level, levelIndent);
}

// What sets a link event apart from the firmware's rows where only text can: in front of its
// text in the list's message column and in trace files (level 0 there).
inline constexpr std::string_view kLinkEventMarker{"\xE2\x97\x86 "};  // "◆ "

class RowPager;

// Listed rows and link events: runs of consecutive rows (row_runs.h), so that listing every row
// costs nothing per row, and appending costs the same at a billion rows as at ten.
using RowIndexList = RowRunList;  // row indices

// The row times, in milliseconds: a deque of the rows in memory, and the rows before them read
// through the store's pager (row_pager.h). Named as the standard containers are.
class RowTimeList {
  public:
    RowTimeList() = default;
    RowTimeList(std::initializer_list<int32_t> times) : times_(times) {}
    size_t size() const { return first_ + times_.size(); }
    bool empty() const { return size() == 0; }
    int32_t operator[](size_t row) const;
    int32_t back() const { return times_.back(); }
    void push_back(int32_t time) { times_.push_back(time); }
    void clear();

    class const_iterator {
      public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = int32_t;
        using difference_type = std::ptrdiff_t;
        using pointer = const int32_t*;
        using reference = int32_t;
        const_iterator(const RowTimeList* list, size_t at) : list_(list), at_(at) {}
        int32_t operator*() const { return (*list_)[at_]; }
        const_iterator& operator++() {
            ++at_;
            return *this;
        }
        difference_type operator-(const const_iterator& other) const {
            return static_cast<difference_type>(at_) - static_cast<difference_type>(other.at_);
        }
        bool operator==(const const_iterator& other) const { return at_ == other.at_; }

      private:
        const RowTimeList* list_;
        size_t at_;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }
    bool operator==(const RowTimeList& other) const {
        return size() == other.size() && std::equal(begin(), end(), other.begin());
    }

  private:
    friend struct RowStore;
    const RowPager* pager_ = nullptr;
    size_t first_ = 0;  // rows before times_, read through pager_
    std::deque<int32_t> times_;
};

// Whether an ascending list of row indices holds row.
inline bool HoldsRow(const RowIndexList& rows, int64_t row) {
    if (rows.empty() || row > rows.back()) return false;
    const auto at = std::lower_bound(rows.begin(), rows.end(), row);
    return at != rows.end() && *at == row;
}

// What a row's byte in rowMatch says: the index 0 to 4 of the first filter that matched its
// text, kNoFilter when none did, or kNotMatched when the row has not been matched since it was
// added or last grew. kNoFilter is also the time-line's class of rows that match no filter.
inline constexpr uint8_t kNoFilter = 5;
inline constexpr uint8_t kNotMatched = RowMatchList::kNotMatchedValue;

// The row texts: each row's level and its body, the bodies in a byte arena in blocks of
// kBlockSize bytes (a longer row gets a block of its own; a body is at most 4 GiB). Only the
// last row can grow. Its methods are named as the standard containers' are, like the row-time
// and listed-row deques beside it in RowStore.
class RowTextArena {
  public:
    static constexpr size_t kBlockSize = 4u << 20;

    // Rows before the first one in memory are read through the store's pager (row_pager.h): a
    // view of such a row lives as the pager says.
    size_t size() const { return first_ + locations_.size(); }
    bool empty() const { return size() == 0; }
    // The row's body: its text after the indentation.
    std::string_view body(size_t row) const;
    // The row's nesting level, 0 or more.
    int32_t level(size_t row) const;
    // Whether the row holds plain characters from the target (a text row, at level 0) rather
    // than fields.
    bool is_text(size_t row) const;
    // The row's text, its indentation and its body, cut after maxBytes bytes: the body itself
    // (no copy) for a row at level 0, else composed in scratch. The view lives as long as the
    // row and scratch stay unchanged.
    std::string_view text(size_t row, std::string& scratch, size_t maxBytes = SIZE_MAX) const;
    // The row's whole text, as a copy of its own.
    std::string text(size_t row) const {
        std::string scratch;
        return std::string(text(row, scratch));
    }

    // Appends a row with this body at level (a level below 0 counts as 0); a text row stands at
    // level 0.
    void push_back(std::string_view body, int32_t level = 0);
    void push_text_back(std::string_view body);
    // Appends to the last row's body in place; the arena must not be empty.
    void append_to_last(std::string_view text);
    // Removes count bytes at offset from the last row's body (offset + count within it).
    void erase_in_last(size_t offset, size_t count);
    void clear();

    // Bytes held in blocks, for memory accounting.
    size_t capacity_bytes() const;

  private:
    friend struct RowStore;
    // Lets go of the rows before row, which the pager gives from now on.
    void evict_before(size_t row);

    // A level of kDeepLevel or more is kept in deepLevels_, the rest in their row's byte;
    // kTextRow marks a text row, which costs no byte more.
    static constexpr uint8_t kTextRow = 0xFE;
    static constexpr uint8_t kDeepLevel = 0xFF;

    struct Block {
        std::unique_ptr<char[]> bytes;
        size_t capacity = 0;
        size_t used = 0;
    };
    // Block index in the high 32 bits, byte offset in the low 32.
    static uint64_t location(size_t block, size_t offset) {
        return (static_cast<uint64_t>(block) << 32) | offset;
    }
    size_t end_of(size_t row) const;
    // Makes room for extra more bytes at the end of the last row, moving it to a new block
    // when its block is full.
    void make_room(size_t extra);

    Block& block_of(uint64_t at) { return blocks_[(at >> 32) - firstBlock_]; }
    const Block& block_of(uint64_t at) const { return blocks_[(at >> 32) - firstBlock_]; }

    const RowPager* pager_ = nullptr;
    size_t first_ = 0;       // rows before the ones in memory
    size_t firstBlock_ = 0;  // blocks let go of: locations count blocks from the first one made
    std::deque<Block> blocks_;
    std::deque<uint64_t> locations_;  // of the rows in memory
    std::deque<uint8_t> levels_;
    std::vector<std::pair<size_t, int32_t>> deepLevels_;  // (row, level), in row order
};

struct RowStore {
    RowTextArena rowText;
    RowTimeList rowTime;       // milliseconds
    RowMatchList rowMatch;     // which filter matched the row (kNoFilter, kNotMatched)
    RowIndexList visibleRows;  // list position -> row
    RowValues rowValues;       // message number and typed arguments of the message rows
    RowIndexList linkEvents;   // the rows that are link events

    // Appends a row with this body at level, not matched and not listed; returns its index.
    int32_t AppendRow(std::string_view body, int32_t time, int32_t level = 0) {
        rowText.push_back(body, level);
        return AppendedRow(time);
    }
    // Appends a text row (plain characters from the target) in the same way.
    int32_t AppendTextRow(std::string_view body, int32_t time) {
        rowText.push_text_back(body);
        return AppendedRow(time);
    }
    // Appends text to the last row's body; the row then needs matching again.
    void AppendToLastRow(std::string_view text) {
        if (text.empty()) return;
        rowText.append_to_last(text);
        rowMatch.back() = kNotMatched;
    }
    // Removes count bytes from the end of the last row, which then needs matching again.
    void TrimLastRow(size_t count) {
        const size_t length = rowText.body(rowText.size() - 1).size();
        rowText.erase_in_last(length - count, count);
        rowMatch.back() = kNotMatched;
    }
    int32_t RowCount() const { return static_cast<int32_t>(rowText.size()); }

    // Makes row, the last one, a link event; it matches no filter from now on.
    void MarkLinkEvent(int32_t row) {
        linkEvents.push_back(row);
        rowMatch[static_cast<size_t>(row)] = kNoFilter;
    }
    // A row the pager gives is a link event when its page says so.
    bool IsLinkEvent(int32_t row) const;

    void ListRow(int32_t row) { visibleRows.push_back(row); }
    int32_t ListedCount() const { return static_cast<int32_t>(visibleRows.size()); }

    // The row shown at a list position: the visibleRows entry, or the position itself beyond
    // the listed rows (the placeholder row of a continuation is counted before it is listed).
    int32_t RowAt(int32_t position) const {
        return position >= 0 && position < ListedCount()
                   ? visibleRows[static_cast<size_t>(position)]
                   : position;
    }
    bool HasText(int32_t row) const { return row >= 0 && row < RowCount(); }
    bool IsTextRow(int32_t row) const { return rowText.is_text(static_cast<size_t>(row)); }
    bool HasTime(int32_t row) const {
        return row >= 0 && row < static_cast<int32_t>(rowTime.size());
    }

    // The pager that gives the rows this store lets go of; null: every row stays.
    void SetPager(std::shared_ptr<const RowPager> pager) {
        pager_ = std::move(pager);
        rowText.pager_ = rowTime.pager_ = pager_.get();
        rowValues.pager_ = pager_.get();
    }
    const RowPager* Pager() const { return pager_.get(); }
    // The first row whose text and time are in memory.
    int32_t FirstResident() const { return static_cast<int32_t>(rowText.first_); }
    // Lets go of the texts, times and values of the rows before row (at most the pager's end,
    // before the last row), which the pager gives from now on.
    void EvictBefore(int32_t row);
    // An empty store begins with count rows that pager gives (a capture opened), not matched and
    // listed when listed is set. The link events among them are the pages' own.
    void BeginPaged(std::shared_ptr<const RowPager> pager, int32_t count, bool listed);

    void Clear() {
        rowText.clear();
        rowTime.clear();
        rowMatch.clear();
        RowIndexList().swap(visibleRows);
        RowIndexList().swap(linkEvents);
        rowValues.clear();
        SetPager(nullptr);
        eventsListed_ = true;
    }

  private:
    int32_t AppendedRow(int32_t time) {
        rowTime.push_back(time);
        rowMatch.push_back(kNotMatched);
        return static_cast<int32_t>(rowTime.size() - 1);
    }

    std::shared_ptr<const RowPager> pager_;
    bool eventsListed_ = true;  // linkEvents holds every link event, those paged too
};
