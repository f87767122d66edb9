// Change callbacks of sets: a function and its argument, with a process-wide
// id and a busy flag that keeps a callback from being re-entered.
#pragma once

#include <cstddef>

class NxCallback {
public:
    typedef void (*Function)(void *arg);

    // Takes the next id (1, 2, ...; back to 1 after overflow).
    NxCallback(Function fn, void *arg);

    // -1 when there is no function; otherwise runs it with the busy flag set, 0.
    int Invoke();

    int Id() const { return id_; }
    bool Busy() const { return busy_ != 0; }

    static void *operator new(size_t size);
    static void operator delete(void *p);
    // List deleter: destroys the callback and returns it to the pool.
    static void Delete(void *callback);

private:
    int id_;
    int busy_ = 0;
    Function fn_;
    void *arg_;
};
