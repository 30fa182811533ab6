// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/textctrl.h>

#include <string>

#include "gui/main_window/wxQuillscopeFrame.h"
#include "tests/gui/gui_testing.h"
#include "tests/gui/settings_dialog/settings_dialog_expectation.h"
#include "tests/gui/window_fixture.h"

namespace {

using gui_testing::WaitFor;

constexpr int32_t kRows = 10'000'000;
const char* const kTexts[] = {"alpha sensor reading", "beta sensor reading",
                              "gamma sensor reading"};
// A few microseconds a row (nested repetitions, and no single character the search can look
// for first): matching ten million rows takes seconds even on many cores.
const char* const kSlowExpression = "[a-z ]*[a-z ]*[a-z ]*[#%]";

class RowMatching : public WindowFixture {
  protected:
    void SetUp() override {
        home.WriteIni("[p.Default]\r\nfltEnabled1=1\r\nfltExpr1=alpha\r\n");
        StartWindow();
        RowStore rows;
        for (int32_t i = 0; i < kRows; ++i)
            rows.ListRow(rows.AppendRow(kTexts[i % 3], i / 20));
        Session().LoadRows(std::move(rows), false);
        // Matched on the workers as a loaded trace is; the test starts from matched rows.
        ASSERT_TRUE(WaitFor([&] { return !Session().Matching(); }, std::chrono::minutes(5)));
    }

    // The Settings command, answered with OK after filter 1 got the expression and the
    // exclusive option was set.
    void SetFilterOne(const wxString& expression, bool exclusive = true) {
        wxTEST_DIALOG(
            Command(kSettingsTool),
            wxExpectModal<wxQuillscopeSettingsDlg>(wxID_OK, [&](wxQuillscopeSettingsDlg& d) {
                auto* check =
                    dynamic_cast<wxCheckBox*>(wxWindow::FindWindowByLabel("Filter &1", &d));
                ASSERT_NE(check, nullptr);
                auto* text = dynamic_cast<wxTextCtrl*>(check->GetNextSibling());
                ASSERT_NE(text, nullptr);
                check->SetValue(true);
                text->ChangeValue(expression);
                auto* exclusiveCheck = dynamic_cast<wxCheckBox*>(
                    wxWindow::FindWindowByLabel("E&xclusive (hide unmatched lines)", &d));
                ASSERT_NE(exclusiveCheck, nullptr);
                exclusiveCheck->SetValue(exclusive);
            }));
    }
};

TEST_F(RowMatching, TenMillionRowsAreMatchedWhileTheWindowAnswersAndAChangeOrClearStopsIt) {
    SetFilterOne(kSlowExpression);
    ASSERT_TRUE(Session().Matching()) << "the command returns while the workers match";

    // The window handles its events meanwhile, and colours what it shows with the new filters.
    bool ran = false;
    bool ranWhileMatching = false;
    frame->CallAfter([&] {
        ran = true;
        ranWhileMatching = Session().Matching();
    });
    ASSERT_TRUE(WaitFor([&] { return ran; }));
    EXPECT_TRUE(ranWhileMatching);
    EXPECT_FALSE(List().GetItemBackgroundColour(0).IsOk());
    ASSERT_TRUE(WaitFor([&] { return !Session().MatchingNotice().empty(); }));
    EXPECT_TRUE(Session().MatchingNotice().StartsWith("Matching the filters: "))
        << Session().MatchingNotice();
    EXPECT_TRUE(Note().Contains(Session().MatchingNotice())) << Note();

    // A second change stops the workers and matches afresh; the rows are then listed as the
    // exclusive option asks for with the filter in force.
    SetFilterOne("beta");
    ASSERT_TRUE(Session().Matching());
    ASSERT_TRUE(WaitFor([&] { return !Session().Matching(); }, std::chrono::minutes(5)));
    const RowStore& rows = Session().Rows();
    EXPECT_EQ(rows.ListedCount(), kRows / 3);
    EXPECT_EQ(rows.RowAt(0), 1);
    EXPECT_EQ(rows.RowAt(kRows / 3 - 1), kRows - 3);
    EXPECT_EQ(List().GetItemText(0, 1), "beta sensor reading");
    EXPECT_TRUE(List().GetItemBackgroundColour(0).IsOk());
    EXPECT_TRUE(Session().MatchingNotice().empty());
    EXPECT_FALSE(Note().Contains("Matching"));

    // Only the option changes: the rows are listed afresh from their answers, in steps. A change
    // of the filter meanwhile matches every row again, and the listing is done after that.
    SetFilterOne("beta", false);
    ASSERT_TRUE(Session().Matching());
    SetFilterOne("gamma", false);
    ASSERT_TRUE(WaitFor([&] { return !Session().Matching(); }, std::chrono::minutes(5)));
    EXPECT_EQ(rows.ListedCount(), kRows);
    EXPECT_FALSE(List().GetItemBackgroundColour(1).IsOk()) << "beta, not gamma";
    EXPECT_TRUE(List().GetItemBackgroundColour(2).IsOk());

    // Clearing the trace stops them at once.
    SetFilterOne(kSlowExpression);
    ASSERT_TRUE(Session().Matching());
    Command(kClearTool);
    EXPECT_FALSE(Session().Matching());
    EXPECT_EQ(Session().Rows().RowCount(), 0);
    EXPECT_TRUE(Session().MatchingNotice().empty());
}

}  // namespace
