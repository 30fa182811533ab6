// SPDX-License-Identifier: MIT
#include "gui/model/rows/row_values.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "core/varint.h"
#include "core/wire.h"
#include "gui/model/rows/row_pager.h"
#include "gui/model/rows/row_store.h"

namespace {

// Keeps the message number and typed arguments of trace rows as compact records in byte blocks and
// reads them back by row. A record is a varint row step, a varint shape number and the payload
// bytes; shapes are shared between rows and chain from the last argument back to the bare message.
// OpenRow writes a bare record, and Append rewrites it with one argument more. Seek gives a Cursor
// whose Get and Next walk the records, first through the pager's pages for rows let go of, whose
// shapes MapShape turns into this table's numbers. shapesLock_ guards the shape and text tables,
// mappedLock_ those translations.
uint64_t ShapeKey(uint32_t parent, uint8_t type, uint16_t value) {
    return static_cast<uint64_t>(parent) << 24 | static_cast<uint64_t>(type) << 16 | value;
}

// The payload bytes a record keeps for an argument: message numbers live in the shape, strings
// in the row's text.
size_t KeptBytes(uint8_t type) {
    return type == wire::kMessage || type == wire::kString
               ? 0
               : static_cast<size_t>(wire::payload_size(type));
}

}  // namespace

// Rows must be opened in ascending order: a record stores its distance from the record before, and
// Seek searches the checkpoints as a sorted list. When the shape table is full the row gets no
// record, and the next record's distance simply spans it.
void RowValues::OpenRow(int32_t row, uint16_t message, std::string_view text) {
    open_ = true;
    openRow_ = row;
    openMessage_ = message;
    openHasRecord_ = false;
    openShape_ = kNoShape;
    // Every message row has a record, arguments or not, so that its number can be read back.
    openTextNumber_ = TextNumber(message, text);
    const uint32_t bare = ShapeFor(kNoShape, message, TypedValue{});
    if (bare == kNoShape) return CloseRow();
    WriteOpenRecord(bare, nullptr, 0);
    // Set after the write, because WriteOpenRecord reads the length of the payload already stored
    // from the old openShape_.
    openShape_ = bare;
}

uint32_t RowValues::TextNumber(uint16_t message, std::string_view text) {
    // The lock ends with this method. ShapeOf locks the same mutex, which one thread cannot hold
    // twice, so a text's number has to be fetched before ShapeOf runs.
    std::unique_lock<std::shared_mutex> hold(shapesLock_.mutex);
    // Mostly the text the number had last: one comparison, no hashing of the text.
    if (message < lastText_.size()) {
        const uint32_t last = lastText_[message];
        if (last != kNoText && texts_[last] == text) return last;
    } else {
        lastText_.resize(message + 1u, kNoText);
    }
    auto [found, added] =
        textIndex_.try_emplace(std::string(text), static_cast<uint32_t>(texts_.size()));
    if (added) texts_.emplace_back(text);
    lastText_[message] = found->second;
    return found->second;
}

uint32_t RowValues::ShapeFor(uint32_t parent, uint16_t message, const TypedValue& value) {
    const bool root = parent == kNoShape;
    const uint8_t type = root ? 0xFF : value.type;
    // A message number passed as an argument becomes part of the shape: rows passing message 3 and
    // rows passing message 4 get different shapes, and neither spends payload on it. Other
    // arguments share a shape whatever their value.
    const uint16_t label = root                     ? message
                           : type == wire::kMessage ? static_cast<uint16_t>(value.Unsigned())
                                                    : 0;
    return ShapeOf(parent, message, type, label, openTextNumber_);
}

