// SPDX-License-Identifier: MIT
#include "console/loss_notices.h"

#include "links/reader/link_event.h"

std::string LossNotices::Add(uint64_t bytes, uint32_t now) {
    pending_ += bytes;
    total_ += bytes;
    return Due(now);
}

std::string LossNotices::Due(uint32_t now) {
    if (pending_ == 0 || (shown_ && now - shownAt_ < kIntervalMs)) return "";
    return Notice(now);
}

std::string LossNotices::Rest() {
    return pending_ == 0 ? "" : Notice(shownAt_);
}

int LossNotices::WaitMs(uint32_t now) const {
    if (pending_ == 0) return -1;
    if (!shown_ || now - shownAt_ >= kIntervalMs) return 0;
    return static_cast<int>(kIntervalMs - (now - shownAt_));
}

std::string LossNotices::Notice(uint32_t now) {
    std::string text = reader_too_slow_event(pending_).text;
    if (total_ != pending_) text += " (" + std::to_string(total_) + " bytes in all)";
    pending_ = 0;
    shown_ = true;
    shownAt_ = now;
    return text;
}
