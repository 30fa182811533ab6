// SPDX-License-Identifier: MIT
// The statistics window as the user meets it: the table of statistics_table.h, brought up to
// date while rows arrive (at most twice a second, and only while it is shown), not modal; wide
// enough for all its columns (within the display) once the first lines come. A
// click on a message shows its rows through the quick filter bar; a click on a minimum or a
// maximum goes to its row; Close or Escape hides the window, which the main window keeps for
// the next use.
//
// GUI thread only.
#pragma once

#include <wx/timer.h>

#include <functional>
#include <string>
#include <vector>

#include "gui/main_window/statistics_dlg_base.h"
#include "gui/model/answers/statistics_table.h"

class wxQuillscopeStatisticsDlg : public StatisticsDlg {
  public:
    struct Owner {
        std::function<std::vector<StatisticsLine>()> lines;  // as they are now
        std::function<void(const std::string& quickFilter)> showMessage;
        std::function<void(int32_t row)> goToRow;
    };
    wxQuillscopeStatisticsDlg(wxWindow* parent, Owner owner);
    ~wxQuillscopeStatisticsDlg() override;

    // The statistics changed: shown again within half a second.
    void Changed() { changed_ = true; }
    // Shows the lines as they are now.
    void Refresh();
    const std::vector<StatisticsLine>& Lines() const { return lines_; }
    // What a click on a cell does (also for the tests).
    void Click(long item, int column);

  protected:
    void OnTableClick(wxMouseEvent& event) override;

  private:
    Owner owner_;
    std::vector<StatisticsLine> lines_;
    bool changed_ = true;
    size_t widthsFor_ = SIZE_MAX;         // the lines the column widths were made for
    size_t longest_[kStatsColumns] = {};  // the longest text of each column so far
    bool fitted_ = false;                 // widened to its columns once, when the first lines came
    // Widens the window (within the display) so that every column shows.
    void FitColumns();
    wxTimer timer_;
};
