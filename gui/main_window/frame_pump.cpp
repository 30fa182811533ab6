// SPDX-License-Identifier: MIT
// The decode timer and the message files.
#include <wx/msgdlg.h>

#include "core/wall_time.h"
#include "gui/main_window/wxQuillscopeFrame.h"
#include "gui/model/caption.h"
#include "gui/model/message_files.h"
#include "gui/session/serial_task.h"

namespace {

// Loading waits for the user at each problem. No parent is given: at start-up the window is
// not even shown yet.
void ShowLoadMessage(const wxString& text) {
    wxMessageBox(text, kCaption, wxOK | wxICON_EXCLAMATION, nullptr);
}

}  // namespace

void wxQuillscopeAppFrame::OnDecodeTimer(wxTimerEvent&) {
    if (receiver == nullptr) return;
    FollowFilters();
    if (filterPass != nullptr) {
        // The workers read the rows, so they must not grow yet; the packets wait in the queue.
        ShowMatchingProgress();
        return;
    }
    const PumpInputs inputs{msgTable, config, autoScroll, &filterSet};
    // The link's events come in their place among the packets: an event that stands before
    // the next packet is shown first.
    auto showEvents = [this, &inputs] {
        LinkEvent event;
        int32_t stamp = 0;
        while (receiver->TakeLinkEvent(event, stamp))
            ShowLinkEvent(inputs, event, stamp);
    };
    const DecodingPump::Dequeue dequeue = [this, &showEvents](unsigned char* buffer,
                                                              int32_t& stamp) {
        int length = receiver->Dequeue(buffer, stamp);
        if (length <= 0) {
            showEvents();
            length = receiver->Dequeue(buffer, stamp);
        }
        KeepPacket(stamp, buffer, length);
        return length;
    };
    bool refreshTimeLine = false;
    {
        // The list hears of the whole batch at once, when the batch ends.
        TraceListView::Batch batch(listView);
        refreshTimeLine = pump.Tick(inputs, dequeue, paused, receiver->QueuedPackets());
        // Those after the tick's last packet, also on a quiet line (a port lost).
        showEvents();
    }
    UpdatePlot();
    if (!refreshTimeLine) return;
    if (timeLine->IsShown()) {
        timeLine->Refresh(true);
    } else if (rows.RowCount() > 0) {
        timeLine->Show();
    }
}

void wxQuillscopeAppFrame::KeepPacket(int32_t stamp, const unsigned char* bytes, int length) {
    if (length <= 0) return;
    if (!packets.HasWallClock()) {
        // The clock has moved on since the reception thread stamped the packet.
        const int64_t wall = wall_clock_ms() - (receiver->ClockTime() - stamp);
        packets.SetWallClock({wall, static_cast<uint32_t>(stamp), utc_offset_seconds(wall)});
    }
    packets.Add(stamp, bytes, static_cast<size_t>(length));
}

void wxQuillscopeAppFrame::LoadMessageFiles() {
    std::vector<capture::DefinitionFile> kept;
    ::LoadMessageFiles(msgTable, config.MsgFiles, ShowLoadMessage, &kept);
    packets.SetDefinitions(std::move(kept), receiver != nullptr ? receiver->ClockTime() : 0);
}

void wxQuillscopeAppFrame::ReloadMessageFiles() {
    msgfree(msgTable);
    LoadMessageFiles();
}
