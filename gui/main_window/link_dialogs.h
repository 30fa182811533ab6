// SPDX-License-Identifier: MIT
// The link's two small dialogs as the user meets them.
//
// wxQuillscopeLinkDetailsDlg, "Link diagnosis": the link doctor's report or, with the check
// box, the last bytes received as a hex dump, both read again by Refresh. "Find baud rate"
// (for a serial port only) ends the dialog with kFindBaudResult: the window then runs the
// search, which needs the link this dialog only looks at.
//
// wxQuillscopeBaudSearchDlg, "Finding the baud rate": shown modally while the search runs;
// the owner shows each step and ends it when the search ends (Finish). Cancel, or Escape,
// calls the cancel it was given, which ends the search (and so the dialog).
//
// Create each for one use. GUI thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "gui/main_window/link_dialogs_base.h"

class wxQuillscopeLinkDetailsDlg : public LinkDetailsDlg {
  public:
    static constexpr int kFindBaudResult = 5033;
    using TextSource = std::function<std::string()>;

    // report and rawBytes give the texts (UTF-8) as they are now.
    wxQuillscopeLinkDetailsDlg(wxWindow* parent, TextSource report, TextSource rawBytes,
                               bool canFindBaud);

  protected:
    void OnRawBytes(wxCommandEvent& event) override;
    void OnFindBaud(wxCommandEvent& event) override;
    void OnRefresh(wxCommandEvent& event) override;

  private:
    void ShowText();

    TextSource report_;
    TextSource rawBytes_;
};

class wxQuillscopeBaudSearchDlg : public BaudSearchDlg {
  public:
    wxQuillscopeBaudSearchDlg(wxWindow* parent, std::function<void()> cancel);

    // Listening at rate, the (done + 1)-th of count.
    void ShowStep(size_t done, size_t count, uint32_t rate);
    // Ends the dialog with result (at once when it is not shown modally).
    void Finish(int result);

  protected:
    void OnCancelSearch(wxCommandEvent& event) override;

  private:
    std::function<void()> cancel_;
};
