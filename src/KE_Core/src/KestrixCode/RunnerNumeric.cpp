// Numbers without Values. A Float, Int or Bool pin fed by a literal, a math or
// logic node, a loop element, a call result, a function argument or a
// variable is read as a bare number: the same steps, limits, execution site
// and conversions as the Value path, without building a Value at each node.
// The math and literal kinds have only this one implementation; their Value
// results wrap it.

#include <cmath>

#include "KestrixCode/Runner.h"
#include "KestrixCode/RunnerInternal.h"

namespace KestrixCode {

using detail::convert;
using detail::slotOf;

namespace {

detail::Scalar floatScalar(float f)
{
    detail::Scalar s;
    s.f = f;
    return s;
}

detail::Scalar boolScalar(bool b)
{
    detail::Scalar s;
    s.type = PinType::Bool;
    s.b = b;
    return s;
}

} // namespace

void detail::reportDivideByZero()
{
    KC_WRITE(KE::LogLevel::Error, "KestrixCode: Divide by zero — the result is 0");
}

bool Runner::hasScalarForm(NodeType type)
{
    if (detail::isPureScalarKind(type))
        return true;
    switch (type) {
    case NodeType::ForEach:
    case NodeType::ForEachSet:
    case NodeType::ForEachMap:
    case NodeType::CallFunction:
    case NodeType::CallFunctionRef:
    case NodeType::Function:
    case NodeType::GetVariable:
        return true;
    default:
        return false;
    }
}

Runner::Scalar Runner::numberInput(const Node& node, int32_t input, int32_t depth)
{
    const NodeInfo* ni = wiring(node);
    if (ni && input >= 0 && input < static_cast<int32_t>(ni->inputs.size())) {
        const InputInfo& in = ni->inputs[static_cast<size_t>(input)];
        const PinType type = in.desc.type;
        if (!in.desc.arr && detail::isNumber(type)) {
            if (in.source < 0) {
                Scalar none;
                none.type = type;
                return in.pinDefault ? slotOf(*in.pinDefault, type) : none;
            }
            const Node& src = graph_.nodes[static_cast<size_t>(in.source)];
            if (hasScalarForm(src.type))
                return evalScalar(src, in.sourceOutput, depth, type);
        }
    }
    return detail::scalarOf(pull(node, input, depth));
}

bool Runner::pureNumberInput(const Node& node, int32_t input, int32_t depth, PinType want, Scalar& out)
{
    if (!detail::isNumber(want))
        return false;
    const NodeInfo* ni = wiring(node);
    if (!ni || input < 0 || input >= static_cast<int32_t>(ni->inputs.size()))
        return false;
    const InputInfo& in = ni->inputs[static_cast<size_t>(input)];
    if (in.desc.arr || in.desc.type != want || in.source < 0)
        return false;
    const Node& src = graph_.nodes[static_cast<size_t>(in.source)];
    // Kinds whose Value is built from their number alone; the pass-through
    // kinds (variables, loop elements, arguments) may carry more than a number.
    switch (src.type) {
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
        out = evalScalar(src, in.sourceOutput, depth, want);
        return true;
    default:
        return false;
    }
}

Runner::Scalar Runner::evalScalar(const Node& node, int32_t output, int32_t depth, PinType want)
{
    if (!enterData(depth))
        return convert(Scalar(), want);
    detail::SiteScope site(*ctx_, node.id);
    switch (node.type) {
    case NodeType::FloatLiteral:
    case NodeType::IntLiteral:
    case NodeType::BoolLiteral:
        return convert(literalScalar(node), want);
    case NodeType::Function: {
        const Value* v = frameArg(node, output);
        return v ? slotOf(*v, want) : convert(Scalar(), want);
    }
    case NodeType::GetVariable: {
        const Variable* var = ownVariable(node);
        if (!var || var->scope == 0)
            return slotOf(classVariable(node), want);
        const Value* v = localOf(*var, node.s);
        if (!v)
            return slotOf(detail::typedDefault(node.propType), want);
        if (v->arr || v->type == node.propType)
            return slotOf(*v, want);
        return slotOf(coerce(*v, node.propType), want);
    }
    case NodeType::ForEach:
    case NodeType::ForEachSet:
    case NodeType::ForEachMap:
    case NodeType::CallFunction:
    case NodeType::CallFunctionRef: {
        const Value* v = storedOutput(node, output);
        return v ? slotOf(*v, want) : convert(Scalar(), want);
    }
    default:
        return convert(mathScalar(node, depth), want);
    }
}

Runner::Scalar Runner::literalScalar(const Node& node)
{
    switch (node.type) {
    case NodeType::IntLiteral: {
        Scalar s;
        s.type = PinType::Int;
        s.i = detail::truncateFloat(node.f[0]);
        return s;
    }
    case NodeType::BoolLiteral:
        return boolScalar(node.f[0] != 0.0f);
    default:
        return floatScalar(node.f[0]);
    }
}

Runner::Scalar Runner::mathScalar(const Node& node, int32_t depth)
{
    auto in = [&](int32_t k) { return numberInput(node, k, depth + 1); };
    switch (node.type) {
    case NodeType::Add: {
        const float a = in(0).f;
        return floatScalar(a + in(1).f);
    }
    case NodeType::Subtract: {
        const float a = in(0).f;
        return floatScalar(a - in(1).f);
    }
    case NodeType::Multiply: {
        const float a = in(0).f;
        return floatScalar(a * in(1).f);
    }
    case NodeType::Divide: {
        // The divisor first: a zero divisor leaves the dividend unread.
        const float b = in(1).f;
        if (b == 0.0f) {
            detail::reportDivideByZero();
            return floatScalar(0.0f);
        }
        return floatScalar(in(0).f / b);
    }
    case NodeType::Greater: {
        const float a = in(0).f;
        return boolScalar(a > in(1).f);
    }
    case NodeType::Less: {
        const float a = in(0).f;
        return boolScalar(a < in(1).f);
    }
    case NodeType::Equals: {
        const float a = in(0).f;
        return boolScalar(std::fabs(a - in(1).f) < 1e-06f);
    }
    case NodeType::And:
        return boolScalar(in(0).b && in(1).b);
    case NodeType::Or:
        return boolScalar(in(0).b || in(1).b);
    case NodeType::Not:
        return boolScalar(!in(0).b);
    default:
        return Scalar();
    }
}

} // namespace KestrixCode
