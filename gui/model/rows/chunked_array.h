// SPDX-License-Identifier: MIT
// A growing array in chunks of a fixed power-of-two size: appending never moves what it holds
// (so it never stalls to copy millions of elements, as a vector does when it doubles), and an
// element is found with a shift and a mask, several times faster than a deque's index, which
// the plot's searches and summaries do millions of times a second.
//
// Plain container; one thread at a time.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

template <typename T>
class ChunkedArray {
  public:
    static constexpr size_t kChunkBits = 12;
    static constexpr size_t kChunkSize = size_t{1} << kChunkBits;

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const T& operator[](size_t i) const { return chunks_[i >> kChunkBits][i & (kChunkSize - 1)]; }
    T& operator[](size_t i) { return chunks_[i >> kChunkBits][i & (kChunkSize - 1)]; }
    const T& back() const { return (*this)[size_ - 1]; }
    T& back() { return (*this)[size_ - 1]; }

    void push_back(const T& value) {
        if ((size_ & (kChunkSize - 1)) == 0) chunks_.emplace_back(new T[kChunkSize]);
        (*this)[size_++] = value;
    }
    // Gives the memory back.
    void clear() {
        std::vector<std::unique_ptr<T[]>>().swap(chunks_);
        size_ = 0;
    }
    size_t Bytes() const { return chunks_.size() * kChunkSize * sizeof(T); }

  private:
    std::vector<std::unique_ptr<T[]>> chunks_;
    size_t size_ = 0;
};
