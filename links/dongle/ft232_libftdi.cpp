// SPDX-License-Identifier: MIT
// The dongle's libftdi1 back end (ft232_driver.h).
#include "links/dongle/ft232_driver.h"

#include <ftdi.h>
#include <libusb.h>

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

// One walk over the bus. Its libusb context owns the devices found, so it must outlive every
// device opened from it: open devices hold a reference.
struct Enumeration {
    ftdi_context* ftdi = nullptr;
    ftdi_device_list* list = nullptr;
    std::vector<libusb_device*> devices;

    Enumeration() = default;
    Enumeration(const Enumeration&) = delete;
    Enumeration& operator=(const Enumeration&) = delete;
    ~Enumeration() {
        if (list != nullptr) ftdi_list_free(&list);
        if (ftdi != nullptr) ftdi_free(ftdi);
    }
};

// Reading for a reader thread: several bulk transfers always in flight, so the chip never has
// to hold bytes while we are busy elsewhere (its buffer covers only a few milliseconds). Each
// completed transfer loses the two status bytes heading every USB packet, hands its payload to
// `received` and goes straight back to the bus.
struct Stream {
    static constexpr int kTransfers = 4;
    static constexpr int kTransferSize = 4096;
    std::vector<libusb_transfer*> transfers;
    std::vector<std::vector<unsigned char>> buffers;
    std::string received;
    size_t packet = 64;
    int in_flight = 0;
    bool gone = false;
    bool stopping = false;
};

struct Device {
    ftdi_context* ftdi = nullptr;
    std::shared_ptr<Enumeration> enumeration;
    std::unique_ptr<Stream> stream;
    // The libusb context the device handle belongs to: the enumeration's when the device came
    // from one (libftdi opens it there), else the device's own.
    libusb_context* usb() const { return enumeration ? enumeration->ftdi->usb_ctx : ftdi->usb_ctx; }
};

// libftdi is not thread-safe: a close frees what a concurrent read still uses.
std::mutex driver_lock;
std::shared_ptr<Enumeration> current;
Ft232UsbTimeouts usb_timeouts;

// Time-outs, and never the kernel driver detached: a device that ftdi_sio holds belongs to
// whoever uses its tty, and detaching it would hang up that program's port.
void prepare(ftdi_context* ftdi) {
    ftdi->usb_read_timeout = usb_timeouts.read_ms;
    ftdi->usb_write_timeout = usb_timeouts.write_ms;
    ftdi->module_detach_mode = DONT_DETACH_SIO_MODULE;
}

// libftdi's open failures with the system's reason: -5 is a claim another program holds.
LinkStatus open_failure(int status, LinkFailure* why) {
    *why = link_failure_from_errno(status == -5 ? EBUSY : status == -3 ? ENODEV : EIO);
    return why->status;
}

// The status of a libftdi call that returns 0 for success.
LinkStatus status_of(int status) {
    return status == 0 ? LinkStatus::kOk : LinkStatus::kFailed;
}

Device* device_of(Ft232Handle handle) {
    return static_cast<Device*>(handle);
}

libusb_device* listed_device(uint32_t index) {
    if (!current || index >= current->devices.size()) return nullptr;
    return current->devices[index];
}

void LIBUSB_CALL stream_done(libusb_transfer* transfer) {
    Stream& stream = *static_cast<Stream*>(transfer->user_data);
    if (transfer->status == LIBUSB_TRANSFER_COMPLETED ||
        transfer->status == LIBUSB_TRANSFER_TIMED_OUT) {
        const size_t length = static_cast<size_t>(transfer->actual_length);
        for (size_t at = 0; at < length; at += stream.packet) {
            const size_t chunk = std::min(stream.packet, length - at);
            if (chunk > 2)
                stream.received.append(reinterpret_cast<char*>(transfer->buffer) + at + 2,
                                       chunk - 2);
        }
        if (!stream.stopping && libusb_submit_transfer(transfer) == 0) return;
    } else if (transfer->status != LIBUSB_TRANSFER_CANCELLED) {
        stream.gone = true;  // no device, stall, error: the adapter is not usable any more
    }
    --stream.in_flight;
}

