// Growable array of pointers; elements start null.
#pragma once

class ExtArray {
public:
    explicit ExtArray(int capacity);
    ~ExtArray();
    ExtArray(const ExtArray &) = delete;
    ExtArray &operator=(const ExtArray &) = delete;

    // Address of element `index`; an index at or past the capacity first grows
    // the array (to twice the index, at least index + 1), new elements null.
    // Null for a negative index or when the array cannot grow.
    void **At(int index);
    int Capacity() const { return capacity_; }

private:
    void **data_;
    int capacity_;
};

ExtArray *extarray_new(int capacity);
void extarray_delete(ExtArray *a);
// 0, or -1 when the element cannot be stored.
int extarray_set(ExtArray *a, int index, void *value);
// The element, or null.
void *extarray_get(ExtArray *a, int index);
