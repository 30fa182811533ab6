// SPDX-License-Identifier: MIT
// The rows of a store that are no longer in memory, decoded again from the capture they came
// from (slice_decoder.h) a slice at a time when they are read: a page is the rows of one slice
// in a store of their own, and the pages read last stay cached. The store (row_store.h) hands a
// row it no longer holds to its pager, so that whoever reads rows never knows where a row came
// from.
//
// The pager knows the capture's slices as they come (AddSlice: all at once for an opened capture,
// one by one as a recording writes its checkpoints), which store row the capture's row 0 is, and
// what the rows were rendered with: the message texts (the capture's own, or a table of the
// viewer's) and the number formats, each from a packet of the capture on (a change of the
// settings mid-trace applies to the packets decoded after it, as it did live).
//
// A view into a page (Body) stays valid while the thread that took it reads rows of at most
// three other pages: each thread keeps the last four pages it read alive. A slice that cannot be
// read any more (the file went, a disk failed) gives rows with an empty text.
//
// Threads: any thread may read at once (the cache is locked; pages are decoded outside the lock,
// each by the first thread that asks for it, while the others wait for that one); SetCapture,
// AddSlice and AddEra on the owner's thread while no other reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "capture/capture_file.h"
#include "capture/capture_index.h"
#include "gui/model/rows/slice_decoder.h"

struct RowStore;

class RowPager {
  public:
    // Pages kept: about 4 MiB each for a slice of 65 536 rows.
    static constexpr size_t kCachedPages = 24;

    struct Page {
        int32_t first = 0;  // the store's row of the page's row 0
        int32_t end = 0;    // the store's row after the slice's last (rows may hold fewer)
        std::unique_ptr<RowStore> rows;
        uint64_t pager = 0;  // which pager made it (Id)
    };

    explicit RowPager(size_t cachedPages = kCachedPages);
    ~RowPager();
    RowPager(const RowPager&) = delete;
    RowPager& operator=(const RowPager&) = delete;

    // The capture whose row 0 is the store's row firstRow.
    void SetCapture(int32_t firstRow, std::shared_ptr<const capture::CaptureBytes> file);
    // The next slice of the capture, in order.
    void AddSlice(const capture::CaptureIndex::Slice& slice);
    // From the capture's packet fromPacket on (counted from 0), rows were rendered so.
    void AddEra(const DecodeEra& era);

    // The rows the slices cover: [FirstRow, PagedEnd).
    int32_t FirstRow() const { return firstRow_; }
    int32_t PagedEnd() const;
    // The capture's slices so far.
    size_t SliceCount() const;

    // The page that holds row (which the slices cover), decoded unless it is cached.
    std::shared_ptr<const Page> PageOf(int32_t row) const;

    // A row's body, level and time (row within the slices).
    std::string_view Body(int32_t row) const;
    int32_t Level(int32_t row) const;
    int32_t Time(int32_t row) const;
    bool IsLinkEvent(int32_t row) const;
    bool IsTextRow(int32_t row) const;

    // Pages decoded so far (for tests and benchmarks).
    uint64_t Decoded() const;

  private:
    struct Known {
        capture::CaptureIndex::Slice slice;
        int32_t first = 0;         // the store's row of its first row
        uint64_t firstPacket = 0;  // the capture's packets before it
    };
    size_t SliceOfRow(int32_t row) const;  // under lock_
    std::shared_ptr<const Page> Decode(const Known& known,
                                       const std::vector<DecodeEra>& eras) const;
    // Keeps page alive for the calling thread (see the header).
    static void Pin(const std::shared_ptr<const Page>& page);
    // The page of row among those the calling thread keeps, without the lock: a thread that
    // reads rows one after another finds its page there.
    const Page* Pinned(int32_t row) const;

    const uint64_t id_;  // unique among the pagers of the process
    const size_t cachedPages_;
    int32_t firstRow_ = 0;
    std::shared_ptr<const capture::CaptureBytes> file_;
    std::vector<DecodeEra> eras_;

    mutable std::mutex lock_;
    std::vector<Known> slices_;
    struct Cached {
        std::shared_future<std::shared_ptr<const Page>> page;
        uint64_t used = 0;
    };
    mutable std::unordered_map<size_t, Cached> cache_;
    mutable uint64_t clock_ = 0;
    mutable uint64_t decoded_ = 0;
};
