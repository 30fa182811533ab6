// SPDX-License-Identifier: MIT
// Writes usbmon captures (pcap, link type 220: USB with the 64-byte memory-mapped header) of
// a made-up USB conversation, for replay under umockdev. Each transfer becomes a submission
// ('S') and, unless it is left unanswered, its completion ('C'), in order.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace testing_support {

class UsbmonRecording {
  public:
    UsbmonRecording(uint16_t bus, uint8_t device) : bus_(bus), device_(device) {}

    // A control transfer that reads length bytes; the device answers with reply.
    void control_in(uint8_t request_type, uint8_t request, uint16_t value, uint16_t index,
                    uint16_t length, std::string_view reply);
    // A control transfer without data stage; status is the completion's URB status
    // (-19, -ENODEV, for an unplugged device).
    void control_out(uint8_t request_type, uint8_t request, uint16_t value, uint16_t index,
                     int32_t status = 0);
    // A bulk read of up to length bytes on an IN endpoint (0x81, ...).
    void bulk_in(uint8_t endpoint, uint32_t length, std::string_view reply, int32_t status = 0);
    // A bulk read the device never answers.
    void bulk_in_unanswered(uint8_t endpoint, uint32_t length);
    // A bulk write of data on an OUT endpoint, accepted whole.
    void bulk_out(uint8_t endpoint, std::string_view data);

    // The capture file's bytes.
    const std::string& pcap();

  private:
    enum class Type : uint8_t { control = 2, bulk = 3 };
    struct Event {
        char kind;  // 'S' or 'C'
        Type type;
        uint8_t endpoint;
        uint64_t id;
        int32_t status;
        uint32_t urb_length;
        std::string_view data;
        const uint8_t* setup;  // control submissions only
    };
    void record(const Event& event);

    uint16_t bus_;
    uint8_t device_;
    uint64_t next_id_ = 1;
    uint64_t clock_us_ = 0;
    std::string records_;
    std::string file_;
};

}  // namespace testing_support
