// SPDX-License-Identifier: MIT
#include "gui/model/filters/quick_filter.h"

#include <algorithm>
#include <bit>
#include <cctype>

#include "gui/model/filters/row_search.h"
#include "gui/model/list/display_text.h"
#include "gui/model/rows/row_store.h"

// Turns typed filter text into a regular expression and keeps, as one bit per row, which rows
// match it. Text after a leading slash is compiled as an expression; other text is escaped to
// match literally. QuickFilterPass runs the expression over the rows in slices on workers that
// write whole 64-bit words, while QuickMatches::Set changes single rows and keeps the count in
// step.
bool CompileQuickFilter(std::string_view text, Regex& expression, bool* invalid) {
    if (invalid != nullptr) *invalid = false;
    expression.Clear();
    if (text.empty()) return false;
    if (text.front() == '/') {
        if (text.size() == 1) return false;  // the slash alone: an expression is on its way
        const bool ok = expression.Compile(text.substr(1));
        if (!ok && invalid != nullptr) *invalid = true;
        return ok;
    }
    // A backslash takes the character after it literally in the dialect; letters, digits and
    // every byte of a multi-byte character stand for themselves already.
    std::string literal;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // "a.b" becomes "a\.b", so the point matches only a point.
        if (byte < 0x80 && !std::isalnum(byte)) literal += '\\';
        literal += c;
    }
    return expression.Compile(literal);
}

// The leading slash makes CompileQuickFilter treat the result as an expression. The message is
// escaped in its displayed form, and the optional groups before it let it match at different
// indentations.
std::string QuickFilterForMessage(std::string_view message) {
    // The indentation is levelIndent, shown as " »  ", and "[+N] " beyond the deepest shown.
    std::string expression = "/^( \xC2\xBB  )*(\\[\\+[0-9]+\\] )?";
    std::string shown;
    AppendDisplayUtf8(message, shown);
    for (const char c : shown) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80 && !std::isalnum(byte)) expression += '\\';
        expression += c;
    }
    // Demands a space or the end after the message, so "Motor 1" does not match "Motor 12".
    expression += "( |$)";
    return expression;
}

// Row 130 is bit 2 of word 2. The count moves only when the bit really changes, so setting the
// same answer twice is harmless.
void QuickMatches::Set(int32_t row, bool match) {
    const auto r = static_cast<size_t>(row);
    if (r / 64 >= words_.size()) words_.resize(r / 64 + 1, 0);
    const uint64_t bit = uint64_t{1} << (r % 64);
    const bool was = (words_[r / 64] & bit) != 0;
    if (was == match) return;
    words_[r / 64] ^= bit;
    count_ += match ? 1 : -1;
}

// Needed after words were written directly, as the pass's workers do, since that leaves count_
// behind.
void QuickMatches::Recount() {
    count_ = 0;
    for (const uint64_t word : words_)
        count_ += std::popcount(word);
}

QuickFilterPass::QuickFilterPass(const RowStore& rows, const Regex& expression, int32_t rowCount,
                                 QuickMatches& matches, std::function<void()> wake)
    : rows_(rows), rowCount_(rowCount), words_(matches.Words()) {
    const Job::Shape shape{(rowCount + kSliceRows - 1) / kSliceRows, 0, rowCount <= kSliceRows};
    // One copy per worker, picked by its worker number, so that no two threads match with the same
    // object.
    expressions_.assign(static_cast<size_t>(Job::Workers(shape)), expression);
    job_ = std::make_unique<Job>(
        shape,
        [this](int32_t slice, Job::Control& control) {
            constexpr int32_t kRowsBetweenChecks = 1024;
            const Regex& mine = expressions_[static_cast<size_t>(control.Worker())];
            std::string text;
            std::string display;
            const int32_t begin = slice * kSliceRows;
            const int32_t end = std::min(rowCount_, begin + kSliceRows);
            uint64_t word = 0;
            for (int32_t row = begin; row < end; ++row) {
                if ((row - begin) % kRowsBetweenChecks == 0 && control.Stopping()) return;
                if (RowTextMatches(rows_, row, mine, text, display))
                    word |= uint64_t{1} << (row % 64);
                // Stores a word when its last bit or the slice's last row is reached: rows 0 to 99
                // give word 0 at row 63 and word 1 at row 99. Slices must start at multiples of
                // 64, or two workers would write the same word.
                if (row % 64 == 63 || row + 1 == end) {
                    words_[row / 64] = word;
                    word = 0;
                }
            }
        },
        std::move(wake));
}

// Counts only the unbroken run of finished slices from the start: with 0, 1 and 3 finished, the
// rows of two slices are known.
int32_t QuickFilterPass::KnownRows() {
    job_->Acknowledge();
    while (knownSlices_ < job_->Slices() && job_->SliceFinished(knownSlices_))
        ++knownSlices_;
    return std::min<int32_t>(rowCount_, knownSlices_ * kSliceRows);
}
