// SPDX-License-Identifier: MIT
#include "links/reader/link_ring.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {
// Stores reads in a circular byte buffer, each as this header followed by its bytes, while events
// wait in a separate queue. An event remembers how many reads were stored before it, and Pop
// compares that with the reads taken so far to restore the common order. One mutex guards the
// state shared by producer and consumer. The consumer empties the ring with Pop, arms its wait
// with PrepareWait, and calls EndWait once awake.
struct Header {
    uint32_t count;
    int32_t stamp;
};
}  // namespace

// The minimum leaves room for a header and one byte, and keeps the modulo in Write and Read from
// dividing by zero.
LinkRing::LinkRing(size_t capacity, DirectConsumer* consumer)
    : capacity_(std::max(capacity, sizeof(Header) + 1)),
      storage_(new uint8_t[capacity_]),
      direct_(consumer) {}

void LinkRing::Write(const void* bytes, size_t count) {
    // With capacity 100, head_ 90 and used_ 5, tail is 95: of 8 bytes, 5 go to the end and 3 to
    // the start. The caller must hold the lock and have checked Fits.
    const size_t tail = (head_ + used_) % capacity_;
    const size_t first = std::min(count, capacity_ - tail);
    std::memcpy(storage_.get() + tail, bytes, first);
    std::memcpy(storage_.get(), static_cast<const uint8_t*>(bytes) + first, count - first);
    used_ += count;
}

void LinkRing::Read(void* bytes, size_t count) {
    const size_t first = std::min(count, capacity_ - head_);
    std::memcpy(bytes, storage_.get() + head_, first);
    std::memcpy(static_cast<uint8_t*>(bytes) + first, storage_.get(), count - first);
    head_ = (head_ + count) % capacity_;
    used_ -= count;
}

void LinkRing::Notify() {
    // At most one signal per PrepareWait; later pushes find waiting_ false.
    if (!waiting_) return;
    waiting_ = false;
    ready_.Signal();
}

bool LinkRing::Fits(size_t count) const {
    return count <= UINT32_MAX && capacity_ - used_ >= sizeof(Header) + count;
}

bool LinkRing::PushBytes(const uint8_t* bytes, size_t count, int32_t stamp) {
    if (count == 0) return true;
    std::unique_lock lock(lock_);
    // Only with nothing before it in the ring, so the reads keep their order.
    if (idle_ && used_ == 0 && events_.empty()) {
        // Set before the lock is released, so that EndWait can tell a Take is running.
        taking_ = true;
        lock.unlock();
        const bool look = direct_->Take(bytes, count, stamp);
        lock.lock();
        taking_ = false;
        taken_.notify_all();
        if (look) Notify();
        return true;
    }
    if (!Fits(count)) {
        dropped_ += count;
        // No read was stored since the last drop, so the two merge: 100 bytes, then 50, become one
        // event of 150.
        if (!events_.empty() && events_.back().position == pushed_ &&
            events_.back().event.kind == LinkEventKind::kReaderTooSlow) {
            events_.back().event = reader_too_slow_event(events_.back().event.bytes + count);
        } else {
            events_.push_back({pushed_, reader_too_slow_event(count)});
        }
        Notify();
        return false;
    }
    const Header header{static_cast<uint32_t>(count), stamp};
    Write(&header, sizeof header);
    Write(bytes, count);
    ++pushed_;
    Notify();
    return true;
}

void LinkRing::PushEvent(LinkEvent event) {
    std::lock_guard lock(lock_);
    events_.push_back({pushed_, std::move(event)});
    Notify();
}

LinkRing::Item LinkRing::Pop(std::vector<uint8_t>& bytes, int32_t& stamp, LinkEvent& event) {
    std::lock_guard lock(lock_);
    // An event pushed after three stored reads has position 3 and comes out once three reads are
    // popped.
    if (!events_.empty() && events_.front().position <= popped_) {
        event = std::move(events_.front().event);
        events_.pop_front();
        return Item::kEvent;
    }
    if (used_ == 0) return Item::kNone;
    Header header{};
    Read(&header, sizeof header);
    bytes.resize(header.count);
    Read(bytes.data(), header.count);
    stamp = header.stamp;
    ++popped_;
    // Waking the producer only from half full down avoids a wake-up per Pop.
    if (producer_waiting_ && (used_ == 0 || used_ <= capacity_ / 2)) room_.notify_one();
    return Item::kBytes;
}

bool LinkRing::WaitForRoom(size_t count) {
    std::unique_lock lock(lock_);
    if (!waits_cancelled_ && !Fits(count)) {
        producer_waiting_ = true;
        room_.wait(lock, [&] {
            // A read larger than half the ring may have to wait until it is empty.
            return waits_cancelled_ || used_ == 0 || (used_ <= capacity_ / 2 && Fits(count));
        });
        producer_waiting_ = false;
    }
    return !waits_cancelled_;
}

void LinkRing::CancelWaits(bool cancelled) {
    std::lock_guard lock(lock_);
    waits_cancelled_ = cancelled;
    room_.notify_all();
}

bool LinkRing::PrepareWait() {
    std::lock_guard lock(lock_);
    // Clearing under the lock, before the check, means a later push cannot have its signal wiped
    // out.
    ready_.Clear();
    if (used_ != 0 || !events_.empty()) return false;
    waiting_ = true;
    idle_ = direct_ != nullptr;
    return true;
}

void LinkRing::EndWait() {
    std::unique_lock lock(lock_);
    // Bars new direct reads first; the wait then covers only a Take already running.
    idle_ = false;
    taken_.wait(lock, [&] { return !taking_; });
}

uint64_t LinkRing::DroppedBytes() const {
    std::lock_guard lock(lock_);
    return dropped_;
}

size_t LinkRing::UsedBytes() const {
    std::lock_guard lock(lock_);
    return used_;
}
