// SPDX-License-Identifier: MIT
#include "gui/model/filters/quick_filter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/model/filters/row_search.h"
#include "gui/model/rows/row_store.h"

namespace {

// The bar's text: a literal found anywhere with letter case ignored, even where it holds what
// an expression would read otherwise; after "/", an expression of the filters' dialect.
TEST(QuickFilter, TheTextIsALiteralOrAnExpressionAfterASlash) {
    const struct {
        const char* text;
        const char* row;
        bool matches;
    } cases[] = {
        {"temp", "Temperature 21", true},
        {"TEMP", "Temperature 21", true},
        {"a.b", "axb", false},
        {"a.b", "see a.b here", true},
        {"(1+2)*3", "(1+2)*3 = 9", true},
        {"[x] ^$ \\", "[x] ^$ \\ end", true},
        {"°c", "21.5 °C", true},
        {"»  step", " \xBB  step 2", true},  // the level marker as the list shows it
        {"/^temp", "Temperature 21", true},
        {"/^temp", "My Temperature", false},
        {"/a.b", "axb", true},
        {"/err(or)?|crc", "CRC mismatch", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Regex expression;
        bool invalid = true;
        ASSERT_TRUE(CompileQuickFilter(c.text, expression, &invalid));
        EXPECT_FALSE(invalid);
        RowStore rows;
        rows.AppendRow(c.row, 0);
        std::string text, display;
        EXPECT_EQ(RowTextMatches(rows, 0, expression, text, display), c.matches);
    }
    // No filter at all, and an expression that does not compile.
    for (const char* none : {"", "/"}) {
        Regex expression;
        bool invalid = true;
        EXPECT_FALSE(CompileQuickFilter(none, expression, &invalid)) << none;
        EXPECT_FALSE(invalid);
        EXPECT_FALSE(expression.IsOk());
    }
    Regex expression;
    bool invalid = false;
    EXPECT_FALSE(CompileQuickFilter("/(", expression, &invalid));
    EXPECT_TRUE(invalid);
}

// A pass over rows of several slices, on workers, gives each row the answer of matching it
// alone, and tells the rows known from row 0 on; a pass of one slice is done at once.
TEST(QuickFilter, APassOnWorkersGivesEachRowItsAnswer) {
    RowStore rows;
    const int32_t count = 3 * QuickFilterPass::kSliceRows + 100;
    for (int32_t i = 0; i < count; ++i) {
        const std::string text = (i % 97 == 0 ? "Error: CRC " : "Sensor ") + std::to_string(i);
        rows.AppendRow(text, i, i % 3);
    }
    Regex expression;
    ASSERT_TRUE(CompileQuickFilter("crc", expression));
    QuickMatches matches;
    matches.Reserve(count);
    QuickFilterPass pass(rows, expression, count, matches, nullptr);
    int32_t known = 0;
    while (!pass.Done()) {
        const int32_t now = pass.KnownRows();
        EXPECT_GE(now, known);
        EXPECT_EQ(now % QuickFilterPass::kSliceRows == 0 || now == count, true);
        known = now;
    }
    for (int32_t i = 0; i < count; ++i)
        ASSERT_EQ(matches.Test(i), i % 97 == 0) << i;
    matches.Recount();
    EXPECT_EQ(matches.Count(), (count + 96) / 97);
    matches.Set(1, true);
    matches.Set(0, false);
    matches.Set(0, false);
    EXPECT_EQ(matches.Count(), (count + 96) / 97);

    QuickMatches few;
    few.Reserve(10);
    QuickFilterPass small(rows, expression, 10, few, nullptr);
    EXPECT_EQ(small.KnownRows(), 10);
    few.Recount();
    EXPECT_EQ(few.Count(), 1);
}

}  // namespace
