#pragma once
// Helpers shared by the interpreter's source files; not part of its interface.

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "Diagnostics/Log.h"
#include "KestrixCode/Context.h"
#include "KestrixCode/KestrixCode.h"
#include "KestrixCode/Runner.h"

namespace KestrixCode::detail {

// The source location every interpreter message is written under.
inline constexpr const char* kLogSource = "src/KE_Core/src/KestrixCode/KestrixCode";

inline bool kcEnabled(KE::LogLevel level)
{
    return KE::Log::enabled(KE::Log::Cat::KestrixCode, level);
}

// Writes an already composed message; callers ask kcEnabled first when composing costs.
inline void kcWrite(KE::LogLevel level, const std::string& message, int32_t line, const char* function)
{
    if (kcEnabled(level))
        KE::Log::write(KE::Log::Cat::KestrixCode, level, kLogSource, line, function, "%s", message.c_str());
}

#define KC_WRITE(level, message) ::KestrixCode::detail::kcWrite(level, message, __LINE__, __func__)

extern thread_local ExecSite t_execSite;

// Points the thread's execution site at one node while it is worked on.
class SiteScope {
public:
    SiteScope(const Context& ctx, int32_t node) : saved_(t_execSite)
    {
        t_execSite = ExecSite{ctx.instance, ctx.classKey.c_str(), ctx.level, node};
    }
    ~SiteScope() { t_execSite = saved_; }
    SiteScope(const SiteScope&) = delete;
    SiteScope& operator=(const SiteScope&) = delete;

private:
    ExecSite saved_;
};

inline Value typedDefault(PinType type)
{
    Value v;
    v.type = type;
    return v;
}

inline Value ofFloat(float f)
{
    Value v;
    v.f = f;
    return v;
}

// Toward zero; NaN gives 0 and values beyond int32 the nearest limit.
inline int32_t truncateFloat(float f)
{
    if (std::isnan(f))
        return 0;
    if (f >= 2147483648.0f)
        return std::numeric_limits<int32_t>::max();
    if (f <= -2147483648.0f)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(f);
}

} // namespace KestrixCode::detail
