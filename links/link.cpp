// SPDX-License-Identifier: MIT
#include "links/link.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "links/ft232.h"
#include "links/link_wake.h"
#include "links/serial.h"

namespace {

// What the layer calls for each kind of link.
struct LinkOps {
    int (*open)(const char* name, uint32_t baud);
    bool (*isopen)();
    int (*read)(unsigned char* buffer, int max);
    int (*read_wait)(unsigned char* buffer, int max, int wait_ms, int wake_fd);
    bool (*gone)();
    LinkFailure (*failure)();
    bool (*error_counts)(TtyErrorCounts& counts);
    int (*write)(const unsigned char* bytes, int count);
    void (*close)();
};

const LinkOps kSerialOps = {serial_open,         serial_isopen, serial_read,
                            serial_read_wait,    serial_gone,   serial_failure,
                            serial_error_counts, serial_write,  serial_close};
const LinkOps kDongleOps = {[](const char* name, uint32_t) { return ft232_open(name); },
                            ft232_isopen,
                            ft232_read,
                            ft232_read_wait,
                            ft232_gone,
                            ft232_failure,
                            ft232_error_counts,
                            ft232_write,
                            ft232_close};

LinkKind kind = LinkKind::kNone;
const LinkOps* ops = nullptr;
std::string name;
uint32_t baud = 0;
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

class LinkLock {
  public:
    LinkLock() {
        std::lock_guard entry(gate);
        if (!state.try_lock()) {
            link_wake().Signal();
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
    if (ops != nullptr) ops->close();
    kind = LinkKind::kNone;
    ops = nullptr;
    lost = false;
    changed.notify_all();
}

// After a read: a device found gone makes the link lost.
void note_loss() {
    if (!lost && ops->gone()) {
        lost = true;
        failure = ops->failure();
    }
}

}  // namespace

int link_open(const char* port, uint32_t rate) {
    LinkLock lock;
    close_locked();
    name = port != nullptr ? port : "";
    baud = rate;
    const bool dongle = link_is_dongle_name(port);
    kind = dongle ? LinkKind::kDongle : LinkKind::kSerial;
    ops = dongle ? &kDongleOps : &kSerialOps;
    const int result = ops->open(port, rate);
    failure = ops->failure();
    changed.notify_all();
    return result;
}

bool link_isopen() {
    LinkLock lock;
    return ops != nullptr && ops->isopen();
}

LinkKind link_kind() {
    LinkLock lock;
    return kind;
}

std::string link_name() {
    LinkLock lock;
    return name;
}

int link_read(unsigned char* buffer, int max) {
    LinkLock lock;
    if (ops == nullptr) return 0;
    const int got = ops->read(buffer, max);
    note_loss();
    return got;
}

int link_read_wait(unsigned char* buffer, int max) {
    std::unique_lock lock = enter_as_reader();
    if (!interrupted && !lost && (ops == nullptr || !ops->isopen())) changed.wait(lock);
    if (interrupted || lost || ops == nullptr || !ops->isopen()) {
        interrupted = false;
        return 0;
    }
    const int got = ops->read_wait(buffer, max, -1, link_wake().Fd());
    link_wake().Clear();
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

bool link_lost() {
    LinkLock lock;
    return lost;
}

int link_reopen() {
    LinkLock lock;
    if (!lost || ops == nullptr) return 1;
    ops->close();
    const int result = ops->open(name.c_str(), baud);
    failure = ops->failure();
    if (result == 0) {
        lost = false;
        changed.notify_all();
    } else {
        // Stays lost until the name opens or the owner closes the link.
        failure.error = failure.error == LinkError::kNone ? LinkError::kGone : failure.error;
    }
    return result;
}

LinkFailure link_failure() {
    LinkLock lock;
    return failure;
}

bool link_error_counts(TtyErrorCounts& counts) {
    LinkLock lock;
    return ops != nullptr && !lost && ops->error_counts(counts);
}

int link_write(const unsigned char* bytes, int count) {
    LinkLock lock;
    if (ops == nullptr || lost) return 0;
    const int sent = ops->write(bytes, count);
    note_loss();
    return sent;
}

void link_close() {
    LinkLock lock;
    close_locked();
}
