// SPDX-License-Identifier: MIT
#include "tests/links/dongle/usbmon_pcap.h"

#include <cstring>

namespace testing_support {

namespace {

// T is spelled out at each call because it sets the field width: put<uint16_t>(out, 2) writes 02
// 00, while a deduced int would write four bytes and shift everything after it.
template <typename T>
void put(std::string& out, T value) {
    char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));  // little-endian host, as usbmon writes it
    out.append(bytes, sizeof(T));
}

// Bit 7 of an endpoint address means device to host; on the control endpoint 0 that leaves just
// this bit.
constexpr uint8_t kDirectionIn = 0x80;

// Fills the eight bytes of a setup packet. The 16-bit fields are copied in host order, so value
// 0x0102 lands as 02 01.
void fill_setup(uint8_t* setup, uint8_t request_type, uint8_t request, uint16_t value,
                uint16_t index, uint16_t length) {
    setup[0] = request_type;
    setup[1] = request;
    std::memcpy(setup + 2, &value, 2);
    std::memcpy(setup + 4, &index, 2);
    std::memcpy(setup + 6, &length, 2);
}

}  // namespace

// Builds the 64-byte header field by field, then the data. Order and widths are the format: 16
// bytes up to the data flag, 24 for time, status and lengths, 8 of setup and 16 of trailing
// fields.
void UsbmonRecording::record(const Event& event) {
    std::string header;
    put<uint64_t>(header, event.id);
    put<uint8_t>(header, static_cast<uint8_t>(event.kind));
    put<uint8_t>(header, static_cast<uint8_t>(event.type));
    put<uint8_t>(header, event.endpoint);
    put<uint8_t>(header, device_);
    put<uint16_t>(header, bus_);
    put<uint8_t>(header, event.setup ? 0 : '-');  // setup flag: 0 when the setup bytes are present
    put<uint8_t>(header, event.data.empty() ? '<' : 0);  // data flag: 0 when data follows
    // Every event is 100 microseconds after the last, so time stamps rise strictly and are the
    // same on each run. Event 10000 lands exactly on second 1.
    clock_us_ += 100;
    put<int64_t>(header, static_cast<int64_t>(clock_us_ / 1000000));
    put<int32_t>(header, static_cast<int32_t>(clock_us_ % 1000000));
    put<int32_t>(header, event.status);
    // The transfer's length and the bytes captured differ for a submitted read: 64 may be asked
    // for while no data follows yet.
    put<uint32_t>(header, event.urb_length);
    put<uint32_t>(header, static_cast<uint32_t>(event.data.size()));
    if (event.setup) {
        header.append(reinterpret_cast<const char*>(event.setup), 8);
    } else {
        // Keeps the header at 64 bytes when there is no setup packet.
        header.append(8, '\0');
    }
    put<int32_t>(header, 0);   // interval
    put<int32_t>(header, 0);   // start frame
    put<uint32_t>(header, 0);  // transfer flags
    put<uint32_t>(header, 0);  // iso descriptors
    header.append(event.data);

    // The pcap record header: seconds, microseconds, stored length, original length. The two
    // lengths are equal because nothing is cut off.
    put<uint32_t>(records_, static_cast<uint32_t>(clock_us_ / 1000000));
    put<uint32_t>(records_, static_cast<uint32_t>(clock_us_ % 1000000));
    put<uint32_t>(records_, static_cast<uint32_t>(header.size()));
    put<uint32_t>(records_, static_cast<uint32_t>(header.size()));
    records_ += header;
}

void UsbmonRecording::control_in(uint8_t request_type, uint8_t request, uint16_t value,
                                 uint16_t index, uint16_t length, std::string_view reply) {
    uint8_t setup[8];
    fill_setup(setup, request_type, request, value, index, length);
    // Submission and completion carry the same id, by which a reader pairs them.
    const uint64_t id = next_id_++;
    record({'S', Type::control, kDirectionIn, id, -115 /* -EINPROGRESS */, length, {}, setup});
    // The completion reports the reply's size, which may be less than the length asked for.
    record({'C', Type::control, kDirectionIn, id, 0, static_cast<uint32_t>(reply.size()), reply,
            nullptr});
}

void UsbmonRecording::control_out(uint8_t request_type, uint8_t request, uint16_t value,
                                  uint16_t index, int32_t status) {
    uint8_t setup[8];
    fill_setup(setup, request_type, request, value, index, 0);
    const uint64_t id = next_id_++;
    record({'S', Type::control, 0, id, -115, 0, {}, setup});
    record({'C', Type::control, 0, id, status, 0, {}, nullptr});
}

void UsbmonRecording::bulk_in(uint8_t endpoint, uint32_t length, std::string_view reply,
                              int32_t status) {
    const uint64_t id = next_id_++;
    record({'S', Type::bulk, endpoint, id, -115, length, {}, nullptr});
    record({'C', Type::bulk, endpoint, id, status, static_cast<uint32_t>(reply.size()), reply,
            nullptr});
}

void UsbmonRecording::bulk_in_unanswered(uint8_t endpoint, uint32_t length) {
    // Uses up an id all the same, so no later completion can be taken for the answer to this read.
    record({'S', Type::bulk, endpoint, next_id_++, -115, length, {}, nullptr});
}

void UsbmonRecording::bulk_out(uint8_t endpoint, std::string_view data) {
    const uint64_t id = next_id_++;
    // For a write the data travels with the submission; the completion carries none but reports
    // the full size as accepted.
    record(
        {'S', Type::bulk, endpoint, id, -115, static_cast<uint32_t>(data.size()), data, nullptr});
    record({'C', Type::bulk, endpoint, id, 0, static_cast<uint32_t>(data.size()), {}, nullptr});
}

// Rebuilds the file from all records so far, so recording may go on afterwards. The returned
// reference is to a member that the next call overwrites.
const std::string& UsbmonRecording::pcap() {
    file_.clear();
    put<uint32_t>(file_, 0xa1b2c3d4);  // microsecond time stamps
    put<uint16_t>(file_, 2);
    put<uint16_t>(file_, 4);
    put<int32_t>(file_, 0);        // time zone
    put<uint32_t>(file_, 0);       // accuracy
    put<uint32_t>(file_, 262144);  // snapshot length
    put<uint32_t>(file_, 220);     // LINKTYPE_USB_LINUX_MMAPPED
    file_ += records_;
    return file_;
}

}  // namespace testing_support
