// SPDX-License-Identifier: MIT
#include "gui/session/serial_task.h"

#include <algorithm>
#include <cstring>

#include "core/wall_time.h"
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

SerialTask::SerialTask(size_t queueBytes)
    : wxThread(wxTHREAD_DETACHED),
      TextQueue(queueBytes),
      readSize(std::max<size_t>(queueBytes / 4, 1)),
      destroyed(new wxSemaphore(0, 1)) {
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
    ending->TextQueue.CancelWaits();  // the loop may wait for room, for a file or a FIFO
    ending->Delete();
    link_interrupt();  // the loop may be blocked in a read with no time-out
    done->Wait();
}

// Each read goes into the ring whole, with one stamp; the GUI thread takes it in packets.
class SerialTask::QueueSink : public LinkReaderSink {
  public:
    explicit QueueSink(SerialTask& task) : task_(task) {}
    void Received(const uint8_t* bytes, size_t count) override {
        const int32_t stamp = task_.ClockTime();
        // A file or FIFO is read only as fast as the GUI thread takes it: it loses nothing.
        if (link_can_wait() && !task_.TextQueue.WaitForRoom(count)) return;  // stopping
        // Counted first, so that the GUI thread never takes more than were counted.
        task_.packetsQueued += static_cast<int64_t>(PacketsOf(count));
        if (!task_.TextQueue.PushBytes(bytes, count, stamp))
            task_.packetsQueued -= static_cast<int64_t>(PacketsOf(count));
        // Also for bytes dropped: the ring's report of them is queued.
        task_.NoticeArrival();
    }
    void Event(const LinkEvent& event) override {
        if (!task_.linkEventsOn) return;
        const int32_t stamp = task_.ClockTime();
        {
            const std::lock_guard lock(task_.eventStampLock);
            task_.eventStamps.push_back(stamp);
        }
        task_.TextQueue.PushEvent(event);
        task_.NoticeArrival();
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
    // A read must fit the queue, or a source that waits for room would wait for ever.
    options.read_size = std::min(options.read_size, readSize);
    link_reader_loop(sink, options, [this] { return TestDestroy(); });
    return 0;
}

void SerialTask::NoticeArrival() {
    // After the push, whose lock orders it after an arming that found the ring empty.
    if (arrivalNotice && arrivalArmed.exchange(false)) arrivalNotice();
}

bool SerialTask::ArmArrivalNotice() {
    arrivalArmed.store(true);
    // Checked after arming: a push that came first is seen here, one that comes later finds
    // the notice armed.
    if (takenEvents.empty() && takenBytes >= taking.size() && TextQueue.UsedBytes() == 0)
        return true;
    arrivalArmed.store(false);
    return false;
}

bool SerialTask::TakeFromRing() {
    LinkEvent event;
    int32_t stamp = 0;
    switch (TextQueue.Pop(taking, stamp, event)) {
        case LinkRing::Item::kNone:
            return false;
        case LinkRing::Item::kBytes:
            takenBytes = 0;
            takingStamp = stamp;
            return true;
        case LinkRing::Item::kEvent:
            break;
    }
    // The ring's own loss report stands right after the last read it kept.
    if (event.kind == LinkEventKind::kReaderTooSlow && !linkEventsOn) return true;
    if (event.kind != LinkEventKind::kReaderTooSlow) {
        const std::lock_guard lock(eventStampLock);
        if (!eventStamps.empty()) {
            stamp = eventStamps.front();
            eventStamps.pop_front();
        }
    } else {
        stamp = takingStamp;
    }
    takenEvents.push_back({std::move(event), stamp});
    return true;
}

int SerialTask::Dequeue(unsigned char* buffer, int32_t& stamp) {
    while (takenEvents.empty() && takenBytes >= taking.size()) {
        if (!TakeFromRing()) return 0;
    }
    if (!takenEvents.empty()) return 0;
    const size_t n = std::min<size_t>(kTracePacketSize, taking.size() - takenBytes);
    std::memcpy(buffer, taking.data() + takenBytes, n);
    takenBytes += n;
    --packetsQueued;
    stamp = takingStamp;
    return static_cast<int>(n);
}

bool SerialTask::TakeLinkEvent(LinkEvent& event) {
    int32_t stamp = 0;
    return TakeLinkEvent(event, stamp);
}

bool SerialTask::TakeLinkEvent(LinkEvent& event, int32_t& stamp) {
    // The packets of the read being taken come first; an event stands between two reads.
    if (takenEvents.empty() && (takenBytes < taking.size() || !TakeFromRing())) return false;
    if (takenEvents.empty()) return false;
    event = std::move(takenEvents.front().event);
    stamp = takenEvents.front().stamp;
    takenEvents.pop_front();
    return true;
}

void SerialTask::Reset() {
    // Every read queued now goes; the events among them keep their turn, now first in line.
    packetsQueued -= static_cast<int64_t>(PacketsOf(taking.size() - takenBytes));
    takenBytes = taking.size();
    while (TakeFromRing()) {
        packetsQueued -= static_cast<int64_t>(PacketsOf(taking.size() - takenBytes));
        takenBytes = taking.size();
    }
    std::vector<uint8_t>().swap(taking);
    takenBytes = 0;
    const int64_t now = wall_clock_ms();
    constexpr int64_t kDayMs = 24 * 3600 * 1000;
    const int64_t local = now + int64_t{utc_offset_seconds(now)} * 1000;
    wxCriticalSectionLocker lock(clockLock);
    clock.Start(0);
    pauseCount = 0;
    wallClockStart_ = now;
    wallClockBase_ = static_cast<int32_t>(((local % kDayMs) + kDayMs) % kDayMs);
}

int32_t SerialTask::ClockTime() const {
    wxCriticalSectionLocker lock(clockLock);
    return static_cast<int32_t>(clock.Time());
}

void SerialTask::PauseClock() {
    wxCriticalSectionLocker lock(clockLock);
    if (pauseCount++ == 0) clock.Pause();
}

bool SerialTask::ResumeClock() {
    wxCriticalSectionLocker lock(clockLock);
    if (pauseCount == 0) return false;
    clock.Start(clock.Time() + 1);
    pauseCount = 0;
    return true;
}

size_t SerialTask::QueuedPackets() const {
    return static_cast<size_t>(std::max<int64_t>(packetsQueued.load(), 0));
}
