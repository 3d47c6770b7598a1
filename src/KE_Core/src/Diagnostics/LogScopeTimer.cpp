// KE::Log::ScopeTimer: logs how long a scope took.

#include "Diagnostics/Log.h"

#include <chrono>
#include <cstring>

namespace KE::Log {
namespace {

int64_t steadyNanos()
{
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

ScopeTimer::ScopeTimer(Cat cat, LogLevel level, double budgetMs, const char* file, int32_t line,
                       const char* function, const char* label)
    : cat_(cat), level_(level), budgetMs_(budgetMs), file_(file), line_(line), function_(function), label_{},
      startNs_(0)
{
    if (label) {
        size_t n = strnlen(label, sizeof(label_) - 1);
        memcpy(label_, label, n);
        label_[n] = '\0';
    }
    if (!(budgetMs_ > 0.0) && enabled(cat_, level_))
        write(cat_, level_, file_, line_, function_, "%s ...", label_);
    startNs_ = steadyNanos();
}

ScopeTimer::~ScopeTimer()
{
    const double ms = elapsedMs();
    if (!(budgetMs_ > 0.0))
        write(cat_, level_, file_, line_, function_, "%s done (%.2f ms)", label_, ms);
    else if (ms >= budgetMs_)
        write(cat_, level_, file_, line_, function_, "%s took %.2f ms (budget %.2f ms)", label_, ms,
              budgetMs_);
}

double ScopeTimer::elapsedMs() const
{
    return static_cast<double>(steadyNanos() - startNs_) / 1e6;
}

} // namespace KE::Log
