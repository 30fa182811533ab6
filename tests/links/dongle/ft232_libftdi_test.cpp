// SPDX-License-Identifier: MIT
// The libftdi1 back end against emulated FT232R chips: umockdev plays the USB side from usbmon
// recordings that this test writes. Replay is exact and in order, so a wrong request (baud
// divisor, line setting, latency, purge) matches nothing, stalls, and the data recorded after
// it never arrives. Runs under umockdev-wrapper.
#include <gtest/gtest.h>
#include <umockdev.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "links/dongle/ft232.h"
#include "links/dongle/ft232_driver.h"
#include "tests/links/dongle/usbmon_pcap.h"
#include "tests/support/temp_dir.h"

namespace {

using testing_support::TempDir;
using testing_support::UsbmonRecording;

// data/ft232r.umockdev: two FT232R adapters (0403:6001, chip release 6.00) on bus 1 as devices 2
// and 3, each with one vendor-class interface and 64-byte bulk endpoints 0x81 (IN) and 0x02
// (OUT). Their USB strings come from the recordings.
constexpr char kFirstDevice[] = "/sys/devices/pci0000:00/0000:00:14.0/usb1/1-1";
constexpr char kSecondDevice[] = "/sys/devices/pci0000:00/0000:00:14.0/usb1/1-2";

constexpr uint8_t kVendorOut = 0x40;
constexpr uint8_t kStandardIn = 0x80;
constexpr uint16_t kInterfaceA = 1;
constexpr uint8_t kReadEndpoint = 0x81;
constexpr uint8_t kWriteEndpoint = 0x02;
constexpr uint32_t kReadChunk = 4096;  // libftdi's default read transfer size
constexpr int32_t kNoDevice = -19;     // -ENODEV: the adapter was pulled out

const std::string kStatus("\x01\x60", 2);  // modem and line status heading every IN packet

std::string string_descriptor(const std::string& text) {
    std::string d(1, static_cast<char>(2 + 2 * text.size()));
    d += '\x03';
    for (char c : text)
        d += std::string{c, '\0'};
    return d;
}

// The FTDI side of the conversation, as the chip's documentation gives the requests.
class Ft232rChip {
  public:
    Ft232rChip(uint8_t device, std::string product, std::string serial)
        : usb(1, device), product_(std::move(product)), serial_(std::move(serial)) {}

    // One USB string as libusb reads it: the language list, then the string in US English.
    void string(uint8_t index, const std::string& text) {
        usb.control_in(kStandardIn, 6, 0x0300, 0, 4, std::string("\x04\x03\x09\x04", 4));
        usb.control_in(kStandardIn, 6, 0x0300 | index, 0x0409, 255, string_descriptor(text));
    }
    void strings() {
        string(2, product_);
        string(3, serial_);
    }
    // What ftdi_usb_open_dev does after claiming the interface: reset, then 9600 baud
    // (divisor 312.5 of 3 MHz: 0x4138).
    void claimed() {
        usb.control_out(kVendorOut, 0, 0, kInterfaceA);
        usb.control_out(kVendorOut, 3, 0x4138, 0);
    }
    // The dongle's own settings: reset, 230400 baud (divisor 13 of 3 MHz), 8N1, no flow
    // control, latency timer 2 ms.
    void configured() {
        usb.control_out(kVendorOut, 0, 0, kInterfaceA);
        usb.control_out(kVendorOut, 3, 0x000d, 0);
        usb.control_out(kVendorOut, 4, 0x0008, kInterfaceA);
        usb.control_out(kVendorOut, 2, 0, kInterfaceA);
        usb.control_out(kVendorOut, 9, 2, kInterfaceA);
    }
    // Opened for use: configured, then both buffers purged, so that nothing from before the
    // open (the chip ran at 9600 baud for a moment) is read.
    void opened() {
        strings();
        claimed();
        configured();
        purged();
    }
    // The purge of receive and transmit buffers (after configuring, and on close).
    void purged(int32_t status = 0) {
        usb.control_out(kVendorOut, 0, 2, kInterfaceA, status);
        usb.control_out(kVendorOut, 0, 1, kInterfaceA, status);
    }
    void sends(const std::string& packets) { usb.bulk_in(kReadEndpoint, kReadChunk, packets); }
    void idle() { sends(kStatus); }

    UsbmonRecording usb;

