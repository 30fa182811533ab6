// SPDX-License-Identifier: MIT
// A scripted stand-in for the FTDI driver: a list of devices, each with a description,
// whether opening it fails, and the bytes it delivers. Installed as the dongle's driver for
// the lifetime of the object (one at a time); every role call is logged.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace testing_support {

struct FakeFt232Device {
    std::string description;
    bool open_fails = false;  // held by another program
    std::string bytes = {};   // delivered by reads, at most the amount asked for at a time
};

class FakeFt232 {
  public:
    explicit FakeFt232(std::vector<FakeFt232Device> devices);
    ~FakeFt232();
    FakeFt232(const FakeFt232&) = delete;
    FakeFt232& operator=(const FakeFt232&) = delete;

    // The role calls so far, such as "open 2", "baud 230400", "read 64"; taken and cleared.
    std::vector<std::string> take_calls();
    // Indices of the devices open right now.
    std::vector<int> open_devices();
    // Makes every later read and write fail (an unplugged dongle).
    void unplug();
    // Bytes written to a device.
    std::string written(int index);

    bool count_fails = false;

  private:
    friend struct FakeFt232Roles;
    std::mutex lock_;
    std::vector<FakeFt232Device> devices_;
    std::vector<bool> open_;
    std::vector<std::string> written_;
    std::vector<std::string> calls_;
    bool unplugged_ = false;
};

}  // namespace testing_support