uint32_t RowValues::ShapeOf(uint32_t parent, uint16_t message, uint8_t type, uint16_t label,
                            uint32_t text) {
    std::unique_lock<std::shared_mutex> hold(shapesLock_.mutex);
    const bool root = parent == kNoShape;
    if (!root) {
        // next is the child last used under this parent, so a run of rows with the same argument
        // types skips the hash lookup.
        const uint32_t next = shapes_[parent].next;
        if (next != kNoShape && shapes_[next].type == type && shapes_[next].value == label)
            return next;
    }
    // A bare message's key takes its text's number where a parent would stand: shape numbers
    // stay below kMaxShapes, so the two never meet.
    const uint64_t key = ShapeKey(root ? kMaxShapes + text : parent, type, label);
    if (const auto found = shapeIndex_.find(key); found != shapeIndex_.end()) {
        if (!root) shapes_[parent].next = found->second;
        return found->second;
    }
    // A full table refuses new shapes only; rows whose shapes exist were answered above and are
    // still recorded.
    if (shapes_.size() >= kMaxShapes) return kNoShape;

    Shape shape;
    shape.parent = parent;
    shape.message = message;
    shape.type = type;
    shape.value = label;
    shape.text = root ? text : shapes_[parent].text;
    if (!root) {
        // Offsets add up along the chain: a 4-byte value, a string and a 2-byte value lie at
        // offsets 0, 4 and 4, and the payload is 6 bytes, since the string keeps none.
        const Shape& before = shapes_[parent];
        shape.count = static_cast<uint8_t>(before.count + 1);
        shape.lastOffset = before.payloadSize;
        shape.payloadSize = static_cast<uint16_t>(before.payloadSize + KeptBytes(type));
    }
    const auto index = static_cast<uint32_t>(shapes_.size());
    shapes_.push_back(shape);
    shapeIndex_.emplace(key, index);
    if (!root) shapes_[parent].next = index;
    return index;
}

void RowValues::Append(const TypedValue& value) {
    if (!open_) return;
    const uint32_t parent = openShape_;
    // A row that cannot take this argument keeps none of the later ones either, so that the
    // arguments it has keep their numbers.
    if (shapes_[parent].count >= kMaxArguments) return CloseRow();
    const uint32_t shape = ShapeFor(parent, openMessage_, value);
    if (shape == kNoShape) return CloseRow();
    WriteOpenRecord(shape, value.raw, KeptBytes(value.type));
    openShape_ = shape;
}

// Writes the open row's record, or rewrites it under a longer shape with extra appended to its
// payload. The open record is the last one in the last block, so it can grow without moving any
// other.
void RowValues::WriteOpenRecord(uint32_t shape, const uint8_t* extra, size_t extraSize) {
    uint8_t header[2 * kMaxVarintBytes];
    // The step counts from the record before this one. On a rewrite lastRecordRow_ is already the
    // open row, so beforeLastRow_ stands in: with records at rows 5 and 8, row 8 stores 3 each
    // time.
    size_t headerSize = PutVarint(
        header, static_cast<uint64_t>(openRow_) -
                    static_cast<uint64_t>(openHasRecord_ ? beforeLastRow_ : lastRecordRow_));
    headerSize += PutVarint(header + headerSize, shape);
    const size_t oldPayload = openHasRecord_ ? shapes_[openShape_].payloadSize : 0;
    const size_t size = headerSize + oldPayload + extraSize;

    // Taken before openHeaderSize_ changes and before a block is added. Adding one leaves the old
    // block's bytes where they are, so the pointer holds for the copy.
    const uint8_t* oldPayloadAt =
        openHasRecord_ ? blocks_.back().bytes.get() + openOffset_ + openHeaderSize_ : nullptr;
    const size_t start = openHasRecord_ ? openOffset_ : blocks_.empty() ? 0 : blocks_.back().used;
    if (blocks_.empty() || start + size > kBlockSize) {
        // A record is far smaller than a block, so it never leaves its block empty behind.
        assert(!openHasRecord_ || openOffset_ > 0);
        // A new block; the open record, if it had begun, moves along and leaves its old place
        // free at the end of the block before.
        Block block;
        block.bytes.reset(new uint8_t[kBlockSize]);
        uint8_t* at = block.bytes.get();
        std::memcpy(at, header, headerSize);
        if (oldPayload > 0) std::memcpy(at + headerSize, oldPayloadAt, oldPayload);
        // Cutting the old block here keeps Cursor::Next from reading the abandoned copy as a
        // second record of the same row.
        if (openHasRecord_) blocks_.back().used = openOffset_;
        blocks_.push_back(std::move(block));
        openOffset_ = 0;
    } else {
        uint8_t* at = blocks_.back().bytes.get() + start;
        // Mostly the shape's number keeps its length and the payload stays where it is.
        if (oldPayload > 0 && at + headerSize != oldPayloadAt)
            std::memmove(at + headerSize, oldPayloadAt, oldPayload);
        // Written after the payload has moved: a child's shape number is higher than its parent's
        // and may need a longer varint, which would overwrite the first payload bytes.
        std::memcpy(at, header, headerSize);
        openOffset_ = start;
    }
    openHeaderSize_ = headerSize;
    Block& block = blocks_.back();
    if (extraSize > 0)
        std::memcpy(block.bytes.get() + openOffset_ + headerSize + oldPayload, extra, extraSize);
    block.used = openOffset_ + size;

    // Counts the blocks already let go of too, so the block numbers in checkpoints_ stay right
    // after EvictBefore.
    const auto blockIndex = static_cast<uint32_t>(firstBlock_ + blocks_.size() - 1);
    if (!openHasRecord_) {
        // The first record gets a checkpoint, as recordCount_ is 0 then. Rewrites of an open
        // record do not count again.
        if (recordCount_ % kCheckpointEvery == 0)
            checkpoints_.push_back({openRow_, blockIndex, static_cast<uint32_t>(openOffset_)});
        ++recordCount_;
        beforeLastRow_ = lastRecordRow_;
        lastRecordRow_ = openRow_;
        openHasRecord_ = true;
    } else if (!checkpoints_.empty() && checkpoints_.back().row == openRow_) {
        // The open record may just have moved to a new block, and its checkpoint must follow it.
        checkpoints_.back().block = blockIndex;
        checkpoints_.back().offset = static_cast<uint32_t>(openOffset_);
    }
}

