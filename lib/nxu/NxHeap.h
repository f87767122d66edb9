// Binary min-heap of (weight, data) with a fixed capacity. Ties are kept in a
// fixed, documented order so that both ends of the binary set form build the
// same code from the same counts: an inserted element rises only past strictly
// heavier parents; a popped hole is refilled from the right child only when it
// is strictly lighter than the left one.
#pragma once

#include <cstdint>

class NxHeap {
public:
    explicit NxHeap(int capacity);
    ~NxHeap();
    NxHeap(const NxHeap &) = delete;
    NxHeap &operator=(const NxHeap &) = delete;

    // 1, or -1 when full.
    int Insert(int32_t weight, void *data);
    // 1 and the lightest element, or -1 when empty.
    int PopMin(int32_t *weight, void **data);
    int Count() const { return count_; }

private:
    int capacity_;
    int count_ = 0;
    int32_t *weights_;  // indexed from 1
    void **data_;
};
