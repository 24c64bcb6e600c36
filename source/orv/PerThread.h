// One object of a type for each thread that asks for it, made on the thread's first use
// and deleted when the thread ends. It stands in for a `thread_local` object with a
// destructor: the first use of such an object in a thread registers the destructor with
// the C library, which ends the whole process when that registration finds no memory.
// Here the object is kept under a thread-specific key instead, so that running out of
// memory on first use only raises std::bad_alloc, which the caller's handlers catch.
#pragma once

#include <pthread.h>

#include <new>

namespace orv {

template <typename T>
class PerThread {
public:
    PerThread() {
        if (pthread_key_create(&key_, &Delete) != 0) throw std::bad_alloc();
    }
    // The object of the thread that ends the program goes with it (no thread-end there).
    ~PerThread() {
        Delete(pthread_getspecific(key_));
        pthread_key_delete(key_);
    }
    PerThread(PerThread const&) = delete;
    PerThread& operator=(PerThread const&) = delete;

    // The calling thread's object, made now when the thread has none yet.
    T& Get() {
        void* held = pthread_getspecific(key_);
        if (held == nullptr) {
            T* const made = new T();
            if (pthread_setspecific(key_, made) != 0) {
                delete made;
                throw std::bad_alloc();
            }
            held = made;
        }
        return *static_cast<T*>(held);
    }

private:
    static void Delete(void* object) { delete static_cast<T*>(object); }

    pthread_key_t key_{};
};

}  // namespace orv
