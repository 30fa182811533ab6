// SPDX-License-Identifier: MIT
#include "gui/model/rows/row_store.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace std::string_literals;

namespace {

TEST(RowStore, RowsKeepTheirTextsWhileTheLastOneGrowsAcrossBlocks) {
    RowStore store;
    std::vector<std::string> expected;
    // Rows of varying size, the last of each group growing in small steps, so that growth
    // crosses block boundaries many times.
    const std::string piece = "0123456789abcdef\r\n\xBB\x00"s;
    for (int i = 0; i < 3000; ++i) {
        std::string text = "row " + std::to_string(i);
        store.AppendRow(text, i);
        for (int k = 0; k < i % 7; ++k) {
            std::string more(static_cast<size_t>(97 * k + 300), static_cast<char>('a' + k));
            store.AppendToLastRow(more);
            text += more;
        }
        expected.push_back(text);
    }
    ASSERT_EQ(store.RowCount(), 3000);
    for (int i = 0; i < 3000; ++i) {
        ASSERT_EQ(store.rowText.body(static_cast<size_t>(i)), expected[static_cast<size_t>(i)])
            << i;
        ASSERT_EQ(store.rowTime[static_cast<size_t>(i)], i);
    }
}

TEST(RowStore, RowsLargerThanABlockAndEmptyRows) {
    RowStore store;
    store.AppendRow("", 0);
    const std::string big(RowTextArena::kBlockSize + 123, 'x');
    store.AppendRow(big, 1);
    store.AppendToLastRow(big);
    store.AppendRow("", 2);
    store.AppendToLastRow("");
    store.AppendRow("after", 3);
    EXPECT_EQ(store.rowText.body(0), "");
    EXPECT_EQ(store.rowText.body(1), big + big);
    EXPECT_EQ(store.rowText.body(2), "");
    EXPECT_EQ(store.rowText.body(3), "after");
}

// The store keeps a row's level beside its body and puts the indentation back in front of the
// body wherever the text is read: levels of one byte and deeper ones, a body that grows after
// the row was added, and a text cut after a number of bytes. A text row stands at level 0
// whatever the byte that marks it.
TEST(RowStore, TextsAreTheIndentationOfTheLevelFollowedByTheBody) {
    const struct {
        int32_t level;
        int32_t storedLevel;
        bool text = false;
    } levels[] = {{0, 0},     {1, 1},     {32, 32},     {33, 33},         {253, 253},
                  {254, 254}, {255, 255}, {0, 0, true}, {100000, 100000}, {-3, 0}};
    RowStore store;
    for (const auto& c : levels) {
        if (c.text)
            store.AppendTextRow("body", 0);
        else
            store.AppendRow("body", 0, c.level);
    }
    store.AppendToLastRow(" grown");
    std::string scratch;
    for (size_t row = 0; row < std::size(levels); ++row) {
        SCOPED_TRACE(levels[row].level);
        const std::string body = row + 1 == std::size(levels) ? "body grown" : "body";
        std::string expected;
        AppendLevelIndent(expected, levels[row].storedLevel);
        expected += body;
        EXPECT_EQ(store.rowText.level(row), levels[row].storedLevel);
        EXPECT_EQ(store.IsTextRow(static_cast<int32_t>(row)), levels[row].text);
        EXPECT_EQ(store.rowText.body(row), body);
        EXPECT_EQ(store.rowText.text(row), expected);
        for (size_t cut : {size_t{0}, size_t{3}, expected.size() - 2, expected.size() + 5})
            EXPECT_EQ(store.rowText.text(row, scratch, cut),
                      std::string_view(expected).substr(0, cut));
    }
    // A row at level 0 is read in place.
    EXPECT_EQ(store.rowText.text(0, scratch).data(), store.rowText.body(0).data());
    store.Clear();
    store.AppendRow("again", 0);
    EXPECT_EQ(store.rowText.level(0), 0);
}

TEST(RowStore, PositionsMapToListedRowsAndBeyond) {
    RowStore store;
    for (int i = 0; i < 6; ++i)
        store.AppendRow("r", i * 10);
    for (int row : {1, 4, 5})
        store.ListRow(row);
    EXPECT_EQ(store.RowAt(0), 1);
    EXPECT_EQ(store.RowAt(2), 5);
    EXPECT_EQ(store.RowAt(3), 3);  // beyond the listed rows: the row with that index
    EXPECT_TRUE(store.HasText(5));
    EXPECT_FALSE(store.HasText(6));
    EXPECT_FALSE(store.HasTime(-1));

    store.Clear();
    EXPECT_EQ(store.RowCount(), 0);
    EXPECT_EQ(store.ListedCount(), 0);
    EXPECT_EQ(store.rowText.capacity_bytes(), 0u);
    store.AppendRow("again", 7);
    EXPECT_EQ(store.rowText.body(0), "again");
}

TEST(RowStore, ALongGrowingRowKeepsNoEmptyBlocksBehind) {
    RowStore store;
    store.AppendRow("first", 0);
    store.AppendRow("", 1);
    const std::string piece(65536, 'p');
    for (int i = 0; i < 320; ++i)  // 20 MiB
        store.AppendToLastRow(piece);
    EXPECT_EQ(store.rowText.body(1).size(), 320u * piece.size());
    EXPECT_EQ(store.rowText.body(0), "first");
    // The first block, plus one block for the row of at most twice its size.
    EXPECT_LE(store.rowText.capacity_bytes(),
              RowTextArena::kBlockSize + 2 * store.rowText.body(1).size() + 2 * piece.size());
}

TEST(RowStore, BytesAreErasedInsideTheLastRow) {
    RowStore store;
    store.AppendRow("keep", 0);
    store.AppendRow("\"abc\"", 1);
    store.rowText.erase_in_last(4, 1);
    store.rowText.erase_in_last(0, 1);
    EXPECT_EQ(store.rowText.body(1), "abc");
    store.AppendToLastRow("d");
    store.AppendRow("next", 2);
    EXPECT_EQ(store.rowText.body(0), "keep");
    EXPECT_EQ(store.rowText.body(1), "abcd");
    EXPECT_EQ(store.rowText.body(2), "next");
}

}  // namespace
