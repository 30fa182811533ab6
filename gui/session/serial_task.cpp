// SPDX-License-Identifier: MIT
#include "gui/session/serial_task.h"

#include <wx/datetime.h>

#include <algorithm>
#include <cstring>

#include "links/link.h"
#include "links/reader/link_reader.h"

namespace {

// Posts when the reception thread itself ends: thread-local objects are destroyed after the
// toolkit has destroyed the thread object and released its own locks, so a waiter woken by it
// never races the toolkit's clean-up of that thread.
struct EndOfThread {
    std::shared_ptr<wxSemaphore> signal;
    ~EndOfThread() {
        if (signal) signal->Post();
    }
};
thread_local EndOfThread endOfThread;

}  // namespace

SerialTask::SerialTask() : wxThread(wxTHREAD_DETACHED), destroyed(new wxSemaphore(0, 1)) {
    Reset();
}

SerialTask::~SerialTask() {
    // The packets still queued go with TextQueue. Once Entry has run, the end of the thread
    // gives the signal instead.
    if (!entered) destroyed->Post();
}

bool SerialTask::Launch() {
    created = Create() == wxTHREAD_NO_ERROR;
    Reset();
    return created && Run() == wxTHREAD_NO_ERROR;
}

void SerialTask::Stop(SerialTask*& task) {
    if (task == nullptr) return;
    SerialTask* const ending = task;
    task = nullptr;
    if (!ending->created) {
        delete ending;
        return;
    }
    // From Delete on, the thread may destroy the object at any moment: keep the signal alive.
    // It is posted when the thread has ended (or by the destructor when Entry never ran).
    const std::shared_ptr<wxSemaphore> done = ending->destroyed;
    ending->Delete();
    link_interrupt();  // the loop may be blocked in a read with no time-out
    done->Wait();
}

// Each read becomes packets of at most 64 bytes sharing the read's stamp.
class SerialTask::QueueSink : public LinkReaderSink {
  public:
    explicit QueueSink(SerialTask& task) : task_(task) {}
    void Received(const uint8_t* bytes, size_t count) override {
        const int32_t stamp = task_.ClockTime();
        // The nodes are made here and only linked in under the lock.
        std::list<TracePacket> fresh;
        for (size_t at = 0; at < count; at += kTracePacketSize) {
            TracePacket& packet = fresh.emplace_back();
            const size_t n = std::min<size_t>(kTracePacketSize, count - at);
            std::memcpy(packet.data, bytes + at, n);
            packet.length = static_cast<int32_t>(n);
            packet.stamp = stamp;
        }
        wxCriticalSectionLocker lock(task_.queueLock);
        task_.packetsQueued += fresh.size();
        task_.TextQueue.splice(task_.TextQueue.end(), fresh);
    }
    void Event(const LinkEvent& event) override {
        if (!task_.linkEventsOn) return;
        const int32_t stamp = task_.ClockTime();
        wxCriticalSectionLocker lock(task_.queueLock);
        task_.linkEvents.push_back({task_.packetsQueued, event, stamp});
    }

  private:
    SerialTask& task_;
};

wxThread::ExitCode SerialTask::Entry() {
    entered = true;
    endOfThread.signal = destroyed;
    if (TestDestroy()) return 0;
    QueueSink sink(*this);
    LinkReaderOptions options;
    options.reconnect = [this] { return autoReconnect.load(); };
    link_reader_loop(sink, options, [this] { return TestDestroy(); });
    return 0;
}

int SerialTask::Dequeue(unsigned char* buffer, int32_t& stamp) {
    std::list<TracePacket> taken;  // freed after the lock is released
    {
        wxCriticalSectionLocker lock(queueLock);
        if (TextQueue.empty()) return 0;
        if (!linkEvents.empty() && linkEvents.front().position <= packetsTaken) return 0;
        taken.splice(taken.end(), TextQueue, TextQueue.begin());
        ++packetsTaken;
    }
    const TracePacket& packet = taken.front();
    std::memcpy(buffer, packet.data, static_cast<size_t>(packet.length));
    stamp = packet.stamp;
    return packet.length;
}

bool SerialTask::TakeLinkEvent(LinkEvent& event) {
    int32_t stamp = 0;
    return TakeLinkEvent(event, stamp);
}

bool SerialTask::TakeLinkEvent(LinkEvent& event, int32_t& stamp) {
    wxCriticalSectionLocker lock(queueLock);
    if (linkEvents.empty() || linkEvents.front().position > packetsTaken) return false;
    event = std::move(linkEvents.front().event);
    stamp = linkEvents.front().stamp;
    linkEvents.pop_front();
    return true;
}

void SerialTask::Reset() {
    std::list<TracePacket> dropped;
    {
        wxCriticalSectionLocker lock(queueLock);
        dropped.swap(TextQueue);
        packetsTaken = packetsQueued;  // the link events keep their turn, now first in line
    }
    const wxDateTime now = wxDateTime::UNow();
    const int32_t timeOfDay =
        ((now.GetHour() * 60 + now.GetMinute()) * 60 + now.GetSecond()) * 1000 +
        now.GetMillisecond();
    wxCriticalSectionLocker lock(clockLock);
    clock.Start(0);
    pauseCount = 0;
    wallClockBase_ = timeOfDay;
}

int32_t SerialTask::ClockTime() const {
    wxCriticalSectionLocker lock(clockLock);
    return static_cast<int32_t>(clock.Time());
}

void SerialTask::PauseClock() {
    wxCriticalSectionLocker lock(clockLock);
    if (pauseCount++ == 0) clock.Pause();
}

void SerialTask::ResumeClock() {
    wxCriticalSectionLocker lock(clockLock);
    if (pauseCount == 0) return;
    clock.Start(clock.Time());
    pauseCount = 0;
}

size_t SerialTask::QueuedPackets() const {
    wxCriticalSectionLocker lock(queueLock);
    return TextQueue.size();
}