// Starts the transfers; false when not one of them could be submitted.
bool stream_start(Device& device) {
    auto stream = std::make_unique<Stream>();
    ftdi_context* ftdi = device.ftdi;
    if (ftdi->max_packet_size > 2) stream->packet = ftdi->max_packet_size;
    for (int i = 0; i < Stream::kTransfers; ++i) {
        libusb_transfer* transfer = libusb_alloc_transfer(0);
        if (transfer == nullptr) break;
        stream->buffers.emplace_back(Stream::kTransferSize);
        libusb_fill_bulk_transfer(transfer, ftdi->usb_dev, static_cast<unsigned char>(ftdi->out_ep),
                                  stream->buffers.back().data(), Stream::kTransferSize, stream_done,
                                  stream.get(),
                                  0);  // no time-out: the chip answers every latency period
        stream->transfers.push_back(transfer);
        if (libusb_submit_transfer(transfer) == 0) ++stream->in_flight;
    }
    const bool started = stream->in_flight > 0;
    device.stream = std::move(stream);
    return started;
}

// Handles the transfers' completions that are due, waiting at most timeout_ms for one.
void stream_handle(const Device& device, int timeout_ms) {
    timeval wait{timeout_ms / 1000, (timeout_ms % 1000) * 1000};
    libusb_handle_events_timeout_completed(device.usb(), &wait, nullptr);
}

// Cancels what is in flight and waits (a bounded time) until every transfer is back.
void stream_stop(Device& device) {
    if (!device.stream) return;
    Stream& stream = *device.stream;
    stream.stopping = true;
    for (libusb_transfer* transfer : stream.transfers)
        libusb_cancel_transfer(transfer);
    for (int tries = 0; stream.in_flight > 0 && tries < 100; ++tries)
        stream_handle(device, 10);
    if (stream.in_flight == 0) {
        for (libusb_transfer* transfer : stream.transfers)
            libusb_free_transfer(transfer);
        device.stream.reset();
    } else {
        // A transfer that never came back stays allocated: freeing it would hand libusb
        // freed memory when it does.
        device.stream.release();
    }
}

LinkStatus count(uint32_t* devices) {
    std::lock_guard lock(driver_lock);
    *devices = 0;
    current.reset();
    auto walk = std::make_shared<Enumeration>();
    walk->ftdi = ftdi_new();
    if (walk->ftdi == nullptr) return LinkStatus::kFailed;
    const int found = ftdi_usb_find_all(walk->ftdi, &walk->list, 0, 0);
    if (found < 0) return LinkStatus::kFailed;
    for (ftdi_device_list* entry = walk->list; entry != nullptr; entry = entry->next) {
        walk->devices.push_back(entry->dev);
    }
    current = std::move(walk);
    *devices = static_cast<uint32_t>(current->devices.size());
    return LinkStatus::kOk;
}

LinkStatus device_info(uint32_t index, Ft232DeviceInfo* info) {
    std::lock_guard lock(driver_lock);
    *info = Ft232DeviceInfo{};
    libusb_device* dev = listed_device(index);
    if (dev == nullptr) return LinkStatus::kNotFound;
    libusb_device_descriptor descriptor{};
    if (libusb_get_device_descriptor(dev, &descriptor) == 0) {
        info->id = static_cast<uint32_t>(descriptor.idVendor) << 16 | descriptor.idProduct;
        info->type = descriptor.bcdDevice;
    }
    // The enumeration context never holds a device open, so this opens the device only to
    // read its strings: no interface is claimed and the kernel driver stays attached.
    const int status =
        ftdi_usb_get_strings2(current->ftdi, dev, nullptr, 0, info->description,
                              sizeof info->description, info->serial, sizeof info->serial);
    // One failure path of libftdi leaves that temporary handle open; the next device's
    // strings would then be read from this one.
    if (current->ftdi->usb_dev != nullptr) ftdi_usb_close(current->ftdi);
    return status_of(status);
}

LinkStatus open_by_index(uint32_t index, Ft232Device* device, LinkFailure* why) {
    std::lock_guard lock(driver_lock);
    *device = Ft232Device{};
    libusb_device* dev = listed_device(index);
    if (dev == nullptr) return open_failure(-3, why);
    auto opened = std::make_unique<Device>();
    opened->ftdi = ftdi_new();
    if (opened->ftdi == nullptr) return open_failure(-1, why);
    prepare(opened->ftdi);
    const int status = ftdi_usb_open_dev(opened->ftdi, dev);
    if (status != 0) {
        ftdi_usb_close(opened->ftdi);  // releases the libusb handle of a half-done open
        ftdi_free(opened->ftdi);
        return open_failure(status, why);
    }
    opened->enumeration = current;
    *device = {&kFt232LibftdiDriver, opened.release()};
    return LinkStatus::kOk;
}

