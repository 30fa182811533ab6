// SPDX-License-Identifier: MIT
#include "gui/model/list/item_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks the text a list item shows in its row, message and time columns, and the text made from a
// selection of items. TraceItems looks up the row behind a list position in the store, then takes
// its number, message and time from that row. The fixture appends six rows but lists none; each
// test lists the rows it needs and compares whole items through ExpectItems.
struct ItemCase {
    long position;
    std::string_view row;
    std::string_view message;
    std::string_view time;
};

// One scratch string serves all calls, because each text is compared before the next call can
// overwrite it. Column 3 does not exist and has to give an empty text.
void ExpectItems(const TraceItems& items, std::initializer_list<ItemCase> cases) {
    std::string scratch;
    for (const ItemCase& c : cases) {
        SCOPED_TRACE("position " + std::to_string(c.position));
        EXPECT_EQ(items.Text(c.position, kRowColumn, scratch), c.row);
        EXPECT_EQ(items.Text(c.position, kMessageColumn, scratch), c.message);
        EXPECT_EQ(items.Text(c.position, kTimeColumn, scratch), c.time);
        EXPECT_EQ(items.Text(c.position, 3, scratch), "");
    }
}

class ItemText : public ::testing::Test {
  protected:
    void SetUp() override {
        // Row n is stamped n * 1500 ms, so the times run from 0.000 to 7.500.
        for (int32_t row = 0; row < 6; ++row)
            store.AppendRow("row " + std::to_string(row), row * 1500);
        items.Show(store);
    }
    // Declared before items, which goes on reading the store after Show(): rows listed later in a
    // test are seen without another call.
    RowStore store;
    TraceItems items;
};

// Position 1 leads to row 3, which shows number 4 and 3 * 1500 ms = 4.500.
TEST_F(ItemText, ExclusiveListingKeepsEachRowsOwnNumber) {
    // Rows 0, 3 and 4 pass the filters.
    store.ListRow(0);
    store.ListRow(3);
    store.ListRow(4);
    ExpectItems(items, {
                           {0, "1", "row 0", "0.000"},
                           {1, "4", "row 3", "4.500"},
                           {2, "5", "row 4", "6.000"},
                           // beyond the listed rows: the row with the position's index
                           {5, "6", "row 5", "7.500"},
                           // beyond the store: its number, "-" and no time
                           {6, "7", "-", ""},
                           {1000, "1001", "-", ""},
                       });
}

TEST_F(ItemText, TimesLessTheOffsetAndRowsWithoutTime) {
    for (int32_t row = 0; row < 6; ++row)
        store.ListRow(row);
    // The offset is subtracted: row 0 gives 0 - 3000 = -3.000 and row 2 gives 3000 - 3000 = 0.000.
    items.timeOffsets = TimeOffsets(3000);
    ExpectItems(items, {{0, "1", "row 0", "-3.000"}, {2, "3", "row 2", "0.000"}});
    // Subtracting a negative offset adds 13:04:05.006; with the 1500 ms of row 1 that makes
    // 13:04:06.506.
    items.timeOffsets = TimeOffsets(-(13 * 3600000 + 4 * 60000 + 5006));  // a time of day
    ExpectItems(items, {{1, "2", "row 1", "13:04:06.506"}});

    items.timeOffsets = TimeOffsets();
    items.timeList = nullptr;
    ExpectItems(items, {{1, "2", "row 1", ""}});
    // The list holds a time for row 0 alone, so row 1 shows an empty time while its other columns
    // stay.
    RowTimeList shortTimes = {0};
    items.timeList = &shortTimes;
    ExpectItems(items, {{0, "1", "row 0", "0.000"}, {1, "2", "row 1", ""}});
}

TEST_F(ItemText, WithoutReferencesTheListShowsPlaceholders) {
    TraceItems bare;
    ExpectItems(bare, {{0, "", "???", ""}, {7, "", "???", ""}});
    // Without a position map, positions are rows.
    items.positionMap = nullptr;
    ExpectItems(items, {{4, "5", "row 4", "6.000"}});
}

