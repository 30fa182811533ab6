// SPDX-License-Identifier: MIT
#include "links/link.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "links/dongle/ft232.h"
#include "links/link_backend.h"
#include "links/link_wake.h"
#include "links/serial/serial.h"

namespace {

LinkKind kind = LinkKind::kNone;
const LinkBackend* backend = nullptr;
std::string opened_name;
uint32_t opened_baud = 0;
bool lost = false;
bool interrupted = false;
LinkFailure failure;

// The reader takes `gate` only to get at `state` and lets go of it at once. A thread that
// wants in holds `gate` while it waits for `state`, so the reader, coming back for its next
// read, queues behind it instead of winning the lock again and again. A reader blocked in a
// wait holds `state`: whoever finds it taken wakes the reader.
std::mutex gate;
std::mutex state;
std::condition_variable changed;  // a link opened or closed, or an interrupt (under `state`)
std::atomic<bool> woken{false};   // link_wake was signalled and not yet cleared

class LinkLock {
  public:
    LinkLock() {
        std::lock_guard entry(gate);
        if (!state.try_lock()) {
            // Signalled first: a reader that sees the flag finds the descriptor readable.
            link_wake().Signal();
            woken = true;
            state.lock();
        }
    }
    ~LinkLock() { state.unlock(); }
    LinkLock(const LinkLock&) = delete;
    LinkLock& operator=(const LinkLock&) = delete;
};

// The reader's way in: through `gate` like everyone else, but without waking anyone, since the
// reader is the one others wake.
std::unique_lock<std::mutex> enter_as_reader() {
    std::lock_guard entry(gate);
    return std::unique_lock(state);
}

void close_locked() {
    if (backend != nullptr) backend->close();
    kind = LinkKind::kNone;
    backend = nullptr;
    lost = false;
    changed.notify_all();
}

// After a read: a device found gone makes the link lost.
void note_loss() {
    if (!lost && backend->gone()) {
        lost = true;
        failure = backend->failure();
    }
}

}  // namespace

LinkStatus link_open(const char* name, uint32_t baud) {
    LinkLock lock;
    close_locked();
    opened_name = name != nullptr ? name : "";
    opened_baud = baud;
    const bool dongle = link_is_dongle_name(name);
    kind = dongle ? LinkKind::kDongle : LinkKind::kSerial;
    backend = dongle ? &kDongleLink : &kSerialLink;
    const LinkStatus result = backend->open(name, baud);
    failure = backend->failure();
    changed.notify_all();
    return result;
}

bool link_isopen() {
    LinkLock lock;
    return backend != nullptr && backend->isopen();
}

LinkKind link_kind() {
    LinkLock lock;
    return kind;
}

std::string link_name() {
    LinkLock lock;
    return opened_name;
}

int link_read(unsigned char* buffer, int max) {
    LinkLock lock;
    if (backend == nullptr) return 0;
    const int got = backend->read(buffer, max);
    note_loss();
    return got;
}

int link_read_wait(unsigned char* buffer, int max) {
    std::unique_lock lock = enter_as_reader();
    if (!interrupted && !lost && (backend == nullptr || !backend->isopen())) changed.wait(lock);
    if (interrupted || lost || backend == nullptr || !backend->isopen()) {
        interrupted = false;
        return 0;
    }
    const int got = backend->read_wait(buffer, max, -1, link_wake().Fd());
    // Most reads end with data, not with a wake-up: the descriptor is read only when signalled.
    if (woken.exchange(false)) link_wake().Clear();
    note_loss();
    if (interrupted) interrupted = false;
    return got;
}

bool link_sleep(int ms) {
    std::unique_lock lock = enter_as_reader();
    if (!interrupted) changed.wait_for(lock, std::chrono::milliseconds(ms));
    const bool woken = interrupted;
    interrupted = false;
    return woken;
}

void link_interrupt() {
    LinkLock lock;
    interrupted = true;
    changed.notify_all();
}

bool link_can_wait() {
    LinkLock lock;
    return backend != nullptr && backend->can_wait != nullptr && backend->can_wait();
}

bool link_ended() {
    LinkLock lock;
    return backend != nullptr && backend->ended != nullptr && backend->ended();
}

bool link_lost() {
    LinkLock lock;
    return lost;
}

LinkStatus link_reopen() {
    LinkLock lock;
    if (!lost || backend == nullptr) return LinkStatus::kFailed;
    backend->close();
    const LinkStatus result = backend->open(opened_name.c_str(), opened_baud);
    failure = backend->failure();
    if (result == LinkStatus::kOk) {
        lost = false;
        changed.notify_all();
    } else if (failure.status == LinkStatus::kOk) {
        // Stays lost until the name opens or the owner closes the link.
        failure.status = LinkStatus::kGone;
    }
    return result;
}

LinkFailure link_failure() {
    LinkLock lock;
    return failure;
}

bool link_error_counts(TtyErrorCounts& counts) {
    LinkLock lock;
    return backend != nullptr && !lost && backend->error_counts(counts);
}

LinkStatus link_set_baud(uint32_t baud) {
    LinkLock lock;
    if (backend == nullptr || lost || !backend->isopen()) return LinkStatus::kFailed;
    if (backend->set_baud == nullptr) return LinkStatus::kRefused;
    const LinkStatus result = backend->set_baud(baud);
    if (result == LinkStatus::kOk) opened_baud = baud;
    return result;
}

int link_write(const unsigned char* bytes, int count) {
    LinkLock lock;
    if (backend == nullptr || lost) return 0;
    const int sent = backend->write(bytes, count);
    note_loss();
    return sent;
}

void link_close() {
    LinkLock lock;
    close_locked();
}