LinkStatus close(Ft232Handle handle) {
    std::lock_guard lock(driver_lock);
    Device* device = device_of(handle);
    stream_stop(*device);
    const int status = ftdi_usb_close(device->ftdi);
    ftdi_free(device->ftdi);
    delete device;  // may end the enumeration it came from, after the device is closed
    return status_of(status);
}

LinkStatus reset(Ft232Handle handle) {
    std::lock_guard lock(driver_lock);
    return status_of(ftdi_usb_reset(device_of(handle)->ftdi));
}

LinkStatus set_baud_rate(Ft232Handle handle, uint32_t baud) {
    std::lock_guard lock(driver_lock);
    return status_of(
        ftdi_set_baudrate(device_of(handle)->ftdi, static_cast<int>(std::min(baud, 12000000u))));
}

LinkStatus set_data_characteristics(Ft232Handle handle, uint8_t word_length, uint8_t stop_bits,
                                    uint8_t parity) {
    std::lock_guard lock(driver_lock);
    const ftdi_bits_type bits = word_length == 7 ? BITS_7 : BITS_8;
    const ftdi_stopbits_type stop = stop_bits == 2   ? STOP_BIT_2
                                    : stop_bits == 1 ? STOP_BIT_15
                                                     : STOP_BIT_1;
    const ftdi_parity_type parities[] = {NONE, ODD, EVEN, MARK, SPACE};
    if (parity >= std::size(parities)) return LinkStatus::kFailed;
    return status_of(ftdi_set_line_property(device_of(handle)->ftdi, bits, stop, parities[parity]));
}

LinkStatus set_flow_control(Ft232Handle handle, uint16_t flow, uint8_t xon, uint8_t xoff) {
    std::lock_guard lock(driver_lock);
    ftdi_context* ftdi = device_of(handle)->ftdi;
    if (flow == SIO_XON_XOFF_HS) return status_of(ftdi_setflowctrl_xonxoff(ftdi, xon, xoff));
    return status_of(ftdi_setflowctrl(ftdi, flow));
}

LinkStatus set_timeouts(Ft232Handle handle, uint32_t read_ms, uint32_t write_ms) {
    std::lock_guard lock(driver_lock);
    ftdi_context* ftdi = device_of(handle)->ftdi;
    ftdi->usb_read_timeout = static_cast<int>(std::max<uint32_t>(read_ms, usb_timeouts.read_ms));
    ftdi->usb_write_timeout = static_cast<int>(std::max<uint32_t>(write_ms, usb_timeouts.write_ms));
    return LinkStatus::kOk;
}

LinkStatus set_latency_timer(Ft232Handle handle, uint8_t ms) {
    std::lock_guard lock(driver_lock);
    return status_of(ftdi_set_latency_timer(device_of(handle)->ftdi, ms));
}

LinkStatus purge(Ft232Handle handle, uint32_t mask) {
    std::lock_guard lock(driver_lock);
    ftdi_context* ftdi = device_of(handle)->ftdi;
    LinkStatus status = LinkStatus::kOk;
    if ((mask & kFt232PurgeReceive) != 0 && ftdi_tciflush(ftdi) != 0) status = LinkStatus::kFailed;
    if ((mask & kFt232PurgeTransmit) != 0 && ftdi_tcoflush(ftdi) != 0) status = LinkStatus::kFailed;
    return status;
}

constexpr int kStreamPollCapMs = 20;

