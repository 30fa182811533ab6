// SPDX-License-Identifier: MIT
#include "gui/model/rows/row_pager.h"

#include <algorithm>
#include <array>
#include <atomic>

#include "gui/model/rows/row_store.h"

namespace {

// The pages a thread read last (RowPager::Pin).
struct PinnedPages {
    // Shared ownership: a page held here outlives its removal from a pager's cache, so a view into
    // it stays good.
    std::array<std::shared_ptr<const RowPager::Page>, 4> pages;
    // The entry the next new page overwrites, going round 0, 1, 2, 3, 0.
    size_t next = 0;
};
// One set per thread for all pagers together, which is why Pinned compares the page's pager id as
// well as its row range.
thread_local PinnedPages pinned;

uint64_t NextPagerId() {
    // Starting at 1 leaves 0, the value a Page has before Decode fills it in, to no pager.
    static std::atomic<uint64_t> next{1};
    return next++;
}

}  // namespace

// The limit is at least 2: with 0, the loop in PageOf that makes room would go on to erase from an
// empty cache.
RowPager::RowPager(size_t cachedPages)
    : id_(NextPagerId()), cachedPages_(std::max<size_t>(cachedPages, 2)) {}

RowPager::~RowPager() = default;

void RowPager::SetCapture(int32_t firstRow, std::shared_ptr<const capture::CaptureBytes> file) {
    std::lock_guard<std::mutex> hold(lock_);
    firstRow_ = firstRow;
    file_ = std::move(file);
    slices_.clear();
    // Pages are keyed by slice index, so those of the former capture would answer for the slices
    // of the new one.
    cache_.clear();
}

void RowPager::AddSlice(const capture::CaptureIndex::Slice& slice) {
    std::lock_guard<std::mutex> hold(lock_);
    Known known{slice, firstRow_, 0};
    // A slice begins where the one before it ends: after a slice with first 100 and 50 rows, the
    // next has first 150. The packets before it add up the same way, from 0.
    if (!slices_.empty()) {
        const Known& last = slices_.back();
        known.first = last.first + static_cast<int32_t>(last.slice.rows);
        known.firstPacket = last.firstPacket + last.slice.summary.packets;
    }
    slices_.push_back(std::move(known));
}

// With eras from packets 0 and 500 held, another from 500 takes the place of the second, while one
// from 800 is appended.
void RowPager::AddEra(const DecodeEra& era) {
    std::lock_guard<std::mutex> hold(lock_);
    // An era that no packet used is replaced, not kept.
    if (!eras_.empty() && eras_.back().fromPacket >= era.fromPacket)
        eras_.back() = era;
    else
        eras_.push_back(era);
}

int32_t RowPager::PagedEnd() const {
    std::lock_guard<std::mutex> hold(lock_);
    if (slices_.empty()) return firstRow_;
    return slices_.back().first + static_cast<int32_t>(slices_.back().slice.rows);
}

size_t RowPager::SliceCount() const {
    std::lock_guard<std::mutex> hold(lock_);
    return slices_.size();
}

uint64_t RowPager::Decoded() const {
    std::lock_guard<std::mutex> hold(lock_);
    return decoded_;
}

// Finds the last slice that begins at or before row: with slices beginning at 0, 100 and 250, row
// 120 gives slice 1. A row before the first slice gives 0 and one past the end gives the last
// slice, so callers must still check the row against the page.
size_t RowPager::SliceOfRow(int32_t row) const {
    const auto after = std::upper_bound(slices_.begin(), slices_.end(), row,
                                        [](int32_t r, const Known& k) { return r < k.first; });
    return after == slices_.begin() ? 0 : static_cast<size_t>(after - slices_.begin()) - 1;
}

std::shared_ptr<const RowPager::Page> RowPager::Decode(const Known& known,
                                                       const std::vector<DecodeEra>& eras) const {
    auto page = std::make_shared<Page>();
    page->first = known.first;
    // Counted from the slice, not from what was decoded, so that Pinned still finds the page for
    // rows a short decode left out.
    page->end = known.first + static_cast<int32_t>(known.slice.rows);
    page->pager = id_;
    page->rows = std::make_unique<RowStore>();
    SliceInputs inputs;
    inputs.eras = eras.empty() ? nullptr : &eras;
    inputs.firstPacket = known.firstPacket;
    std::string reason;
    // A slice that cannot be read gives what it could: the rows past that are empty.
    DecodeSlice(*file_, known.slice, inputs, *page->rows, reason);
    return page;
}

