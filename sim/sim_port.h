// Where the simulated target sends its bytes: a pseudo-terminal it creates, or a path it is
// given (a serial device, a FIFO or a capture file).
#pragma once

#include <cstddef>
#include <string>

class SimPort {
  public:
    SimPort() = default;
    ~SimPort();
    SimPort(const SimPort&) = delete;
    SimPort& operator=(const SimPort&) = delete;

    // Creates a pseudo-terminal pair in raw mode; name() is the device to open.
    bool CreatePty(std::string& error);
    // Opens a path for writing: a terminal is set to raw 8N1 at baud, a missing file is created.
    bool OpenPath(const std::string& path, unsigned baud, std::string& error);

    const std::string& name() const { return name_; }

    // Writes all bytes (blocking while the reader is slow). False once the reader is gone.
    bool Write(const char* bytes, size_t count);

    // Waits until a reader has taken what was written to the pseudo-terminal (its input has
    // stayed empty for 50 ms), for at most timeoutMs; does nothing for other ports.
    void Drain(int timeoutMs);

  private:
    int fd_ = -1;      // what we write to
    int holdFd_ = -1;  // the pseudo-terminal's own end, kept open between readers
    std::string name_;
};
