// The decode timer and the message files.
#include <wx/msgdlg.h>

#include "gui/message_files.h"
#include "gui/wxQuillscopeFrame.h"
#include "links/serial_task.h"

namespace {

// Loading waits for the user at each problem; the boxes have no parent window.
void ShowLoadMessage(const wxString& text) {
    wxMessageBox(text, "Quillscope", wxOK | wxICON_EXCLAMATION, nullptr);
}

}  // namespace

void wxQuillscopeAppFrame::OnDecodeTimer(wxTimerEvent&) {
    if (receiver == nullptr) return;
    const bool refreshTimeLine = pump.Tick(
        [this](unsigned char* buffer, int32_t& stamp) { return receiver->Dequeue(buffer, stamp); },
        paused);
    if (!refreshTimeLine) return;
    if (timeLine->IsShown()) {
        timeLine->Refresh(true);
    } else if (rows.RowCount() > 0) {
        timeLine->Show();
    }
}

void wxQuillscopeAppFrame::LoadMessageFiles() {
    ::LoadMessageFiles(msgTable, QuillscopeApp::Get()->config.MsgFiles, ShowLoadMessage);
}

void wxQuillscopeAppFrame::ReloadMessageFiles() {
    msgfree(msgTable);
    LoadMessageFiles();
}
