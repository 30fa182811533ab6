#include "links/link.h"

#include <cstring>
#include <mutex>

#include "links/ft232.h"
#include "links/serial.h"

namespace {

LinkKind kind = LinkKind::none;

// The reader takes `gate` only to get at `state` and lets go of it at once. A thread that
// wants in holds `gate` while it waits for `state`, so the reader, coming back for its next
// read, queues behind it instead of winning the lock again and again.
std::mutex gate;
std::mutex state;

class LinkLock {
  public:
    LinkLock() {
        std::lock_guard entry(gate);
        state.lock();
    }
    ~LinkLock() { state.unlock(); }
    LinkLock(const LinkLock&) = delete;
    LinkLock& operator=(const LinkLock&) = delete;
};

void close_locked() {
    if (kind == LinkKind::serial) serial_close();
    if (kind == LinkKind::dongle) ft232_close();
    kind = LinkKind::none;
}

}  // namespace

int link_open(const char* name, uint32_t baud) {
    LinkLock lock;
    close_locked();
    if (name != nullptr && std::strncmp(name, "dongle", 6) == 0) {
        kind = LinkKind::dongle;
        return ft232_open(name);
    }
    kind = LinkKind::serial;
    return serial_open(name, baud);
}

bool link_isopen() {
    LinkLock lock;
    switch (kind) {
        case LinkKind::serial:
            return serial_isopen();
        case LinkKind::dongle:
            return ft232_isopen();
        case LinkKind::none:
            break;
    }
    return false;
}

LinkKind link_kind() {
    LinkLock lock;
    return kind;
}

int link_read(unsigned char* buffer, int max) {
    LinkLock lock;
    switch (kind) {
        case LinkKind::serial:
            return serial_read(buffer, max);
        case LinkKind::dongle:
            return ft232_read(buffer, max);
        case LinkKind::none:
            break;
    }
    return 0;
}

int link_write(const unsigned char* bytes, int count) {
    LinkLock lock;
    switch (kind) {
        case LinkKind::serial:
            return serial_write(bytes, count);
        case LinkKind::dongle:
            return ft232_write(bytes, count);
        case LinkKind::none:
            break;
    }
    return 0;
}

void link_close() {
    LinkLock lock;
    close_locked();
}
