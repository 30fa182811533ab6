// SPDX-License-Identifier: MIT
#include "links/reader/link_reader.h"

#include <vector>

#include "links/link.h"

void link_reader_loop(LinkReaderSink& sink, const LinkReaderOptions& options,
                      const std::function<bool()>& stop) {
    std::vector<uint8_t> buffer(options.read_size > 0 ? options.read_size : 64);
    TtyErrorCounts counts;
    bool counted = false;  // counts holds the open link's last reading
    bool announced = false;
    while (!stop()) {
        const int got = link_read_wait(buffer.data(), static_cast<int>(buffer.size()));
        if (got > 0) {
            announced = false;  // the link delivers: whichever link it is, it is not lost
            sink.Received(buffer.data(), static_cast<size_t>(got));
            TtyErrorCounts now;
            if (link_error_counts(now)) {
                if (counted)
                    for (const LinkEvent& event : adapter_loss_events(counts, now))
                        sink.Event(event);
                counts = now;
                counted = true;
            }
            continue;
        }
        if (!link_lost()) {
            // Closed or opened again by its owner: a new link, whose loss is news again.
            if (!link_isopen()) counted = false;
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
            link_sleep(60 * 60 * 1000);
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
        ring_.PushBytes(bytes, count, clock_());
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
    thread_ = std::thread([this] {
        RingSink sink(ring_, clock_);
        link_reader_loop(sink, options_, [this] { return stop_.load(); });
    });
}

void LinkReader::Stop() {
    if (!thread_.joinable()) return;
    stop_ = true;
    link_interrupt();
    thread_.join();
}