// The first thread to ask for a page puts a future for it in the cache under the lock, then
// decodes with the lock released; a thread that finds the entry waits on that future instead. Null
// when there are no slices.
std::shared_ptr<const RowPager::Page> RowPager::PageOf(int32_t row) const {
    std::promise<std::shared_ptr<const Page>> promise;
    std::shared_future<std::shared_ptr<const Page>> page;
    Known known;
    bool mine = false;  // this thread decodes the page
    std::vector<DecodeEra> eras;
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (slices_.empty()) return nullptr;
        const size_t slice = SliceOfRow(row);
        const auto cached = cache_.find(slice);
        if (cached != cache_.end()) {
            cached->second.used = ++clock_;
            page = cached->second.page;
        } else {
            // The least recently used pages make room; a thread still reading one keeps it.
            while (cache_.size() >= cachedPages_) {
                // The lowest use count is the page longest unread, as clock_ rises with each hit
                // and each insertion. An entry still being decoded may go too, since its waiters
                // hold their own copy of the future.
                auto oldest = cache_.begin();
                for (auto it = cache_.begin(); it != cache_.end(); ++it)
                    if (it->second.used < oldest->second.used) oldest = it;
                cache_.erase(oldest);
            }
            page = promise.get_future().share();
            cache_[slice] = Cached{page, ++clock_};
            // Copied here so that Decode reads neither list without the lock.
            known = slices_[slice];
            eras = eras_;
            mine = true;
            ++decoded_;
        }
    }
    if (!mine) {
        // Waits outside the lock, so other pages can be read meanwhile.
        const std::shared_ptr<const Page>& found = page.get();
        Pin(found);
        return found;
    }
    std::shared_ptr<const Page> decoded = Decode(known, eras);
    promise.set_value(decoded);
    Pin(decoded);
    return decoded;
}

void RowPager::Pin(const std::shared_ptr<const Page>& page) {
    for (const auto& held : pinned.pages)
        if (held == page) return;
    // Overwriting an entry gives up this thread's hold on the page there, which frees it if
    // neither the cache nor another thread has it.
    pinned.pages[pinned.next] = page;
    pinned.next = (pinned.next + 1) % pinned.pages.size();
}

const RowPager::Page* RowPager::Pinned(int32_t row) const {
    for (const auto& page : pinned.pages)
        if (page != nullptr && page->pager == id_ && row >= page->first && row < page->end)
            return page.get();
    return nullptr;
}

std::string_view RowPager::Body(int32_t row) const {
    const Page* page = Pinned(row);
    if (page == nullptr) page = PageOf(row).get();  // pinned now
    const int32_t at = row - (page ? page->first : 0);
    // A slice decoded short has fewer rows than its page covers, and SliceOfRow may pick a page
    // for a row outside it; both read as empty.
    if (!page || at < 0 || at >= page->rows->RowCount()) return {};
    return page->rows->rowText.body(static_cast<size_t>(at));
}

int32_t RowPager::Level(int32_t row) const {
    const Page* page = Pinned(row);
    if (page == nullptr) page = PageOf(row).get();
    const int32_t at = row - (page ? page->first : 0);
    // Level 0 means no indent, so a row that could not be decoded shows as wholly empty.
    if (!page || at < 0 || at >= page->rows->RowCount()) return 0;
    return page->rows->rowText.level(static_cast<size_t>(at));
}

int32_t RowPager::Time(int32_t row) const {
    const Page* page = Pinned(row);
    if (page == nullptr) page = PageOf(row).get();
    const int32_t at = row - (page ? page->first : 0);
    if (!page || at < 0 || at >= page->rows->RowCount()) return 0;
    return page->rows->rowTime[static_cast<size_t>(at)];
}

bool RowPager::IsLinkEvent(int32_t row) const {
    const Page* page = Pinned(row);
    if (page == nullptr) page = PageOf(row).get();
    return page != nullptr && page->rows->IsLinkEvent(row - page->first);
}

bool RowPager::IsTextRow(int32_t row) const {
    const Page* page = Pinned(row);
    if (page == nullptr) page = PageOf(row).get();
    // The page may hold fewer rows than it covers, so the count is checked before the store is
    // asked.
    return page != nullptr && row - page->first < page->rows->RowCount() &&
           page->rows->IsTextRow(row - page->first);
}
