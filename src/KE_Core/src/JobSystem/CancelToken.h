#pragma once
// KE::CancelToken — a shareable cancel flag. Copies share one state; a child
// reports cancelled when it or any ancestor is cancelled. Lock-free.

#include <atomic>
#include <memory>

namespace KE {

namespace detail {
struct CancelState {
    std::atomic<bool> cancelled{false};
    std::shared_ptr<CancelState> parent;
};
} // namespace detail

class CancelToken {
public:
    // An empty token: never cancelled, cancel() does nothing.
    CancelToken() = default;

    static CancelToken create();
    // A fresh token whose parent is this token's state (no parent when empty).
    CancelToken child() const;

    void cancel() const;
    bool cancelled() const;
    bool cancellable() const { return state_ != nullptr; }
    bool operator==(const CancelToken& other) const { return state_ == other.state_; }

private:
    explicit CancelToken(std::shared_ptr<detail::CancelState> state) : state_(std::move(state)) {}
    std::shared_ptr<detail::CancelState> state_;
};

} // namespace KE
