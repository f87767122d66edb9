/*
 * Keeps an array of pointers that grows on demand, with plain functions over it that accept a null
 * array. Storing goes through At and may grow the array, while reading checks the capacity first
 * and so never allocates.
 */
#include "nxu/ExtArray.h"

#include <climits>
#include <cstdlib>
#include <cstring>

ExtArray::ExtArray(int capacity)
{
    capacity_ = capacity > 0 ? capacity : 0;
    data_ = capacity_ ? static_cast<void **>(calloc(capacity_, sizeof(void *))) : nullptr;
    if (!data_)
        capacity_ = 0;
}

ExtArray::~ExtArray()
{
    free(data_);
}

void **ExtArray::At(int index)
{
    if (index < 0)
        return nullptr;
    if (index >= capacity_) {
        // Index 5 grows the array to 10 elements; doubling 0 gives 0, so index 0 on an empty array
        // takes index + 1 instead.
        int grown = index > INT_MAX / 2 ? INT_MAX : index * 2;
        if (grown <= index) {
            if (index == INT_MAX)
                return nullptr;
            grown = index + 1;
        }
        // Growing may move the elements, so addresses returned earlier by At must not be kept
        // across it.
        auto *p = static_cast<void **>(realloc(data_, static_cast<size_t>(grown) * sizeof(void *)));
        if (!p)
            return nullptr;
        memset(p + capacity_, 0, static_cast<size_t>(grown - capacity_) * sizeof(void *));
        data_ = p;
        capacity_ = grown;
    }
    return &data_[index];
}

ExtArray *extarray_new(int capacity)
{
    return new ExtArray(capacity);
}

void extarray_delete(ExtArray *a)
{
    delete a;
}

int extarray_set(ExtArray *a, int index, void *value)
{
    void **slot = a ? a->At(index) : nullptr;
    if (!slot)
        return -1;
    *slot = value;
    return 0;
}

void *extarray_get(ExtArray *a, int index)
{
    if (!a || index < 0 || index >= a->Capacity())
        return nullptr;
    return *a->At(index);
}
