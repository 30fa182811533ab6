// SPDX-License-Identifier: MIT
// Where the simulated target sends its bytes: a pseudo-terminal it creates, or a path it is
// given (a serial device, a FIFO or a capture file).
//
// Writes never block the program for good: a reader that stops reading (or a pseudo-terminal
// that nobody opens) leaves Write waiting only until stopFd, given by the owner, becomes
// readable. One thread.
#pragma once

#include <cstddef>
#include <string>

class SimPort {
  public:
    // stopFd: a descriptor that becomes readable when the program is asked to stop (the read
    // end of the signal handler's pipe); -1 for none. Not owned.
    explicit SimPort(int stopFd = -1) : stopFd_(stopFd) {}
    ~SimPort();
    SimPort(const SimPort&) = delete;
    SimPort& operator=(const SimPort&) = delete;

    // Creates a pseudo-terminal pair in raw mode; name() is the device to open.
    bool CreatePty(std::string& error);
    // Opens a path for writing: a terminal is set to raw 8N1 at baud, a missing file is created.
    bool OpenPath(const std::string& path, unsigned baud, std::string& error);

    const std::string& name() const { return name_; }

    // Writes all bytes, waiting while the reader is slow. False once the reader is gone, or
    // at once when stopFd is readable (then some bytes may be left unwritten).
    bool Write(const char* bytes, size_t count);

    // Waits until a reader has taken what was written to the pseudo-terminal (its input has
    // stayed empty for 50 ms), for at most timeoutMs or until stopFd is readable; does nothing
    // for other ports.
    void Drain(int timeoutMs);

    // Waits for timeoutMs, or less when stopFd becomes readable; true when it is.
    bool WaitForStop(int timeoutMs) const;

  private:
    int stopFd_ = -1;
    int fd_ = -1;      // what we write to, non-blocking
    int holdFd_ = -1;  // the pseudo-terminal's own end, kept open between readers
    std::string name_;
};
