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

// The message of a Divide node whose divisor is 0; one writer for every path
// that divides, so the records match.
void reportDivideByZero();

// Initial-exec: the engine library is loaded with the program, and the site is
// touched twice per node.
extern thread_local ExecSite t_execSite __attribute__((tls_model("initial-exec")));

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

// Converts v for a pin of type t in place: nothing happens to containers and
// values already of that type.
inline void coerceInPlace(Value& v, PinType t)
{
    if (!v.arr && v.type != t)
        v = coerce(static_cast<const Value&>(v), t);
}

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

// Literal, arithmetic, comparison and logic kinds: pure functions of their
// inputs that give a single number.
inline bool isPureScalarKind(NodeType type)
{
    switch (type) {
    case NodeType::FloatLiteral:
    case NodeType::IntLiteral:
    case NodeType::BoolLiteral:
    case NodeType::Add:
    case NodeType::Subtract:
    case NodeType::Multiply:
    case NodeType::Divide:
    case NodeType::Greater:
    case NodeType::Less:
    case NodeType::Equals:
    case NodeType::And:
    case NodeType::Or:
    case NodeType::Not:
        return true;
    default:
        return false;
    }
}

inline bool isNumber(PinType t)
{
    return t == PinType::Float || t == PinType::Int || t == PinType::Bool;
}

// `s` converted to `want` (Float, Int or Bool) by the rows of coerce that
// these three types use among themselves.
inline Scalar convert(Scalar s, PinType want)
{
    if (s.type == want)
        return s;
    Scalar out;
    out.type = want;
    switch (want) {
    case PinType::Float:
        out.f = s.type == PinType::Int ? static_cast<float>(s.i) : (s.b ? 1.0f : 0.0f);
        break;
    case PinType::Int:
        out.i = s.type == PinType::Float ? truncateFloat(s.f) : (s.b ? 1 : 0);
        break;
    default:
        out.b = s.type == PinType::Float ? s.f != 0.0f : s.i != 0;
        break;
    }
    return out;
}

inline Scalar scalarOf(const Value& v)
{
    return Scalar{v.type, v.f, v.i, v.b};
}

// The `want` slot of coerce(v, want), read in place.
inline Scalar slotOf(const Value& v, PinType want)
{
    if (v.arr || v.type == want) {
        Scalar out = scalarOf(v);
        out.type = want;
        return out;
    }
    if (isNumber(v.type))
        return convert(scalarOf(v), want);
    Scalar out = scalarOf(coerce(v, want));
    out.type = want;
    return out;
}

inline Value toValue(const Scalar& s)
{
    Value v;
    v.type = s.type;
    v.f = s.f;
    v.i = s.i;
    v.b = s.b;
    return v;
}

} // namespace KestrixCode::detail
