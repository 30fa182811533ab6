// SPDX-License-Identifier: MIT
// A pseudo-terminal pair standing in for a serial port or a console: the program under test
// opens device(); the test writes and reads on the master side.
#pragma once

#include <string>
#include <string_view>

namespace testing_support {

class PtyPair {
  public:
    // raw: the device side starts in raw mode, as a serial line would be.
    explicit PtyPair(bool raw = true);
    ~PtyPair();
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    const std::string& device() const { return device_; }
    int master() const { return master_; }

    // Writes all bytes on the master side.
    void Write(std::string_view bytes) const;
    // Reads what the device side sent within timeoutMs.
    std::string Read(int timeoutMs) const;
    // Opens the device side (caller closes it), for use as a child's standard input.
    int OpenDevice() const;
    // Closes the master: the device side sees a hang-up, as when an adapter is unplugged.
    void CloseMaster();

  private:
    int master_ = -1;
    std::string device_;
};

}  // namespace testing_support
