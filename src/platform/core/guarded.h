#pragma once
// Guarded<T>: a value shared by several threads together with the mutex that guards it. The value
// is reachable only through Lock(), whose result holds the mutex for as long as it lives, so no
// code can read or write it without the lock:
//   Guarded<Store> store;
//   store.Lock()->items.push_back(item);     // locked for the statement
//   { auto s = store.Lock(); s->a = s->b; }  // locked for the block
//   const Store copy = store.Copy();         // a copy taken under the lock
// Never call code that may lock the same Guarded again (a nested event loop, a message box)
// while a lock lives: the mutex is not recursive.
#include <mutex>
#include <utility>

namespace platform {

template <typename T>
class Guarded {
public:
    template <typename U>
    class Locked {
    public:
        U& operator*() const { return *value_; }
        U* operator->() const { return value_; }

    private:
        friend class Guarded;
        Locked(std::mutex& mutex, U& value) : lock_(mutex), value_(&value) {}
        std::unique_lock<std::mutex> lock_;
        U* value_;
    };

    template <typename... Args>
    explicit Guarded(Args&&... args) : value_(std::forward<Args>(args)...) {}
    Guarded(const Guarded&) = delete;
    Guarded& operator=(const Guarded&) = delete;

    Locked<T> Lock() { return {mutex_, value_}; }
    Locked<const T> Lock() const { return {mutex_, value_}; }
    T Copy() const { return *Lock(); }

private:
    mutable std::mutex mutex_;
    T value_;
};

}  // namespace platform
