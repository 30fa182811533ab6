// The decode timer and the message files. Until the decoding pump arrives, each tick drains the
// reception queue and drops the packets, so the queue never grows.
#include "gui/wxQuillscopeFrame.h"
#include "links/serial_task.h"

void wxQuillscopeAppFrame::OnDecodeTimer(wxTimerEvent&) {
    if (receiver == nullptr) return;
    unsigned char buffer[kTracePacketSize];
    int32_t stamp = 0;
    while (receiver->Dequeue(buffer, stamp) > 0) {
    }
}

void wxQuillscopeAppFrame::LoadMessageFiles() {}

void wxQuillscopeAppFrame::ResetNesting() {
    decoder.nestLevel = 0;
    decoder.nestChange = 0;
    textRowOpen = false;
}
