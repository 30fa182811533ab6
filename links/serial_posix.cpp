#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "links/serial.h"
#include "links/serial_rate.h"

namespace {

constexpr int kClosed = -1;
int port = kClosed;

int open_device(const char* path) {
    // Non-blocking so that a modem port without carrier cannot stall the open.
    return ::open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
}

// Another viewer holding the port keeps the flock; TIOCEXCL alone does not stop root.
bool hold_exclusively(int fd) {
    ioctl(fd, TIOCEXCL);
    if (flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) return false;
    return true;
}

void configure(int fd, uint32_t baud) {
    termios settings{};
    if (tcgetattr(fd, &settings) == 0) {
        cfmakeraw(&settings);
        settings.c_iflag &= ~(IXON | IXOFF | IXANY);
        settings.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
        settings.c_cflag |= CS8 | CREAD | CLOCAL;
        settings.c_cc[VMIN] = 0;
        settings.c_cc[VTIME] = 0;
        tcsetattr(fd, TCSANOW, &settings);
        if (!serial_set_rate(fd, baud)) serial_set_rate(fd, serial_fallback_rate(baud));
    }
    const int lines = TIOCM_DTR | TIOCM_RTS;
    ioctl(fd, TIOCMBIC, &lines);
    // Writes wait without a time-out; reads never block anyway (poll first, VMIN 0).
    const int flags = fcntl(fd, F_GETFL);
    if (flags != -1) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
}

timespec deadline_after_ms(long ms) {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    t.tv_nsec += ms * 1000000L;
    if (t.tv_nsec >= 1000000000L) {
        t.tv_sec += 1;
        t.tv_nsec -= 1000000000L;
    }
    return t;
}

void sleep_until(const timespec& deadline) {
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
    }
}

}  // namespace

int serial_open(const char* name, uint32_t baud) {
    serial_close();
    if (name == nullptr || *name == '\0') return 1;
    int fd = open_device(name);
    if (fd < 0 && std::strchr(name, '/') == nullptr)
        fd = open_device(("/dev/" + std::string(name)).c_str());
    if (fd < 0) return 1;
    if (!hold_exclusively(fd)) {
        ::close(fd);
        return 1;
    }
    configure(fd, baud);
    port = fd;
    return 0;
}

bool serial_isopen() {
    return port != kClosed;
}

int serial_read(unsigned char* buffer, int max) {
    if (port == kClosed || buffer == nullptr || max <= 0) return 0;
    const timespec deadline = deadline_after_ms(1);
    pollfd waiting{port, POLLIN, 0};
    const int ready = poll(&waiting, 1, 1);
    if (ready == 0) return 0;
    if (ready > 0 && (waiting.revents & POLLIN) != 0) {
        const ssize_t got = ::read(port, buffer, static_cast<size_t>(max));
        if (got > 0) return static_cast<int>(got);
    }
    // Hang-up, error or end of file: poll and read return at once from now on.
    sleep_until(deadline);
    return 0;
}

int serial_write(const unsigned char* bytes, int count) {
    if (port == kClosed || bytes == nullptr || count <= 0) return 0;
    int written = 0;
    while (written < count) {
        const ssize_t sent = ::write(port, bytes + written, static_cast<size_t>(count - written));
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) break;
        written += static_cast<int>(sent);
    }
    return written;
}

void serial_close() {
    if (port == kClosed) return;
    tcdrain(port);
    // The exclusive flag outlives this descriptor while anyone else still has the terminal
    // open; it must not keep the port locked after we let go of it.
    ioctl(port, TIOCNXCL);
    ::close(port);
    port = kClosed;
}
