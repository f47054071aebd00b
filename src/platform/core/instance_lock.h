#pragma once
#include <string>

namespace platform {

// A lock held for the life of the process (or of this object), named like a system mutex.
// Acquire() is false when another process already holds the lock of that name.
class InstanceLock {
public:
    explicit InstanceLock(std::string name);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    bool Acquire();
    // Lets the process keep the lock until it ends, as a never-closed mutex does.
    void Leak() { leaked_ = true; }

private:
    std::string name_;
    int fd_ = -1;
    bool leaked_ = false;
};

// Whether another process holds the lock of `name`, without keeping it: the lock is taken shared
// for an instant, so a process acquiring it in that instant is refused as if one ran.
bool InstanceLockHeld(const std::string& name);

}  // namespace platform
