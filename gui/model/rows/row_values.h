// SPDX-License-Identifier: MIT
// The typed values of the message rows: for each row that begins with a message number, that
// number and every argument as it arrived (type and raw payload, not its text), so that a plot
// can read the numbers and the row's details name the message without parsing row texts.
//
// A row's values are one record in a byte arena: the distance to the previous record's row and
// the row's shape, both as variable-length numbers, then the raw payloads of its arguments. A
// shape stands for the message number and the argument types in order (and the value of each
// message-number argument, which firmware uses as a label) and the message's text as the row
// shows it, so that rows of another definition of the same number (after the message files
// or the configuration changed) have shapes of their own: rows of one kind share one shape,
// kept once in a small table, so a record costs little more than its payload bytes (a message
// without arguments two or three bytes). Text rows have no record and cost nothing; every 64th
// record is remembered with its row, so that a row's record is found by a binary search and a short
// walk.
//
// Only the row opened last can grow, and only at the end of the arena. Rows are never removed
// one by one, only all together by clear; the records of rows the store lets go of
// (EvictBefore) are read through its pager (row_pager.h) from then on, from the page of their
// slice, their shapes made again in this table, so that a reader sees no difference.
//
// One thread writes (the GUI thread); once rows are paged out the shape table is locked, so that
// workers that walk the records of rows the pager gives (whose shapes they make here) may read at
// once while no row is written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/typed_value.h"

class RowPager;

// A lock that a move of its owner leaves behind: the moved object gets one of its own (no one
// holds a lock while its owner moves).
template <typename Mutex>
struct OwnLock {
    OwnLock() = default;
    OwnLock(OwnLock&&) noexcept {}
    OwnLock& operator=(OwnLock&&) noexcept { return *this; }
    mutable Mutex mutex;
};

class RowValues {
  public:
    // Arguments beyond this many in one row are not kept.
    static constexpr int kMaxArguments = 255;
    // Shapes beyond this many are not made: a row that would need a new one keeps the
    // arguments it had (only a stream of random bytes comes near it).
    static constexpr uint32_t kMaxShapes = 1u << 16;

    // Row row (the store's last row) has begun with message number message, shown as text
    // (the definition's text, or what stands for a number without one). Its record, without
    // arguments yet, is made at once; any row opened before is closed.
    void OpenRow(int32_t row, uint16_t message, std::string_view text = {});
    // A row has begun that is no message row: the open row, if any, is closed.
    void CloseRow() { open_ = false; }
    // An argument of the open row as received; nothing when no row is open. A string argument
    // (type 11) is kept as its type alone: its characters are in the row's text.
    void Append(const TypedValue& value);

    void clear();

    // The open row and its message number; -1 when none is open.
    int32_t OpenRowIndex() const { return open_ ? openRow_ : -1; }
    uint16_t OpenMessage() const { return openMessage_; }

    // Records kept, and the bytes they and the tables beside them take, for memory accounting.
    size_t RecordCount() const { return recordCount_; }
    size_t capacity_bytes() const;

    // One row's record as it stands: the payloads of its arguments follow one another.
    struct Record {
        int32_t row = -1;
        uint32_t shape = 0;
        const uint8_t* payload = nullptr;
    };

    // Where argument index (from 0) of a shape lies: its type and the offset of its payload in
    // the record's payload; type is kNoArgument when the shape has no such argument.
    static constexpr uint8_t kNoArgument = 0xFF;
    struct Slot {
        uint8_t type = kNoArgument;
        uint16_t offset = 0;
    };
    uint16_t Message(uint32_t shape) const {
        const std::shared_lock<std::shared_mutex> hold = ReadLock();
        return shapes_[shape].message;
    }
    // The message's text that rows of a shape show.
    const std::string& MessageText(uint32_t shape) const {
        const std::shared_lock<std::shared_mutex> hold = ReadLock();
        return texts_[shapes_[shape].text];
    }
    Slot ArgumentSlot(uint32_t shape, int index) const;
    // Argument index of a record as a typed value; false when the row has no such argument.
    bool Argument(const Record& record, int index, TypedValue& out) const;
    // Every argument of a record, in order.
    std::vector<TypedValue> Arguments(const Record& record) const;
    size_t ShapeCount() const {
        const std::shared_lock<std::shared_mutex> hold = ReadLock();
        return shapes_.size();
    }
    // Counts the clears: shape numbers are reused after one, so whatever was kept of a shape
    // before it no longer holds.
    uint32_t Generation() const { return generation_; }

    // Walks the records in row order from the first one at or after a row. Valid until the
    // arena next changes.
    class Cursor {
      public:
        // The record at the cursor; false when there is none (the walk has ended).
        bool Get(Record& out) const;
        void Next();

      private:
        friend class RowValues;
        const RowValues* values_ = nullptr;  // whose records it walks
        size_t block_ = 0;
        size_t offset_ = 0;
        int32_t row_ = -1;  // row of the record at the cursor
        // Walking a page of the store's pager: the store, the page (kept while walked) and the
        // store's row of the page's row 0.
        const RowValues* store_ = nullptr;
        std::shared_ptr<const void> page_;
        int32_t pageFirst_ = 0;
        int32_t pageEnd_ = 0;  // the store's row after the page's last
    };
    Cursor Seek(int32_t row) const;
    // The record of a row; false when the row has none.
    bool Find(int32_t row, Record& out) const;