// Returns the size of the whole record, header and payload, which is the distance to the next one.
// The payload's length is not stored in the record but comes from its shape.
size_t RowValues::ReadHeader(const uint8_t* at, int32_t previousRow, int32_t& row, uint32_t& shape,
                             size_t& payloadAt) const {
    uint64_t delta;
    uint64_t number;
    size_t n = GetVarint(at, delta);
    n += GetVarint(at + n, number);
    row = static_cast<int32_t>(static_cast<uint64_t>(previousRow) + delta);
    shape = static_cast<uint32_t>(number);
    payloadAt = n;
    const std::shared_lock<std::shared_mutex> hold = ReadLock();
    return n + shapes_[shape].payloadSize;
}

// Swapping with empty containers gives their memory back, which clearing a vector would not.
// lastRecordRow_ returns to -1, the row from which the first record's step is counted.
void RowValues::clear() {
    std::deque<Shape>().swap(shapes_);
    std::unordered_map<uint64_t, uint32_t>().swap(shapeIndex_);
    std::deque<std::string>().swap(texts_);
    std::unordered_map<std::string, uint32_t>().swap(textIndex_);
    std::vector<uint32_t>().swap(lastText_);
    std::deque<Block>().swap(blocks_);
    std::deque<Checkpoint>().swap(checkpoints_);
    mapped_.clear();
    pager_ = nullptr;
    firstResident_ = 0;
    firstBlock_ = 0;
    recordCount_ = 0;
    ++generation_;
    open_ = false;
    openHasRecord_ = false;
    openShape_ = kNoShape;
    lastRecordRow_ = -1;
    beforeLastRow_ = -1;
}

size_t RowValues::capacity_bytes() const {
    // The hash table: a pointer per bucket and a node of key, value and link per entry (an
    // empty one holds a single bucket in itself).
    const size_t index = shapeIndex_.empty()
                             ? 0
                             : shapeIndex_.bucket_count() * sizeof(void*) +
                                   shapeIndex_.size() * (sizeof(uint64_t) + 2 * sizeof(void*));
    size_t texts = texts_.size() * sizeof(std::string) + lastText_.capacity() * sizeof(uint32_t);
    for (const std::string& text : texts_)
        texts += 2 * text.capacity();  // the index keeps a copy
    return blocks_.size() * kBlockSize + shapes_.size() * sizeof(Shape) + index + texts +
           checkpoints_.size() * sizeof(Checkpoint);
}

// Walks from the last argument towards the bare message until the shape's count is index + 1: for
// index 1 of three arguments it goes from count 3 to count 2. An argument the row does not have
// gives an empty Slot.
RowValues::Slot RowValues::ArgumentSlot(uint32_t shape, int index) const {
    if (index < 0) return {};
    const std::shared_lock<std::shared_mutex> hold = ReadLock();
    while (shape != kNoShape && shapes_[shape].count > index + 1)
        shape = shapes_[shape].parent;
    if (shape == kNoShape || shapes_[shape].count != index + 1) return {};
    return {shapes_[shape].type, shapes_[shape].lastOffset};
}