  private:
    std::string product_;
    std::string serial_;
};

struct Devices {
    Ft232rChip first{2, "FT232R USB UART", "A10K3Q7Z"};
    Ft232rChip second{3, "tracedongle", "TD000042"};
};

struct Scenario {
    const char* title;
    std::function<void(Devices&)> record;
    std::function<void()> run;
};

void PrintTo(const Scenario& scenario, std::ostream* out) {
    *out << scenario.title;
}

std::string read_once(int max) {
    unsigned char buffer[512];
    const int n = kDongleLink.read(buffer, max);
    return std::string(reinterpret_cast<char*>(buffer), static_cast<size_t>(n));
}

// A reader thread's waiting reads, until want bytes came.
std::string wait_read_all(size_t want) {
    std::string got;
    unsigned char buffer[64];
    for (int tries = 0; tries < 50 && got.size() < want; ++tries) {
        const int n = kDongleLink.read_wait(buffer, 64, 100, -1);
        got.append(reinterpret_cast<char*>(buffer), static_cast<size_t>(n));
    }
    return got;
}

const Scenario kScenarios[] = {
    {"found by its description among other devices",
     [](Devices& d) {
         for (int pass = 0; pass < 3; ++pass)
             d.first.strings();
         for (int pass = 0; pass < 2; ++pass) {
             d.second.strings();
             d.second.claimed();
         }
         d.second.opened();
         d.second.sends(kStatus + "found");
         d.second.idle();
         d.second.purged();
     },
     [] {
         EXPECT_EQ(ft232_list(), std::vector<std::string>{"dongle"});
         ASSERT_EQ(kDongleLink.open("dongle", 0), LinkStatus::kOk);
         EXPECT_EQ(read_once(64), "found");
         kDongleLink.close();
     }},
    {"configuration requests exactly, then purge on close",
     [](Devices& d) {
         d.first.strings();
         d.second.opened();
         d.second.sends(kStatus + "ok");
         d.second.idle();
         d.second.purged();
         // Reopening only works when close sent exactly the two purges.
         d.first.strings();
         d.second.opened();
         d.second.sends(kStatus + "again");
         d.second.idle();
         d.second.purged();
     },
     [] {
         ASSERT_EQ(kDongleLink.open("dongle1", 0), LinkStatus::kOk);
         EXPECT_EQ(read_once(64), "ok");
         kDongleLink.close();
         ASSERT_EQ(kDongleLink.open("dongle", 0), LinkStatus::kOk);
         EXPECT_EQ(read_once(64), "again");
         kDongleLink.close();
     }},
    {"idle read returns nothing, later data still arrives",
     [](Devices& d) {
         d.first.strings();
         d.second.opened();
         d.second.idle();
         d.second.sends(kStatus + "x");
         d.second.idle();
         d.second.purged();
     },
     [] {
         ASSERT_EQ(kDongleLink.open("dongle", 0), LinkStatus::kOk);
         EXPECT_EQ(read_once(64), "");
         EXPECT_EQ(read_once(64), "x");
         kDongleLink.close();
     }},
    {"two USB packets in one transfer lose their status bytes and nothing else",
     [](Devices& d) {
         d.first.strings();
         d.second.opened();
         d.second.sends(kStatus + std::string(62, 'a') + kStatus + "bcd");
         d.second.sends(kStatus + "tail");
         d.second.idle();
         d.second.purged();
     },
     [] {
         ASSERT_EQ(kDongleLink.open("dongle", 0), LinkStatus::kOk);
         EXPECT_EQ(read_once(64), std::string(62, 'a') + "bc");
         EXPECT_EQ(read_once(64), "d") << "left over from the transfer, without a new one";
         EXPECT_EQ(read_once(256), "tail");
         kDongleLink.close();
     }},
    {"no answer reads nothing after the USB time-out",
     [](Devices& d) {
         d.first.strings();
         d.second.opened();
         d.second.usb.bulk_in_unanswered(kReadEndpoint, kReadChunk);
         d.second.sends(kStatus + "late");
         d.second.idle();
         d.second.purged();
     },
     [] {
         ASSERT_EQ(kDongleLink.open("dongle", 0), LinkStatus::kOk);
         EXPECT_EQ(read_once(64), "");
         EXPECT_EQ(read_once(64), "late");
         kDongleLink.close();
     }},
    {"unplugged reads nothing and still closes",
     [](Devices& d) {
         d.first.strings();
         d.second.opened();
         d.second.usb.bulk_in(kReadEndpoint, kReadChunk, "", kNoDevice);
         d.second.usb.bulk_in(kReadEndpoint, kReadChunk, "", kNoDevice);
         d.second.purged(kNoDevice);
     },
     [] {
         ASSERT_EQ(kDongleLink.open("dongle", 0), LinkStatus::kOk);
         EXPECT_EQ(read_once(64), "");
         EXPECT_EQ(read_once(64), "");
         EXPECT_TRUE(kDongleLink.isopen());
         kDongleLink.close();
         EXPECT_FALSE(kDongleLink.isopen());
         EXPECT_EQ(read_once(64), "");
     }},
    {"a write sends its bytes",
     [](Devices& d) {
         d.first.strings();
         d.second.opened();
         d.second.usb.bulk_out(kWriteEndpoint, std::string("ping\0\xff", 6));
         d.second.sends(kStatus + "pong");
         d.second.idle();
         d.second.purged();
     },
     [] {
         ASSERT_EQ(kDongleLink.open("dongle", 0), LinkStatus::kOk);
         const unsigned char bytes[] = {'p', 'i', 'n', 'g', 0, 0xff};
         EXPECT_EQ(kDongleLink.write(bytes, 6), 6);
         EXPECT_EQ(read_once(64), "pong") << "the write matched the recording";
         kDongleLink.close();
     }},
    {"a waiting read streams through its transfers and resubmits each",
     [](Devices& d) {
         d.first.strings();
         d.second.opened();
         d.second.sends(kStatus + std::string(62, 's') + kStatus + "tream");
         d.second.idle();
         d.second.sends(kStatus + "ing");
         for (int i = 0; i < 4; ++i)
             d.second.idle();
         d.second.purged();
     },
     [] {
         ASSERT_EQ(kDongleLink.open("dongle", 0), LinkStatus::kOk);
         EXPECT_EQ(wait_read_all(70), std::string(62, 's') + "treaming");
         kDongleLink.close();
     }},
    {"a streaming dongle that is pulled out is gone, and closes without its purge",
     [](Devices& d) {
         d.first.strings();
         d.second.opened();
         d.second.sends(kStatus + "x");
         d.second.usb.bulk_in(kReadEndpoint, kReadChunk, "", kNoDevice);
     },
     [] {
         ASSERT_EQ(kDongleLink.open("dongle", 0), LinkStatus::kOk);
         EXPECT_EQ(wait_read_all(1), "x");
         unsigned char buffer[64];
         for (int tries = 0; tries < 50 && !kDongleLink.gone(); ++tries)
             kDongleLink.read_wait(buffer, 64, 100, -1);
         EXPECT_TRUE(kDongleLink.gone());
         EXPECT_EQ(kDongleLink.failure().status, LinkStatus::kGone);
         kDongleLink.close();
         EXPECT_FALSE(kDongleLink.isopen());
     }},
};

class LibftdiReplay : public ::testing::TestWithParam<Scenario> {
  protected:
    void SetUp() override {
        ft232_set_driver(&kFt232LibftdiDriver);
        ft232_libftdi_set_usb_timeouts({100, 1000});
        testbed = umockdev_testbed_new();
        ASSERT_TRUE(umockdev_in_mock_environment()) << "run this program under umockdev-wrapper";
        GError* error = nullptr;
        ASSERT_TRUE(umockdev_testbed_add_from_file(testbed, QUILLSCOPE_FT232R_DEVICES, &error))
            << (error ? error->message : "");
    }
    void TearDown() override {
        kDongleLink.close();
        ft232_set_driver(nullptr);
        if (testbed) g_object_unref(testbed);
    }
    void replay(const char* sysfs, UsbmonRecording& recording, const char* name) {
        GError* error = nullptr;
        const std::string path = dir.write(name, recording.pcap());
        ASSERT_TRUE(umockdev_testbed_load_pcap(testbed, sysfs, path.c_str(), &error))
            << (error ? error->message : "");
    }

    TempDir dir;
    UMockdevTestbed* testbed = nullptr;
};

TEST_P(LibftdiReplay, Scenario) {
    Devices devices;
    GetParam().record(devices);
    replay(kFirstDevice, devices.first.usb, "first.pcap");
    replay(kSecondDevice, devices.second.usb, "second.pcap");
    GetParam().run();
}

INSTANTIATE_TEST_SUITE_P(Ft232Libftdi, LibftdiReplay, ::testing::ValuesIn(kScenarios),
                         [](const ::testing::TestParamInfo<Scenario>& param) {
                             std::string name;
                             for (char ch : std::string(param.param.title)) {
                                 name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             }
                             return name;
                         });

}  // namespace
