// SPDX-License-Identifier: MIT
// The link field with its light, the link's diagnosis box, and the baud-rate search (from the
// box and from the settings dialog).
#include <wx/msgdlg.h>

#include <algorithm>
#include <string>

#include "gui/main_window/link_dialogs.h"
#include "gui/main_window/wxQuillscopeFrame.h"
#include "gui/model/window/caption.h"
#include "gui/model/window/link_field.h"
#include "gui/model/window/settings_values.h"

namespace {

const char kDetailsHint[] = "Click for the link's diagnosis.";

}  // namespace

// The click handler only posts the box, so the modal loop starts after the light's own mouse
// handling has returned.
void wxQuillscopeAppFrame::CreateLinkLight() {
    linkLight = new StatusLight(statusBar, "linkLight");
    linkLight->onClick = [this] { CallAfter([this] { ShowLinkDetails(); }); };
    PlaceTimeLine();
}

// Works out the text, tip, light and width together from the session's present state, so a caller
// need only call it again after a change.
void wxQuillscopeAppFrame::ShowLinkField() {
    LinkPortNames port{config.Port, config.Port};
    if (!config.Port.empty()) {
        const std::string resolved = ResolvedPortPath(config.Port.utf8_string());
        // A link that has gone with its adapter keeps the name it led to.
        if (!resolved.empty() || config.Port != resolvedPortOf) {
            resolvedPortOf = config.Port;
            resolvedPort = wxString::FromUTF8(resolved);
        }
        port.shortName = ShortPortName(config.Port, resolvedPort);
    }
    const LinkField field =
        MakeLinkField(session.LinkText(), session.LinkReason(), session.Receiving(),
                      session.Paused() || session.BaudSearching() || session.ToolRunning(),
                      session.Diagnosis(), port);
    // Measured afresh from zero each time, so that a shorter port name or baud rate can narrow the
    // field again.
    linkFieldWidth = 0;
    for (const wxString& sample : LinkFieldSamples(port.shortName, config.Baud))
        linkFieldWidth = std::max(linkFieldWidth, StatusTextWidth(sample));
    ShowLinkStatus(field.text, field.tip);
    // The text can be shown before CreateLinkLight has made the light.
    if (linkLight == nullptr) return;
    const wxString hint =
        field.tip.empty() ? wxString(kDetailsHint) : field.tip + "\n" + kDetailsHint;
    linkLight->Set(field.text, LinkLightColour(field.light), hint);
}

void wxQuillscopeAppFrame::ShowLinkDetails() {
    const bool serial = !config.Port.empty() && !IsDongleName(config.Port);
    // The report and the dump are passed as functions, so each call gives the session's text as it
    // is then.
    wxQuillscopeLinkDetailsDlg dialog(
        this, [this] { return session.DiagnosisReport(); },
        [this] { return session.RawBytesDump(); }, serial);
    if (dialog.ShowModal() != wxQuillscopeLinkDetailsDlg::kFindBaudResult) return;

    // Stays empty when the search is refused, cancelled or finds nothing, and when the user
    // answers No.
    std::optional<uint32_t> use;
    const std::optional<BaudSearchResult> result =
        RunBaudSearch(this, config.Port, baud_candidates({static_cast<uint32_t>(config.Baud)}));
    if (result && result->verdict == BaudVerdict::kFound) {
        const wxString question =
            wxString::FromUTF8(result->text) + wxString::Format(".\n\nUse %u baud for %s?",
                                                                static_cast<unsigned>(result->baud),
                                                                config.Port);
        if (wxMessageBox(question, kCaption, wxYES_NO | wxICON_QUESTION, this) == wxYES)
            use = result->baud;
    }
    session.EndBaudSearch(use);
}

// Gives nothing when the search could not start or was cancelled. Any other result is returned,
// found or not, so callers must check the verdict. Calling EndBaudSearch is left to them too,
// whatever comes back.
std::optional<BaudSearchResult> wxQuillscopeAppFrame::RunBaudSearch(wxWindow* parent,
                                                                    const wxString& port,
                                                                    std::vector<uint32_t> rates) {
    if (!session.StartBaudSearch(port, std::move(rates))) {
        wxMessageBox(wxString::FromUTF8(session.LastBaudSearch().text), kCaption,
                     wxOK | wxICON_EXCLAMATION, parent);
        return std::nullopt;
    }
    wxQuillscopeBaudSearchDlg dialog(parent, [this] { session.CancelBaudSearch(); });
    // BaudSearchChanged reaches the dialog through this pointer. It is cleared as soon as the
    // modal loop ends, because the dialog lives on this stack frame.
    baudSearchDialog = &dialog;
    BaudSearchChanged();
    dialog.ShowModal();
    baudSearchDialog = nullptr;
    const BaudSearchResult& result = session.LastBaudSearch();
    // A cancelled search has no verdict of its own: it is a kFailed whose text ends in the nine
    // letters "cancelled". The size is tested first because size() - 9 would wrap round for a
    // shorter text.
    if (result.verdict == BaudVerdict::kFailed && result.text.size() >= 9 &&
        result.text.compare(result.text.size() - 9, 9, "cancelled") == 0)
        return std::nullopt;  // the user knows
    // A found rate gets no box here, since both callers follow it with their own.
    if (result.verdict != BaudVerdict::kFound)
        wxMessageBox(wxString::FromUTF8(result.text), kCaption, wxOK | wxICON_INFORMATION, parent);
    return result;
}

void wxQuillscopeAppFrame::BaudSearchChanged() {
    if (baudSearchDialog == nullptr) return;
    if (session.BaudSearching())
        baudSearchDialog->ShowStep(session.BaudSearchDone(), session.BaudSearchRates(),
                                   session.BaudSearchRate());
    else
        baudSearchDialog->Finish(wxID_OK);
}

std::optional<uint32_t> wxQuillscopeAppFrame::FindBaudForSettings(wxWindow* dialog,
                                                                  const wxString& port,
                                                                  std::vector<uint32_t> rates) {
    const std::optional<BaudSearchResult> result =
        RunBaudSearch(dialog, port, baud_candidates(rates));
    // The link stays down: the dialog's OK or Cancel takes it up again.
    session.EndBaudSearch(std::nullopt, false);
    // RunBaudSearch has already told the user about a failure, so the settings dialog just gets no
    // rate.
    if (!result || result->verdict != BaudVerdict::kFound) return std::nullopt;
    wxMessageBox(wxString::FromUTF8(result->text) + ": selected.", kCaption,
                 wxOK | wxICON_INFORMATION, dialog);
    return result->baud;
}
