// SPDX-License-Identifier: MIT
// The index of a capture: its rows cut into slices at its checkpoints (checkpoint.h), each with
// where its decoding begins, the state it begins from, its first row, its row count and its
// summary, so that a capture of any size is opened from the index alone and any slice is decoded
// again on its own.
//
// OpenCaptureIndex finds the index without reading the capture whole when it can:
//   1. Checkpoints in the capture: the last one is found near the end of the file (each names
//      its own offset, which nothing else does), the others by the chain each keeps to the one
//      before; what follows the last one (a capture cut short while it was written) is decoded.
//   2. An index file beside the capture ("NAME.qsidx"), written by an earlier pass, when the
//      capture's size, time and identity are still those it names; where the capture's folder
//      takes no file, the user's cache folder holds it ($XDG_CACHE_HOME/quillscope/index/).
//   3. Otherwise one pass over the whole capture, which counts the rows and places checkpoints
//      as a writer would, with progress; the result is saved as 2 says for the next open (a
//      capture of one slice or less is read whole at once: nothing is saved).
//
// Index file layout: magic 89 51 53 49 44 58 0D 0A ("\x89QSIDX\r\n"), version u32 1, the
// capture's size u64, modification time i64 (ns since 1970) and identity u64, then checkpoint
// records (checkpoint.h) whose offset is where decoding goes on in the capture: one at row 0, one
// at each slice boundary, one at the end of the capture.
//
// Plain functions; any thread. Nothing throws.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "capture/capture_file.h"
#include "capture/checkpoint.h"

namespace capture {

struct CaptureIndex {
    struct Slice {
        uint64_t begin = 0;    // where its decoding begins in the file
        Checkpoint start;      // the rows before it, the state, the definitions in force
        uint64_t rows = 0;     // rows begun in the slice
        SliceSummary summary;  // of the slice
    };
    std::vector<Slice> slices;  // in order; the first begins at row 0
    uint64_t rows = 0;          // in all
    uint64_t fileBytes = 0;     // the capture's size when indexed
    // How it was found.
    enum class Source { kCheckpoints, kIndexFile, kPass } source = Source::kPass;
    // Where the capture ended: the last whole record's end; damage says why it ends there when
    // it does not end at a whole record (as CaptureReader says it), empty otherwise.
    uint64_t endOffset = 0;
    std::string damage;
    // The index file could not be saved: why (the index is whole all the same).
    std::string notSaved;

    // The slice that holds row (the last one for rows beyond).
    size_t SliceOf(uint64_t row) const;
    // The summary of every slice.
    SliceSummary Total() const;
};

// What a pass reports: bytes done of total; returns false to stop the pass (OpenCaptureIndex
// then gives null with the reason "Cancelled"). Called on the caller's thread, every few
// megabytes.
using IndexProgress = std::function<bool(uint64_t done, uint64_t total)>;

inline constexpr char kIndexCancelled[] = "Cancelled";

// The index of the capture at path, or null with the reason (the file cannot be opened, is no
// capture, or the pass was cancelled). A capture damaged further on gives the index of the
// records before the damage, and the damage.
std::unique_ptr<CaptureIndex> OpenCaptureIndex(const std::string& path, std::string& reason,
                                               const IndexProgress& progress = {});
// The same over a file already open.
std::unique_ptr<CaptureIndex> OpenCaptureIndex(const std::string& path, const CaptureBytes& file,
                                               std::string& reason,
                                               const IndexProgress& progress = {});

// The index file of the capture at path, beside it.
std::string IndexFileBeside(const std::string& path);

// One pass over the capture from its start (3 above), without looking for checkpoints or
// saving anything; for tests and benchmarks as for OpenCaptureIndex.
std::unique_ptr<CaptureIndex> IndexByPass(const CaptureBytes& file, std::string& reason,
                                          const IndexProgress& progress = {},
                                          CheckpointSpacing spacing = {});

}  // namespace capture
