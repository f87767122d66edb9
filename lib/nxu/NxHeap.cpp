/*
 * Keeps a min-heap in two parallel arrays, where the children of place i are 2i and 2i + 1. Insert
 * moves a hole up from the new last place and PopMin moves one down from the root, so each step
 * copies one element instead of swapping two.
 */
#include "nxu/NxHeap.h"

#include <cstdlib>

NxHeap::NxHeap(int capacity) : capacity_(capacity > 0 ? capacity : 0)
{
    weights_ = static_cast<int32_t *>(malloc((static_cast<size_t>(capacity_) + 1) * sizeof(int32_t)));
    data_ = static_cast<void **>(malloc((static_cast<size_t>(capacity_) + 1) * sizeof(void *)));
    if (!weights_ || !data_)
        capacity_ = 0;
}

NxHeap::~NxHeap()
{
    free(weights_);
    free(data_);
}

int NxHeap::Insert(int32_t weight, void *data)
{
    if (count_ >= capacity_)
        return -1;
    int i = ++count_;
    while (i > 1 && weights_[i / 2] > weight) {
        weights_[i] = weights_[i / 2];
        data_[i] = data_[i / 2];
        i /= 2;
    }
    weights_[i] = weight;
    data_[i] = data;
    return 1;
}

int NxHeap::PopMin(int32_t *weight, void **data)
{
    if (count_ == 0)
        return -1;
    if (weight)
        *weight = weights_[1];
    if (data)
        *data = data_[1];
    // The last element is lifted out to fill the hole. If it was the only one, the loop ends at
    // once and it is written back beyond the new count.
    int32_t w = weights_[count_];
    void *d = data_[count_];
    count_--;
    int i = 1;
    for (;;) {
        int child = 2 * i;
        if (child > count_)
            break;
        if (child + 1 <= count_ && weights_[child + 1] < weights_[child])
            child++;
        if (!(weights_[child] < w))
            break;
        weights_[i] = weights_[child];
        data_[i] = data_[child];
        i = child;
    }
    weights_[i] = w;
    data_[i] = d;
    return 1;
}
