#pragma once

namespace vz {

// Gives a flag a value for a scope and puts back the value it had on every way out, an
// exception included. `Flag` is `bool` or `std::atomic<bool>`.
template <class Flag>
class ScopedFlag {
public:
    ScopedFlag(Flag& flag, bool value) : flag_(flag), before_(flag) { flag_ = value; }
    ~ScopedFlag() { flag_ = before_; }
    ScopedFlag(const ScopedFlag&) = delete;
    ScopedFlag& operator=(const ScopedFlag&) = delete;

private:
    Flag& flag_;
    bool before_;
};

}  // namespace vz
