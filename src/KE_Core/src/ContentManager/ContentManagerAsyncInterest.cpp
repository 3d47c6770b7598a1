// Requesters, load interests, the result queue and in-flight keys of
// asynchronous loading.

#include "ContentManager/AsyncLoadTypes.h"

#include <algorithm>

namespace KE::AsyncLoad {

LoadRequester LoadRequester::from(const AsyncLoadOptions& options)
{
    LoadRequester r;
    r.priority = options.priority;
    if (options.token.cancellable())
        r.tokens.push_back(options.token);
    else
        r.unconditional = true;
    return r;
}

void LoadInterest::join(const LoadRequester& requester)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (requester.unconditional)
        unconditional_ = true;
    priority_ = std::min(priority_, requester.priority);
    if (unconditional_ || requester.tokens.empty())
        return;
    std::erase_if(tokens_, [](const CancelToken& t) { return t.cancelled(); });
    for (const CancelToken& t : requester.tokens)
        if (std::find(tokens_.begin(), tokens_.end(), t) == tokens_.end())
            tokens_.push_back(t);
}

bool LoadInterest::stale() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (unconditional_ || tokens_.empty())
        return false;
    return std::all_of(tokens_.begin(), tokens_.end(), [](const CancelToken& t) { return t.cancelled(); });
}

LoadRequester LoadInterest::snapshot() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    LoadRequester r;
    r.tokens = tokens_;
    r.unconditional = unconditional_;
    r.priority = priority_;
    return r;
}

void AsyncSink::push(AsyncResult&& result)
{
    std::lock_guard<std::mutex> lock(mutex);
    results.push_back(std::move(result));
}

size_t AsyncSink::size()
{
    std::lock_guard<std::mutex> lock(mutex);
    return results.size();
}

bool AsyncSink::takeFront(AsyncResult& out)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (results.empty())
        return false;
    out = std::move(results.front());
    results.pop_front();
    return true;
}

std::string uuidCoalesceKey(std::string_view prefix, const KE::UUID& id)
{
    std::string key(prefix);
    key += std::to_string(id.hi);
    key += '-';
    key += std::to_string(id.lo);
    return key;
}

} // namespace KE::AsyncLoad
