#include "links/serial_task.h"

#include <wx/datetime.h>

#include <cstring>

#include "links/link.h"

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
    done->Wait();
}

wxThread::ExitCode SerialTask::Entry() {
    entered = true;
    endOfThread.signal = destroyed;
    if (TestDestroy()) return 0;
    unsigned char buffer[kTracePacketSize];
    for (;;) {
        const int n = link_read(buffer, kTracePacketSize);
        if (n > 0) {
            const int32_t stamp = ClockTime();
            // The node is the packet; it is made here and only linked in under the lock.
            std::list<TracePacket> fresh(1);
            TracePacket& packet = fresh.front();
            std::memcpy(packet.data, buffer, static_cast<size_t>(n));
            packet.length = n;
            packet.stamp = stamp;
            wxCriticalSectionLocker lock(queueLock);
            TextQueue.splice(TextQueue.end(), fresh);
        } else if (!link_isopen()) {
            // With no link, link_read returns at once: a paused viewer must not spin a core.
            Sleep(1);
        }
        if (TestDestroy()) return 0;
    }
}

int SerialTask::Dequeue(unsigned char* buffer, int32_t& stamp) {
    std::list<TracePacket> taken;  // freed after the lock is released
    {
        wxCriticalSectionLocker lock(queueLock);
        if (TextQueue.empty()) return 0;
        taken.splice(taken.end(), TextQueue, TextQueue.begin());
    }
    const TracePacket& packet = taken.front();
    std::memcpy(buffer, packet.data, static_cast<size_t>(packet.length));
    stamp = packet.stamp;
    return packet.length;
}

void SerialTask::Reset() {
    std::list<TracePacket> dropped;
    {
        wxCriticalSectionLocker lock(queueLock);
        dropped.swap(TextQueue);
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
