// SPDX-License-Identifier: MIT
// Builds the viewer's rows in a row store from the row rules' calls (core/row_rules.h): a field
// row at its level, the placeholder "[?]", a continuation adds a space; values are rendered in
// the formats given, with the message table given, at the moment each field completes;
// characters are appended as they come, and a CR that turns out to end a line goes again; a note
// row holds its text and is marked as a link event. A row's time is the stamp of the
// packet it began in minus timeBase, the stamp of the packet that began the first row. A row
// that begins with a message number keeps that number and its arguments as received in the
// store's rowValues.
//
// The live pump builds every row this way, and so does decoding a slice of a capture again from
// one of its checkpoints: there the store begins empty (or with the rows the pager gives) while
// the row open at the checkpoint belongs to the slice before, so what would extend a row before
// the store's first one held is dropped.
//
// One thread at a time; the store, the table and the formats belong to the caller.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/row_rules.h"
#include "core/value_format.h"

struct RowStore;
class MessageTable;

// The text of the row a continuation starts when there is no row to continue.
inline constexpr std::string_view kPlaceholderRow{"[?]"};

class RowBuilder final : public RowOutput {
  public:
    explicit RowBuilder(RowStore& rows) : rows_(rows) {}

    // What the next calls render with, and the stamp of the packet they come from. table must
    // stay valid until the next Use.
    void Use(const MessageTable& table, const ViewerFormats& formats, int32_t stamp) {
        table_ = &table;
        formats_ = formats;
        stamp_ = stamp;
    }
    void SetStamp(int32_t stamp) { stamp_ = stamp; }

    // Appends text to the last row (nothing when the store has none).
    void Append(std::string_view text);
    // The text of the next note row.
    void SetNote(std::string_view text) { note_ = text; }
    // Removes a CR that ends the last row; whether there was one.
    bool DropTrailingCr();

    void BeginRow(RowBegin kind, int32_t level, bool first) override;
    void ContinueRow(uint8_t header) override;
    void Value(uint8_t header, const uint8_t* payload, bool rowStart) override;
    void StringCharacters(const uint8_t* chars, size_t count, bool complete) override;
    void PlainCharacters(const uint8_t* chars, size_t count) override;
    void TextLineEnds(bool dropTrailingCr) override;

    int32_t timeBase = 0;  // stamp of the packet that began the first row

  private:
    // Whether the last row is held here: a row before the store's first (a slice's, or one of a
    // capture's slices the pager gives) is extended by no one.
    bool LastRowHere() const;

    RowStore& rows_;
    const MessageTable* table_ = nullptr;
    ViewerFormats formats_;
    int32_t stamp_ = 0;
    std::string scratch_;  // the value being rendered
    std::string_view note_;
};