// Serves the reader thread from the stream. The bus is waited on through libusb's descriptors
// beside wake_fd, without the driver lock, so that listing and every other call go on
// meanwhile; the link layer sees to it that this device is not closed during the wait.
LinkStatus wait_read(Ft232Handle handle, unsigned char* buffer, uint32_t wanted, uint32_t* returned,
                     int wait_ms, int wake_fd) {
    *returned = 0;
    Device* device = device_of(handle);
    std::unique_lock lock(driver_lock);
    if (!device->stream && !stream_start(*device)) return LinkStatus::kGone;
    Stream& stream = *device->stream;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
    for (;;) {
        if (!stream.received.empty()) {
            const size_t n = std::min<size_t>(wanted, stream.received.size());
            std::memcpy(buffer, stream.received.data(), n);
            stream.received.erase(0, n);
            *returned = static_cast<uint32_t>(n);
            return LinkStatus::kOk;
        }
        if (stream.gone || stream.in_flight == 0) return LinkStatus::kGone;
        int timeout = kStreamPollCapMs;
        if (wait_ms >= 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return LinkStatus::kOk;
            timeout = std::min(timeout, static_cast<int>(left.count()));
        }
        std::vector<pollfd> fds;
        if (const libusb_pollfd** usb = libusb_get_pollfds(device->usb())) {
            for (const libusb_pollfd** p = usb; *p != nullptr; ++p)
                fds.push_back({(*p)->fd, (*p)->events, 0});
            libusb_free_pollfds(usb);
        }
        if (wake_fd >= 0) fds.push_back({wake_fd, POLLIN, 0});
        lock.unlock();
        poll(fds.data(), fds.size(), timeout);
        lock.lock();
        stream_handle(*device, 0);
        if (wake_fd >= 0 && (fds.back().revents & POLLIN) != 0 && stream.received.empty())
            return LinkStatus::kOk;
    }
}

LinkStatus read(Ft232Handle handle, unsigned char* buffer, uint32_t wanted, uint32_t* returned) {
    // Once a reader thread has started the stream, every read comes from it.
    if (device_of(handle)->stream) return wait_read(handle, buffer, wanted, returned, 2, -1);
    std::lock_guard lock(driver_lock);
    *returned = 0;
    ftdi_context* ftdi = device_of(handle)->ftdi;
    // Bytes left over from an earlier USB transfer are handed out without a new transfer: a
    // transfer that timed out would take them down with it.
    if (ftdi->readbuffer_remaining > 0) wanted = std::min(wanted, ftdi->readbuffer_remaining);
    const int got = ftdi_read_data(ftdi, buffer, static_cast<int>(std::min(wanted, 1u << 30)));
    if (got == LIBUSB_ERROR_TIMEOUT) return LinkStatus::kOk;
    if (got < 0) return LinkStatus::kGone;
    *returned = static_cast<uint32_t>(got);
    return LinkStatus::kOk;
}

LinkStatus write(Ft232Handle handle, const unsigned char* bytes, uint32_t count,
                 uint32_t* written) {
    std::lock_guard lock(driver_lock);
    *written = 0;
    const int sent = ftdi_write_data(device_of(handle)->ftdi, bytes,
                                     static_cast<int>(std::min(count, 1u << 30)));
    if (sent < 0) return LinkStatus::kGone;
    *written = static_cast<uint32_t>(sent);
    return LinkStatus::kOk;
}

// Opens the FTDI device at a USB bus number and device address.
LinkStatus open_at(const Ft232Location& where, Ft232Device* device, LinkFailure* why) {
    std::lock_guard lock(driver_lock);
    *device = Ft232Device{};
    auto opened = std::make_unique<Device>();
    opened->ftdi = ftdi_new();
    if (opened->ftdi == nullptr) {
        *why = link_failure_from_errno(ENOMEM);
        return why->status;
    }
    prepare(opened->ftdi);
    const int status = ftdi_usb_open_bus_addr(opened->ftdi, where.bus, where.address);
    if (status != 0) {
        ftdi_usb_close(opened->ftdi);
        ftdi_free(opened->ftdi);
        return open_failure(status, why);
    }
    *device = {&kFt232LibftdiDriver, opened.release()};
    return LinkStatus::kOk;
}

}  // namespace

const Ft232Driver kFt232LibftdiDriver = {
    .count = count,
    .device_info = device_info,
    .open_by_index = open_by_index,
    .open_at = open_at,
    .close = close,
    .reset = reset,
    .set_baud_rate = set_baud_rate,
    .set_data_characteristics = set_data_characteristics,
    .set_flow_control = set_flow_control,
    .set_timeouts = set_timeouts,
    .set_latency_timer = set_latency_timer,
    .purge = purge,
    .read = read,
    .write = write,
    .wait_read = wait_read,
};

void ft232_libftdi_set_usb_timeouts(Ft232UsbTimeouts timeouts) {
    std::lock_guard lock(driver_lock);
    usb_timeouts = timeouts;
}
