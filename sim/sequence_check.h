// SPDX-License-Identifier: MIT
// Proves that a reader of the simulator's numbered trace lost nothing: it takes the viewers'
// text (a row of the desktop viewer, or the console viewer's output lines) and follows the
// running number that starts every row, "Seq N" on message rows and "#N" on text rows.
//
// Each line of the text (ended by "\n"; the last one may be unended) is one row: its number is
// the one after the first "Seq " or, on a line without one, after the first "#". Empty lines
// and lines of nothing but "\r" are no rows. Numbers are compared in their low 32 bits, so a
// message row's signed 32-bit number that has wrapped past 2^31 still follows on.
//
// Plain value type, no I/O; one thread at a time.
#pragma once

#include <cstdint>
#include <string_view>

class SequenceCheck {
  public:
    // Takes the rows of text, in order.
    void Scan(std::string_view text);
    // Takes one row's number directly.
    void See(uint32_t number);

    // Rows whose number came in order, possibly after a gap.
    uint64_t rows() const { return rows_; }
    // Numbers skipped by the gaps so far.
    uint64_t skipped() const { return skipped_; }
    // Rows whose number was not above the last one taken (repeated or out of order).
    uint64_t disordered() const { return disordered_; }
    // Rows without a number.
    uint64_t unnumbered() const { return unnumbered_; }
    // The rows missing once the writer says it sent expected rows: the gaps and the end.
    uint64_t Lost(uint64_t expected) const {
        return skipped_ + (expected > next_ ? expected - next_ : 0);
    }
    // Nothing lost, repeated, reordered or unnumbered.
    bool Intact(uint64_t expected) const {
        return Lost(expected) == 0 && disordered_ == 0 && unnumbered_ == 0 && next_ == expected;
    }

  private:
    void ScanLine(std::string_view line);

    uint64_t next_ = 0;  // the number the next row should have
    uint64_t rows_ = 0;
    uint64_t skipped_ = 0;
    uint64_t disordered_ = 0;
    uint64_t unnumbered_ = 0;
};