bool RowValues::Argument(const Record& record, int index, TypedValue& out) const {
    const std::shared_lock<std::shared_mutex> hold = ReadLock();
    uint32_t shape = record.shape;
    while (shape != kNoShape && shapes_[shape].count > index + 1)
        shape = shapes_[shape].parent;
    if (index < 0 || shape == kNoShape || shapes_[shape].count != index + 1) return false;
    const Shape& s = shapes_[shape];
    out = TypedValue{};
    out.type = s.type;
    if (s.type == wire::kMessage) {
        // The number comes from the shape, low byte first, because the payload holds nothing for
        // it. A string likewise comes back with its type only.
        out.raw[0] = static_cast<uint8_t>(s.value);
        out.raw[1] = static_cast<uint8_t>(s.value >> 8);
    } else {
        std::memcpy(out.raw, record.payload + s.lastOffset, KeptBytes(s.type));
    }
    return true;
}

std::vector<TypedValue> RowValues::Arguments(const Record& record) const {
    // The lock is dropped before the loop, since Argument takes it again and one thread must not
    // hold it twice.
    size_t count;
    {
        const std::shared_lock<std::shared_mutex> hold = ReadLock();
        count = shapes_[record.shape].count;
    }
    std::vector<TypedValue> values(count);
    for (int i = 0; i < static_cast<int>(values.size()); ++i)
        Argument(record, i, values[static_cast<size_t>(i)]);
    return values;
}

// False at the end of the records, and also when a paged record's shape finds no room in this
// table. The payload points into the block and is not a copy.
bool RowValues::Cursor::Get(Record& out) const {
    if (values_ == nullptr || block_ >= values_->blocks_.size()) return false;
    const uint8_t* at = values_->blocks_[block_].bytes.get() + offset_;
    uint64_t delta;
    uint64_t shape;
    size_t n = GetVarint(at, delta);
    n += GetVarint(at + n, shape);
    out.row = row_;
    out.shape = static_cast<uint32_t>(shape);
    out.payload = at + n;
    if (store_ != nullptr) {
        // A page numbers its rows from 0 and has shapes of its own, so both are turned into this
        // store's numbers.
        out.row += pageFirst_;
        out.shape = store_->MapShape(*values_, pageFirst_, out.shape);
        if (out.shape == kNoShape) return false;
    }
    return true;
}

void RowValues::Cursor::Next() {
    if (values_ == nullptr) return;
    if (block_ >= values_->blocks_.size()) {
        if (store_ != nullptr) store_->NextPage(*this);
        return;
    }
    const auto& blocks = values_->blocks_;
    int32_t row;
    uint32_t shape;
    size_t payloadAt;
    // row_ is already this record's row, so the row ReadHeader derives from it is ignored; the
    // size is what counts.
    offset_ +=
        values_->ReadHeader(blocks[block_].bytes.get() + offset_, row_, row, shape, payloadAt);
    if (offset_ >= blocks[block_].used) {
        ++block_;
        offset_ = 0;
        if (block_ >= blocks.size()) {
            // NextPage replaces this whole cursor, page included, so nothing read from the old
            // page may be used after it.
            if (store_ != nullptr) store_->NextPage(*this);
            return;
        }
    }
    // The next record's row, from this one's.
    uint64_t delta;
    // Steps run on across block borders, so row_ carries over into a new block.
    GetVarint(blocks[block_].bytes.get() + offset_, delta);
    row_ = static_cast<int32_t>(static_cast<uint64_t>(row_) + delta);
}