TEST_F(ItemText, TheMessageIsTheRowsBytesUnchanged) {
    // The zero byte is added as a string of its own, because a literal converted from a char
    // pointer would end there.
    const std::string bytes = std::string(" \xBB  ") + "a\r\nb" + std::string(1, '\0') + "c";
    store.AppendRow(bytes, 0);
    // The fixture made rows 0 to 5, so the new row is 6, and as the only listed one it stands at
    // position 0.
    store.ListRow(6);
    std::string scratch;
    EXPECT_EQ(items.Text(0, kMessageColumn, scratch), bytes);
}

TEST_F(ItemText, ALinkEventIsShownAndCopiedAfterItsMarker) {
    store.MarkLinkEvent(store.AppendRow("Port /dev/ttyUSB0 lost", 9000));
    for (int32_t row : {0, 6})
        store.ListRow(row);
    // Asked by list position: position 1 is row 6, the marked one, though row 1 is an ordinary
    // row.
    EXPECT_FALSE(items.IsLinkEvent(0));
    EXPECT_TRUE(items.IsLinkEvent(1));
    EXPECT_FALSE(items.IsLinkEvent(2));
    ExpectItems(items, {{1, "7", "\xE2\x97\x86 Port /dev/ttyUSB0 lost", "9.000"}});
    ListSelection selection;
    selection.Add(0, 1);
    EXPECT_EQ(SelectedItemsText(items, selection, {kMessageColumn}),
              "row 0\n\xE2\x97\x86 Port /dev/ttyUSB0 lost\n");
}

}  // namespace

namespace {

TEST_F(ItemText, SelectedItemsCopyInListOrderOneLinePerItem) {
    store.AppendRow("two\r\nlines\t\xBB", 9000);
    for (int32_t row : {0, 2, 3, 5, 6})
        store.ListRow(row);
    ListSelection selection;
    // Added before position 0 on purpose: the copy follows the list, not the order of selecting.
    selection.Add(3, 4);  // rows 5 and 6
    selection.Add(0, 0);
    // Columns come in the order asked for, with tabs between them. Line breaks in a message become
    // symbols, which keeps one line per item, but a tab in the message stays a tab.
    EXPECT_EQ(SelectedItemsText(items, selection, {kRowColumn, kTimeColumn, kMessageColumn}),
              "1\t0.000\trow 0\n"
              "6\t7.500\trow 5\n"
              "7\t9.000\ttwo\xE2\x90\x8D\xE2\x90\x8Alines\t\xC2\xBB\n");
    EXPECT_EQ(SelectedItemsText(items, ListSelection(), {kRowColumn}), "");
}

TEST(SelectionDeltaText, TheRowsSelectedAndTheTimeBetweenTheFirstAndTheLast) {
    EXPECT_EQ(SelectionDeltaText(12'345, 8),
              "8 rows selected, \xCE\x94 12.345 s between the first and the last");
    EXPECT_EQ(SelectionDeltaText(0, 1),
              "1 row selected, \xCE\x94 0.000 s between the first and the last");
    EXPECT_EQ(SelectionDeltaText(-1'500, 3),
              "3 rows selected, \xCE\x94 -1.500 s between the first and the last");
    // This time in milliseconds does not fit in 32 signed bits. The row count is grouped with
    // commas, the seconds are not.
    EXPECT_EQ(SelectionDeltaText(4'294'967'295, 2'147'483'646),
              "2,147,483,646 rows selected, \xCE\x94 4294967.295 s between the first and the last");
}

// The first number is the rows listed, the second the most the list can show; the text is empty
// unless the first is larger.
TEST(ListLimitText, TellsHowManyOfTheListedRowsTheListShows) {
    EXPECT_EQ(ListLimitText(0, 0), "");
    EXPECT_EQ(ListLimitText(50, 50), "");
    EXPECT_EQ(ListLimitText(20, 93'373'000), "");
    EXPECT_EQ(ListLimitText(50, 20), "Showing the first 20 of 50 rows (all are kept)");
    EXPECT_EQ(ListLimitText(1000, 999), "Showing the first 999 of 1,000 rows (all are kept)");
    EXPECT_EQ(ListLimitText(2'147'483'647, 93'373'000),
              "Showing the first 93,373,000 of 2,147,483,647 rows (all are kept)");
}

}  // namespace
