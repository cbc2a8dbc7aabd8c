// A machine-wide (system install) or per-user named lock: an exclusive flock on
// <lock folder>/<name>.lock, opened without following links. It is released when the holder
// ends, however it ends.
#pragma once

#include <QString>

namespace setupsys {

class InstanceLock {
public:
    InstanceLock() = default;
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    enum class Result { Acquired, HeldElsewhere, Failed };
    // Takes the lock named `name` in `folder`; HeldElsewhere when another process holds it.
    // The folder must be a real folder (no link) of ours that nobody else may write to; Failed,
    // with `why`, when it is not or the lock file cannot be opened.
    [[nodiscard]] Result acquire(const QString& folder, const QString& name, QString* why = nullptr);
    void release();
    [[nodiscard]] bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

}  // namespace setupsys