// Stops at the first record at or after row, or at the end. With records at rows 5 and 8, Seek(6)
// gives row 8, which is why Find compares the row.
RowValues::Cursor RowValues::Seek(int32_t row) const {
    if (row < firstResident_ && pager_ != nullptr) return SeekPaged(row);
    Cursor cursor;
    cursor.values_ = this;
    if (blocks_.empty()) return cursor;
    // The last remembered record at or before row, else the first record.
    auto after = std::upper_bound(checkpoints_.begin(), checkpoints_.end(), row,
                                  [](int32_t r, const Checkpoint& c) { return r < c.row; });
    if (after == checkpoints_.begin()) {
        uint64_t delta;
        GetVarint(blocks_[0].bytes.get(), delta);
        // A first step of 6 means row 5.
        cursor.row_ = static_cast<int32_t>(delta - 1);  // the first record counts from row -1
    } else {
        --after;
        cursor.block_ = after->block - firstBlock_;
        cursor.offset_ = after->offset;
        cursor.row_ = after->row;
    }
    Record record;
    while (cursor.Get(record) && record.row < row)
        cursor.Next();
    return cursor;
}

bool RowValues::Find(int32_t row, Record& out) const {
    return Seek(row).Get(out) && out.row == row;
}

void RowValues::EvictBefore(int32_t row) {
    if (row <= firstResident_) return;
    firstResident_ = row;
    mapped_.clear();
    // The blocks before the last remembered record at or before row go; that record stays, so
    // that every walk starts from a row it knows.
    auto keep = std::upper_bound(checkpoints_.begin(), checkpoints_.end(), row,
                                 [](int32_t r, const Checkpoint& c) { return r < c.row; });
    if (keep == checkpoints_.begin()) return;
    --keep;
    // Whole blocks go, so the block that stays may still hold records before row; Seek walks past
    // them.
    while (firstBlock_ < keep->block && !blocks_.empty()) {
        blocks_.pop_front();
        ++firstBlock_;
    }
    checkpoints_.erase(checkpoints_.begin(), keep);
}

RowValues::Cursor RowValues::SeekPaged(int32_t row) const {
    const auto page = pager_->PageOf(row);
    // Without a page the walk goes on at the first row in memory, which Seek does not send back
    // here.
    if (page == nullptr) return Seek(firstResident_);
    const RowValues& values = page->rows->rowValues;
    Cursor cursor = values.Seek(row - page->first);
    cursor.store_ = this;
    cursor.page_ = page;
    cursor.pageFirst_ = page->first;
    // At least row + 1, so that NextPage moves forward even if the page ends at or before row.
    cursor.pageEnd_ = std::max(page->end, row + 1);
    if (cursor.block_ >= values.blocks_.size()) NextPage(cursor);
    return cursor;
}

void RowValues::NextPage(Cursor& cursor) const {
    const int32_t next = cursor.pageEnd_;
    cursor = next < firstResident_ ? SeekPaged(next) : Seek(next);
}

// Holds mappedLock_ while ShapeOf and TextNumber take shapesLock_, so a caller must not hold
// shapesLock_. The recursion stays in MapShapeLocked because this mutex cannot be locked twice.
uint32_t RowValues::MapShape(const RowValues& page, int32_t pageFirst, uint32_t shape) const {
    std::lock_guard<std::mutex> hold(mappedLock_.mutex);
    return MapShapeLocked(page, pageFirst, shape);
}

uint32_t RowValues::MapShapeLocked(const RowValues& page, int32_t pageFirst, uint32_t shape) const {
    std::vector<uint32_t>& map = mapped_[pageFirst];
    // kNoShape means not translated yet. A shape that found no room is stored the same way and is
    // tried again next time.
    if (shape < map.size() && map[shape] != kNoShape) return map[shape];
    if (map.size() <= shape) map.resize(shape + 1, kNoShape);
    const Shape& s = page.shapes_[shape];
    // The same shape here is made the same way: from its parent, as the page made it. Made on
    // the thread that reads (this table is its own), as it would be by a row decoded here.
    auto& self = const_cast<RowValues&>(*this);
    uint32_t mapped;
    if (s.parent == kNoShape) {
        // Text numbers differ between tables too, so the text itself is looked up here.
        mapped = self.ShapeOf(kNoShape, s.message, s.type, s.value,
                              self.TextNumber(s.message, page.texts_[s.text]));
    } else {
        // The parent comes first, as ShapeOf needs its number in this table. The text argument of
        // 0 is unused for a child, which takes its parent's text.
        const uint32_t parent = MapShapeLocked(page, pageFirst, s.parent);
        mapped =
            parent == kNoShape ? kNoShape : self.ShapeOf(parent, s.message, s.type, s.value, 0);
    }
    mapped_[pageFirst][shape] = mapped;
    return mapped;
}
