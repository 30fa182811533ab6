// SPDX-License-Identifier: MIT
#include "console/loss_notices.h"

#include <algorithm>

namespace {

bool is_loss(const LinkEvent& event) {
    return event.kind == LinkEventKind::kAdapterLoss || event.kind == LinkEventKind::kReaderTooSlow;
}

}  // namespace

LinkEvent LossNotices::Total(const Key& key, uint64_t bytes) {
    return key.first == LinkEventKind::kReaderTooSlow ? reader_too_slow_event(bytes)
                                                      : adapter_loss_event(key.second, bytes);
}

// Reports the sum waiting for a kind and starts its next second at tick. The loss shown leaves the
// sum, so no byte is told twice.
void LossNotices::Show(const Key& key, Kind& kind, uint32_t tick, std::vector<LinkEvent>& out) {
    out.push_back(Total(key, kind.waiting));
    kind.waiting = 0;
    kind.noticed = true;
    kind.last = tick;
}

void LossNotices::Add(const LinkEvent& event, uint32_t tick, std::vector<LinkEvent>& out) {
    if (!is_loss(event)) {
        // Totals go out before the event itself, so a port's loss or return is read after the
        // bytes lost ahead of it.
        Flush(out);
        out.push_back(event);
        return;
    }
    const Key key{event.kind, event.cause};
    Kind& kind = kinds_[key];
    kind.waiting += event.bytes;
    // The unsigned difference holds across the wrap of the tick: from 4294967000 to 200 it gives
    // 496, still within the second.
    if (!kind.noticed || tick - kind.last >= kIntervalMs) Show(key, kind, tick, out);
}

void LossNotices::Due(uint32_t tick, std::vector<LinkEvent>& out) {
    for (auto& [key, kind] : kinds_)
        if (kind.waiting > 0 && tick - kind.last >= kIntervalMs) Show(key, kind, tick, out);
}

void LossNotices::Flush(std::vector<LinkEvent>& out) {
    // Passing kind.last back leaves the interval where it was, so an early flush does not put off
    // the next notice.
    for (auto& [key, kind] : kinds_)
        if (kind.waiting > 0) Show(key, kind, kind.last, out);
}

int LossNotices::DueInMs(uint32_t tick) const {
    int due = -1;
    for (const auto& [key, kind] : kinds_) {
        if (kind.waiting == 0) continue;
        const uint32_t passed = tick - kind.last;
        const int left = passed >= kIntervalMs ? 0 : static_cast<int>(kIntervalMs - passed);
        due = due < 0 ? left : std::min(due, left);
    }
    return due;
}
