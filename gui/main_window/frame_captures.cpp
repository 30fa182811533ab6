// SPDX-License-Identifier: MIT
// Captures: saving the packets kept beside the rows, and decoding a capture again in place of
// the rows, with the dialogs and boxes around the plain reader and writer.
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include <string>

#include "capture/capture_file.h"
#include "capture/definitions.h"
#include "gui/main_window/file_dialogs.h"
#include "gui/main_window/wxQuillscopeFrame.h"
#include "gui/model/caption.h"
#include "gui/model/dialog_folders.h"
#include "gui/model/list_view.h"

namespace {

constexpr const char* kCaptureWildcard = "Captures|*.qscap|All files|*";
constexpr int64_t kDayMs = 24 * 3600 * 1000;

// The time of day of a time in milliseconds, times before 0 included.
int64_t TimeOfDay(int64_t ms) {
    return ((ms % kDayMs) + kDayMs) % kDayMs;
}

// As the trace files' box says it.
void ShowCaptureError(wxWindow* parent, const char* message, const std::string& path) {
    wxMessageBox(wxString(message) + "\n[" + DisplayPath(path) + "]", kCaption,
                 wxOK | wxICON_EXCLAMATION, parent);
}

}  // namespace

void wxQuillscopeAppFrame::OnSaveCapture(wxCommandEvent&) {
    const std::string path = AskSavePath(this, settingsFile, kTraceFolderKey, "Save capture...",
                                         kCaptureWildcard, "qscap");
    if (!path.empty()) SaveCaptureFile(path);
}

bool wxQuillscopeAppFrame::SaveCaptureFile(const std::string& path) {
    std::string reason;
    bool saved;
    {
        wxBusyCursor busy;
        saved = packets.Save(path, reason);
    }
    if (!saved) ShowCaptureError(this, "Failed to write the capture file", path);
    return saved;
}

void wxQuillscopeAppFrame::OnOpenCapture(wxCommandEvent&) {
    const std::string path =
        AskOpenPath(this, settingsFile, kTraceFolderKey, "Open capture...", kCaptureWildcard);
    if (!path.empty()) OpenCaptureFile(path);
}

void wxQuillscopeAppFrame::OpenCaptureFile(const std::string& path) {
    std::string reason;
    const std::unique_ptr<capture::CaptureReader> reader = capture::OpenCaptureFile(path, reason);
    if (!reader) {
        ShowCaptureError(this, "Failed to read the capture file", path);
        return;
    }
    // The first record shows whether it is a capture at all, before the trace goes.
    capture::Record record;
    capture::CaptureReader::Result result = reader->Next(record);
    if (result == capture::CaptureReader::Result::kError) {
        ShowCaptureError(this, "Failed to read the capture file", path);
        return;
    }
    wxBusyCursor busy;
    ClearTrace();
    FollowFilters();
    // Configured message files win over the capture's own.
    const bool ownDefinitions = config.MsgFiles.empty();
    std::optional<capture::WallClock> wall;
    {
        TraceListView::Batch batch(listView);
        const PumpInputs inputs{msgTable, config, autoScroll, &filterSet};
        for (; result == capture::CaptureReader::Result::kRecord; result = reader->Next(record)) {
            switch (record.type) {
                case capture::RecordType::kDefinitions:
                    if (!ownDefinitions) break;
                    msgfree(msgTable);
                    capture::read_definitions(msgTable, record.definitions.files);
                    packets.SetDefinitions(std::move(record.definitions.files),
                                           static_cast<int32_t>(record.definitions.stamp));
                    break;
                case capture::RecordType::kWallClock:
                    wall = record.wall;
                    packets.SetWallClock(record.wall);
                    break;
                case capture::RecordType::kPacket: {
                    const auto* bytes = reinterpret_cast<const unsigned char*>(record.bytes.data());
                    const auto stamp = static_cast<int32_t>(record.stamp);
                    packets.Add(stamp, bytes, record.bytes.size());
                    pump.DecodePacket(inputs, bytes, record.bytes.size(), stamp);
                    break;
                }
            }
        }
        pump.FinishBatch(inputs);
    }
    if (wall) {
        // The recording machine's time of day at the wall clock's reading, moved to the time
        // base of the rows.
        const int64_t local = wall->unixMs + int64_t{wall->utcOffsetSeconds} * 1000;
        const int64_t base =
            TimeOfDay(local) +
            static_cast<int32_t>(static_cast<uint32_t>(pump.timeBase) - wall->stamp);
        captureWallBase = static_cast<int32_t>(TimeOfDay(base));
        if (absoluteTime) traceList->items.timeOffset = -*captureWallBase;
    }
    traceList->Refresh();
    if (rows.RowCount() > 0) timeLine->Show();
    if (result == capture::CaptureReader::Result::kError)
        ShowCaptureError(this, "Failed to read the capture file", path);
}
