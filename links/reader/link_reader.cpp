// SPDX-License-Identifier: MIT
#include "links/reader/link_reader.h"

#include <chrono>
#include <vector>

#include "links/link.h"

namespace {
// A wait that only the owner (link_open, link_close) or the stop ends.
constexpr int kForeverMs = 60 * 60 * 1000;
}  // namespace

void link_reader_loop(LinkReaderSink& sink, const LinkReaderOptions& options,
                      const std::function<bool()>& stop) {
    std::vector<uint8_t> buffer(options.read_size > 0 ? options.read_size : 64);
    TtyErrorCounts counts;
    bool counted = false;                              // counts holds the open link's last reading
    std::chrono::steady_clock::time_point next_ask{};  // of a link that keeps no counters
    bool announced = false;
    bool ended = false;  // the end of this link was reported
    while (!stop()) {
        const int got = link_read_wait(buffer.data(), static_cast<int>(buffer.size()));
        if (got > 0) {
            // The link delivers: whichever link it is, it is neither lost nor at its end.
            announced = false;
            ended = false;
            sink.Received(buffer.data(), static_cast<size_t>(got));
            // A port without counters (a pseudo-terminal, a file) is asked again once a second
            // only, in case its owner has opened another since: a read costs no ioctl then.
            const auto now_time = std::chrono::steady_clock::now();
            if (counted || now_time >= next_ask) {
                TtyErrorCounts now;
                if (link_error_counts(now)) {
                    if (counted)
                        for (const LinkEvent& event : adapter_loss_events(counts, now))
                            sink.Event(event);
                    counts = now;
                    counted = true;
                } else {
                    counted = false;
                    next_ask = now_time + std::chrono::seconds(1);
                }
            }
            continue;
        }
        if (link_ended()) {
            // A file or FIFO after its last byte: said once, then nothing more comes until
            // the owner opens or closes the link.
            if (!ended) sink.Event(link_ended_event(link_name()));
            ended = true;
            link_sleep(kForeverMs);
            continue;
        }
        ended = false;
        if (!link_lost()) {
            // Closed or opened again by its owner: a new link, whose loss is news again.
            if (!link_isopen()) counted = false;
            next_ask = {};
            announced = false;
            continue;
        }
        if (!announced) {
            sink.Event(link_lost_event(link_name(), link_failure().Text()));
            announced = true;
            counted = false;
        }
        if (options.reconnect && !options.reconnect()) {
            // Nothing more comes from this link; wait for the owner or the stop.
            link_sleep(kForeverMs);
            continue;
        }
        if (link_sleep(options.retry_ms) && stop()) break;
        if (link_reopen() == LinkStatus::kOk) {
            sink.Event(link_reopened_event(link_name()));
            announced = false;
        }
    }
}

class LinkReader::RingSink : public LinkReaderSink {
  public:
    RingSink(LinkRing& ring, Clock clock) : ring_(ring), clock_(clock) {}
    void Received(const uint8_t* bytes, size_t count) override {
        const int32_t stamp = clock_();
        // A file or FIFO is read only as fast as the consumer takes it: it loses nothing.
        if (link_can_wait() && !ring_.WaitForRoom(count)) return;  // stopping
        ring_.PushBytes(bytes, count, stamp);
    }
    void Event(const LinkEvent& event) override { ring_.PushEvent(event); }

  private:
    LinkRing& ring_;
    Clock clock_;
};

LinkReader::LinkReader(LinkRing& ring, LinkReaderOptions options, Clock clock)
    : ring_(ring), options_(options), clock_(clock) {}

LinkReader::~LinkReader() {
    Stop();
}

void LinkReader::Start() {
    stop_ = false;
    ring_.CancelWaits(false);
    thread_ = std::thread([this] {
        RingSink sink(ring_, clock_);
        link_reader_loop(sink, options_, [this] { return stop_.load(); });
    });
}

void LinkReader::Stop() {
    if (!thread_.joinable()) return;
    stop_ = true;
    ring_.CancelWaits();  // a reader waiting for room
    link_interrupt();     // a reader waiting for bytes
    thread_.join();
}
