#include "JobSystem/CancelToken.h"

namespace KE {

CancelToken CancelToken::create()
{
    return CancelToken(std::make_shared<detail::CancelState>());
}

CancelToken CancelToken::child() const
{
    auto state = std::make_shared<detail::CancelState>();
    state->parent = state_;
    return CancelToken(std::move(state));
}

void CancelToken::cancel() const
{
    if (state_)
        state_->cancelled.store(true);
}

bool CancelToken::cancelled() const
{
    for (const detail::CancelState* s = state_.get(); s; s = s->parent.get())
        if (s->cancelled.load())
            return true;
    return false;
}

} // namespace KE
