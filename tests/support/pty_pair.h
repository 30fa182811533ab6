// SPDX-License-Identifier: MIT
// A pseudo-terminal pair standing in for a serial port or a console: the program under test
// opens device(); the test writes and reads on the master side.
//
// device() is a name of the pair's own (a symbolic link in a private folder to the terminal),
// never the terminal's /dev/pts path: the kernel gives a freed terminal number to the next
// pair at once, possibly in another test running beside this one, so a program that reopens a
// lost port by its name could otherwise open that other test's terminal. Unplugging removes
// the name before the terminal goes, as a USB adapter's device node goes with the adapter.
#pragma once

#include <string>
#include <string_view>

#include "tests/support/temp_dir.h"

namespace testing_support {

class PtyPair {
  public:
    // raw: the device side starts in raw mode, as a serial line would be.
    explicit PtyPair(bool raw = true);
    ~PtyPair();
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    const std::string& device() const { return device_; }
    // The terminal device() names now ("/dev/pts/3"), empty while unplugged.
    std::string terminal() const;
    int master() const { return master_; }

    // Writes all bytes on the master side.
    void Write(std::string_view bytes) const;
    // Reads what the device side sent within timeoutMs.
    std::string Read(int timeoutMs) const;
    // Opens the device side (caller closes it), for use as a child's standard input.
    int OpenDevice() const;
    // The adapter is unplugged: device() stops naming anything, then the master closes, so the
    // device side sees a hang-up.
    void Unplug();
    // Plugged in again: a new terminal behind the same device() name (unplugs first).
    void Plug();

  private:
    TempDir folder_;
    std::string device_ = folder_.file("ttyUSB-test");
    bool raw_;
    int master_ = -1;
};

}  // namespace testing_support
