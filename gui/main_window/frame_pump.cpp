// SPDX-License-Identifier: MIT
// The decode timer and the message files.
#include <wx/msgdlg.h>

#include "gui/main_window/wxQuillscopeFrame.h"
#include "gui/model/caption.h"
#include "gui/model/message_files.h"
#include "links/serial_task.h"

namespace {

// Loading waits for the user at each problem. No parent is given: at start-up the window is
// not even shown yet.
void ShowLoadMessage(const wxString& text) {
    wxMessageBox(text, kCaption, wxOK | wxICON_EXCLAMATION, nullptr);
}

}  // namespace

void wxQuillscopeAppFrame::OnDecodeTimer(wxTimerEvent&) {
    if (receiver == nullptr) return;
    const DecodingPump::Dequeue dequeue = [this](unsigned char* buffer, int32_t& stamp) {
        return receiver->Dequeue(buffer, stamp);
    };
    bool refreshTimeLine = false;
    {
        // The list hears of the whole batch at once, when the batch ends.
        TraceListView::Batch batch(listView);
        refreshTimeLine = pump.Tick(PumpInputs{msgTable, config, autoScroll}, dequeue, paused,
                                    receiver->QueuedPackets());
    }
    if (!refreshTimeLine) return;
    if (timeLine->IsShown()) {
        timeLine->Refresh(true);
    } else if (rows.RowCount() > 0) {
        timeLine->Show();
    }
}

void wxQuillscopeAppFrame::LoadMessageFiles() {
    ::LoadMessageFiles(msgTable, config.MsgFiles, ShowLoadMessage);
}

void wxQuillscopeAppFrame::ReloadMessageFiles() {
    msgfree(msgTable);
    LoadMessageFiles();
}