  private:
    friend struct RowStore;
    // Rows before row are read through pager from now on, and their records go.
    void EvictBefore(int32_t row);
    // The cursor at the first record at or after row of the pages from the page of row on.
    Cursor SeekPaged(int32_t row) const;
    // Moves the cursor on to the next page, or to the records held here, after its page ended.
    void NextPage(Cursor& cursor) const;
    // A page's shape as a shape of this table (kNoShape when the table is full).
    uint32_t MapShape(const RowValues& page, int32_t pageFirst, uint32_t shape) const;
    uint32_t MapShapeLocked(const RowValues& page, int32_t pageFirst, uint32_t shape) const;
    // ShapeFor with the root's text given.
    uint32_t ShapeOf(uint32_t parent, uint16_t message, uint8_t type, uint16_t label,
                     uint32_t text);

    static constexpr size_t kBlockSize = 1u << 20;
    static constexpr size_t kCheckpointEvery = 64;
    static constexpr uint32_t kNoShape = UINT32_MAX;

    struct Shape {
        uint32_t parent = kNoShape;  // the shape without the last argument; none for a bare message
        uint16_t message = 0;
        uint8_t type = 0xFF;       // of the last argument
        uint8_t count = 0;         // arguments
        uint16_t value = 0;        // the message number: of the row, or of the last argument
        uint16_t payloadSize = 0;  // bytes of all payloads
        uint16_t lastOffset = 0;   // where the last argument's payload begins
        uint32_t text = 0;         // the message's text, in texts_
        // The shape that followed this one last time, which rows of one kind repeat: found
        // again without the hash table.
        uint32_t next = kNoShape;
    };
    struct Block {
        std::unique_ptr<uint8_t[]> bytes;
        size_t used = 0;
    };
    struct Checkpoint {
        int32_t row;
        uint32_t block;
        uint32_t offset;
    };

    // The shape after parent with the argument value; kNoShape as parent gives the bare
    // message's shape, of the open row's text.
    uint32_t ShapeFor(uint32_t parent, uint16_t message, const TypedValue& value);
    // The number of a message's text in texts_, made when it is new.
    uint32_t TextNumber(uint16_t message, std::string_view text);
    // Decodes the record header at a place: its row from the previous row, its shape, and
    // where its payload begins; returns the record's end.
    size_t ReadHeader(const uint8_t* at, int32_t previousRow, int32_t& row, uint32_t& shape,
                      size_t& payloadAt) const;
    // Writes the open row's record anew with shape, payload bytes added at its end; the record
    // moves to a new block when its own is too full.
    void WriteOpenRecord(uint32_t shape, const uint8_t* extra, size_t extraSize);

    // The readers' hold on the shape table. Only once rows are paged out do workers add shapes
    // (a walk of paged records maps their shapes here) while others read; before, the table
    // changes only on the GUI thread, never while workers read the rows (the jobs that use
    // the rows hold new data back), and readers on eight workers would only contend for the
    // lock, several times a row.
    std::shared_lock<std::shared_mutex> ReadLock() const {
        return firstResident_ > 0 ? std::shared_lock<std::shared_mutex>(shapesLock_.mutex)
                                  : std::shared_lock<std::shared_mutex>();
    }

    // Deques, so that a text or a shape stays where it is while others are added.
    OwnLock<std::shared_mutex> shapesLock_;
    std::deque<Shape> shapes_;
    // (parent, last argument's type and message value) or (no parent, message) -> shape.
    std::unordered_map<uint64_t, uint32_t> shapeIndex_;
    // The message texts of the shapes, each once, and the text each message number had last
    // (up to the highest number seen).
    static constexpr uint32_t kNoText = UINT32_MAX;
    std::deque<std::string> texts_;
    std::unordered_map<std::string, uint32_t> textIndex_;
    std::vector<uint32_t> lastText_;
    const RowPager* pager_ = nullptr;
    int32_t firstResident_ = 0;  // rows before are read through pager_
    size_t firstBlock_ = 0;      // blocks let go of; block numbers count from the first made
    std::deque<Block> blocks_;
    std::deque<Checkpoint> checkpoints_;
    // Each page's shapes as shapes of this table, by the page's first row.
    OwnLock<std::mutex> mappedLock_;
    mutable std::unordered_map<int32_t, std::vector<uint32_t>> mapped_;
    size_t recordCount_ = 0;
    uint32_t generation_ = 0;

    bool open_ = false;
    int32_t openRow_ = -1;
    uint16_t openMessage_ = 0;
    uint32_t openTextNumber_ = 0;  // the number of the open row's message text
    bool openHasRecord_ = false;   // the open row's record is the last one in the arena
    uint32_t openShape_ = kNoShape;
    size_t openOffset_ = 0;       // where the open row's record begins in the last block
    size_t openHeaderSize_ = 0;   // bytes of its row distance and shape number
    int32_t lastRecordRow_ = -1;  // row of the last record; -1 before the first
    int32_t beforeLastRow_ = -1;  // row of the record before it
};
