// The translation of a For Each body into a register program. It follows
// the general walk rule by rule: every node the walk would enter or evaluate
// adds its step to the op that stands for it, inputs are converted where the
// walk converts them, and And, Or and Divide skip exactly the operands the
// walk leaves unread. Anything outside that small set of kinds leaves the
// loop to the general walk, decided once before the first element.

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "KestrixCode/Runner.h"
#include "KestrixCode/RunnerFastLoop.h"
#include "KestrixCode/RunnerInternal.h"

namespace KestrixCode::detail {

namespace {
constexpr size_t kMaxOps = 1024;
constexpr size_t kMaxRegs = 1024;
} // namespace

// Builds the program of one loop body against the Runner's state at the
// loop's start (frames, stored outputs, locals), which the body cannot change.
class LoopCompiler {
public:
    LoopCompiler(Runner& runner, const Node& loop, FastLoop& out) : r_(runner), loop_(loop), p_(out) {}

    bool compile(const Value& first, int32_t depth)
    {
        if (first.arr || !isNumber(first.type))
            return false;
        p_.ops.reserve(64);
        p_.regs.reserve(64);
        p_.elementType = first.type;
        p_.elementReg = newReg();
        p_.indexReg = newReg();
        chain(loop_, r_.firstExecOut(loop_), depth + 1);
        emit(FastOp::End);
        if (!ok_)
            return false;
        finish();
        return ok_;
    }

private:
    enum class From { Const, Element, Temp, Local };
    struct Operand {
        From from = From::Const;
        PinType type = PinType::Float;
        uint16_t reg = 0;
        Scalar value; // Const: the number
    };

    uint16_t newReg()
    {
        if (p_.regs.size() >= kMaxRegs) {
            ok_ = false;
            return 0;
        }
        p_.regs.push_back(FastSlot{0.0f});
        return static_cast<uint16_t>(p_.regs.size() - 1);
    }

    size_t emit(FastOp::Code code, uint16_t dst = 0, uint16_t a = 0, uint16_t b = 0, int32_t target = 0)
    {
        if (p_.ops.size() >= kMaxOps) {
            ok_ = false;
            return 0;
        }
        FastOp op;
        op.code = code;
        op.steps = static_cast<uint8_t>(pending_);
        op.dst = dst;
        op.a = a;
        op.b = b;
        op.target = target;
        pending_ = 0;
        p_.ops.push_back(op);
        return p_.ops.size() - 1;
    }
    void flush()
    {
        if (pending_ > 0)
            emit(FastOp::Nop);
    }
    void step()
    {
        // A body longer than a whole run's budget (an exec cycle) stays with the walk.
        if (++compiled_ > Runner::kMaxSteps)
            refuse();
        // A run of steps without an op (reroutes) is cut by a Nop.
        if (++pending_ >= 200)
            flush();
    }
    void land(size_t op) { p_.ops[op].target = static_cast<int32_t>(p_.ops.size()); }
    bool refuse()
    {
        ok_ = false;
        return false;
    }

    Operand constant(Scalar value)
    {
        Operand o;
        o.type = value.type;
        o.value = value;
        o.reg = newReg();
        if (ok_) {
            FastSlot& slot = p_.regs[o.reg];
            switch (value.type) {
            case PinType::Int:
                slot.i = value.i;
                break;
            case PinType::Bool:
                slot.b = value.b;
                break;
            default:
                slot.f = value.f;
                break;
            }
        }
        return o;
    }
    static Scalar zero(PinType type)
    {
        Scalar s;
        s.type = type;
        return s;
    }

    // The operand as the slot of `want` (Float, Int or Bool), as convert() gives it.
    Operand as(const Operand& o, PinType want)
    {
        if (o.type == want)
            return o;
        if (o.from == From::Const)
            return constant(convert(o.value, want));
        if (o.from == From::Element) {
            // The element and its index do not change within one element:
            // each conversion is made once, at the start of the element.
            for (const Converted& done : converted_)
                if (done.from == o.reg && done.to.type == want)
                    return done.to;
            Operand c = convertOp(o, want, prologue_);
            converted_.push_back({o.reg, c});
            return c;
        }
        return convertOp(o, want, p_.ops);
    }
    Operand convertOp(const Operand& o, PinType want, std::vector<FastOp>& into)
    {
        static constexpr FastOp::Code kFrom[3][3] = {
            // to Float, Int, Bool from Float / Int / Bool
            {FastOp::Nop, FastOp::IntFromFloat, FastOp::BoolFromFloat},
            {FastOp::FloatFromInt, FastOp::Nop, FastOp::BoolFromInt},
            {FastOp::FloatFromBool, FastOp::IntFromBool, FastOp::Nop},
        };
        auto index = [](PinType t) { return t == PinType::Float ? 0 : t == PinType::Int ? 1 : 2; };
        Operand c;
        c.from = From::Temp;
        c.type = want;
        c.reg = newReg();
        FastOp op;
        op.code = kFrom[index(o.type)][index(want)];
        op.dst = c.reg;
        op.a = o.reg;
        if (&into == &p_.ops) {
            op.steps = static_cast<uint8_t>(pending_);
            pending_ = 0;
        }
        if (into.size() >= kMaxOps)
            ok_ = false;
        else
            into.push_back(op);
        return c;
    }

    // --- statements: the walk of runExecChain and statement()
    void chain(const Node& node, int32_t pin, int32_t depth)
    {
        if (!ok_)
            return;
        if (depth > Runner::kMaxDepth) {
            refuse();
            return;
        }
        const Node* target = r_.execSuccessor(node, pin);
        while (target && ok_) {
            step();
            if (!statement(*target, depth))
                return;
            target = r_.execSuccessor(*target, r_.firstExecOut(*target));
        }
    }

    // False when the node chose its own exits (or the body cannot be compiled).
    bool statement(const Node& node, int32_t depth)
    {
        if (depth > Runner::kMaxDepth)
            return refuse();
        switch (node.type) {
        case NodeType::Branch: {
            const PinType pin = inputType(node, 0);
            if (pin != PinType::Bool)
                return refuse();
            const Operand c = input(node, 0, depth + 1, pin);
            const size_t toFalse = emit(FastOp::BranchFalse, 0, c.reg);
            chain(node, r_.firstExecOut(node), depth + 1);
            const size_t toEnd = emit(FastOp::Jump);
            land(toFalse);
            chain(node, r_.firstExecOut(node) + 1, depth + 1);
            flush();
            land(toEnd);
            return false;
        }
        case NodeType::Sequence:
            chain(node, r_.firstExecOut(node), depth + 1);
            chain(node, r_.firstExecOut(node) + 1, depth + 1);
            return false;
        case NodeType::SetVariable:
            setVariable(node, depth);
            return ok_;
        case NodeType::Reroute:
            return true;
        default:
            return refuse();
        }
    }

    void setVariable(const Node& node, int32_t depth)
    {
        const Variable* var = r_.ownVariable(node);
        if (!var || var->scope == 0) {
            refuse(); // a class variable goes through the host
            return;
        }
        CallFrame* frame = r_.frameFor(var->scope);
        if (!frame)
            return; // nothing happens, and the value is not read
        const PinType want = node.propType;
        // The input must be one that reaches the local as a bare number.
        const Runner::NodeInfo* ni = r_.wiring(node);
        if (!ni || ni->inputs.empty() || !isNumber(want)) {
            refuse();
            return;
        }
        const Runner::InputInfo& in = ni->inputs.front();
        if (in.desc.arr || in.desc.type != want || in.source < 0 ||
            !detail::isPureScalarKind(r_.graph_.nodes[static_cast<size_t>(in.source)].type)) {
            refuse();
            return;
        }
        const Operand v =
            data(r_.graph_.nodes[static_cast<size_t>(in.source)], in.sourceOutput, depth + 1, want);
        const int32_t local = localSlot(*frame, node.s, want);
        if (!ok_)
            return;
        emit(FastOp::SetLocal, 0, v.reg, 0, local);
    }

    // The local named `name` of the frame, of type `type` for the whole body.
    int32_t localSlot(CallFrame& frame, const std::string& name, PinType type)
    {
        auto it = frame.locals.find(name);
        if (it == frame.locals.end() || it->second.arr || it->second.type != type) {
            refuse();
            return 0;
        }
        Value* value = &it->second;
        for (size_t k = 0; k < p_.locals.size(); ++k) {
            if (p_.locals[k].value == value) {
                if (p_.locals[k].type != type)
                    refuse();
                return static_cast<int32_t>(k);
            }
        }
        FastLocal local;
        local.value = value;
        local.type = type;
        local.reg = newReg();
        p_.locals.push_back(local);
        return static_cast<int32_t>(p_.locals.size() - 1);
    }

    // --- data: numberInput() and evalScalar()
    PinType inputType(const Node& node, int32_t k)
    {
        const Runner::NodeInfo* ni = r_.wiring(node);
        if (!ni || k >= static_cast<int32_t>(ni->inputs.size()))
            return PinType::Exec;
        const Runner::InputInfo& in = ni->inputs[static_cast<size_t>(k)];
        return in.desc.arr ? PinType::Exec : in.desc.type;
    }

    // Data input k, which the caller has checked is a plain pin of type `pin`.
    Operand input(const Node& node, int32_t k, int32_t depth, PinType pin)
    {
        const Runner::InputInfo& in = r_.wiring(node)->inputs[static_cast<size_t>(k)];
        if (in.source < 0)
            return constant(in.pinDefault ? slotOf(*in.pinDefault, pin) : zero(pin));
        const Node& src = r_.graph_.nodes[static_cast<size_t>(in.source)];
        if (!Runner::hasScalarForm(src.type)) {
            refuse();
            return constant(zero(pin));
        }
        return data(src, in.sourceOutput, depth, pin);
    }

    Operand data(const Node& node, int32_t output, int32_t depth, PinType want)
    {
        if (depth > Runner::kMaxDepth || !ok_) {
            refuse();
            return constant(zero(want));
        }
        step();
        switch (node.type) {
        case NodeType::FloatLiteral:
        case NodeType::IntLiteral:
        case NodeType::BoolLiteral:
            return constant(convert(Runner::literalScalar(node), want));
        case NodeType::Function: {
            const Value* v = r_.frameArg(node, output);
            return constant(v ? slotOf(*v, want) : zero(want));
        }
        case NodeType::GetVariable:
            return variable(node, want);
        case NodeType::ForEach:
        case NodeType::ForEachSet:
        case NodeType::ForEachMap:
        case NodeType::CallFunction:
        case NodeType::CallFunctionRef: {
            // Stored outputs are found by node id, so these are this loop's.
            if (node.id == loop_.id) {
                Operand e;
                e.from = From::Element;
                e.type = output == 0 ? p_.elementType : PinType::Int;
                e.reg = output == 0 ? p_.elementReg : p_.indexReg;
                if (output == 0 || output == 1)
                    return as(e, want);
                return constant(zero(want)); // the loop stores two outputs
            }
            // Stored by a statement outside this body: fixed while it runs.
            const Value* v = r_.storedOutput(node, output);
            return constant(v ? slotOf(*v, want) : zero(want));
        }
        default:
            return as(math(node, depth), want);
        }
    }

    Operand variable(const Node& node, PinType want)
    {
        const Variable* var = r_.ownVariable(node);
        if (!var || var->scope == 0 || !isNumber(node.propType)) {
            refuse(); // a class variable goes through the host
            return constant(zero(want));
        }
        CallFrame* frame = r_.frameFor(var->scope);
        if (!frame)
            return constant(convert(zero(node.propType), want));
        const int32_t local = localSlot(*frame, node.s, node.propType);
        if (!ok_)
            return constant(zero(want));
        Operand o;
        o.from = From::Local;
        o.type = node.propType;
        o.reg = p_.locals[static_cast<size_t>(local)].reg;
        return as(o, want);
    }

    Operand number(const Node& node, int32_t k, int32_t depth, PinType pin)
    {
        if (inputType(node, k) != pin) {
            refuse();
            return constant(zero(pin));
        }
        return input(node, k, depth, pin);
    }

    Operand result(PinType type)
    {
        Operand o;
        o.from = From::Temp;
        o.type = type;
        o.reg = newReg();
        return o;
    }

    Operand math(const Node& node, int32_t depth)
    {
        const PinType F = PinType::Float;
        const PinType B = PinType::Bool;
        switch (node.type) {
        case NodeType::Add:
        case NodeType::Subtract:
        case NodeType::Multiply:
        case NodeType::Greater:
        case NodeType::Less:
        case NodeType::Equals: {
            const Operand a = number(node, 0, depth + 1, F);
            const Operand b = number(node, 1, depth + 1, F);
            const bool compare = node.type == NodeType::Greater || node.type == NodeType::Less ||
                                 node.type == NodeType::Equals;
            const Operand out = result(compare ? B : F);
            static constexpr std::pair<NodeType, FastOp::Code> kCodes[] = {
                {NodeType::Add, FastOp::Add},           {NodeType::Subtract, FastOp::Subtract},
                {NodeType::Multiply, FastOp::Multiply}, {NodeType::Greater, FastOp::Greater},
                {NodeType::Less, FastOp::Less},         {NodeType::Equals, FastOp::Equals},
            };
            FastOp::Code code = FastOp::Add;
            for (const auto& [type, c] : kCodes)
                if (type == node.type)
                    code = c;
            emit(code, out.reg, a.reg, b.reg);
            return out;
        }
        case NodeType::Divide: {
            // The divisor first; a zero divisor leaves the dividend unread.
            const Operand b = number(node, 1, depth + 1, F);
            const Operand out = result(F);
            const size_t check = emit(FastOp::DivideCheck, out.reg, 0, b.reg);
            if (ok_)
                p_.ops[check].node = node.id;
            const Operand a = number(node, 0, depth + 1, F);
            emit(FastOp::Divide, out.reg, a.reg, b.reg);
            if (ok_)
                land(check);
            return out;
        }
        case NodeType::And:
        case NodeType::Or: {
            const Operand a = number(node, 0, depth + 1, B);
            const Operand out = result(B);
            const size_t skip =
                emit(node.type == NodeType::And ? FastOp::SkipIfFalse : FastOp::SkipIfTrue, out.reg, a.reg);
            const Operand b = number(node, 1, depth + 1, B);
            emit(FastOp::CopyBool, out.reg, b.reg);
            if (ok_)
                land(skip);
            return out;
        }
        case NodeType::Not: {
            const Operand a = number(node, 0, depth + 1, B);
            const Operand out = result(B);
            emit(FastOp::Not, out.reg, a.reg);
            return out;
        }
        default:
            // Kinds with a number form that the program does not hold.
            refuse();
            return constant(zero(F));
        }
    }

    // Puts the element conversions in front, then works out the most steps
    // one element can take along any path (jumps only go forward).
    void finish()
    {
        if (!prologue_.empty()) {
            const auto shift = static_cast<int32_t>(prologue_.size());
            for (FastOp& op : p_.ops)
                if (op.code == FastOp::Jump || op.code == FastOp::BranchFalse ||
                    op.code == FastOp::SkipIfFalse || op.code == FastOp::SkipIfTrue ||
                    op.code == FastOp::DivideCheck)
                    op.target += shift;
            p_.ops.insert(p_.ops.begin(), prologue_.begin(), prologue_.end());
        }
        std::vector<int32_t> most(p_.ops.size() + 1, 0);
        for (size_t k = p_.ops.size(); k-- > 0;) {
            const FastOp& op = p_.ops[k];
            int32_t after = 0;
            switch (op.code) {
            case FastOp::End:
                break;
            case FastOp::Jump:
                after = most[static_cast<size_t>(op.target)];
                break;
            case FastOp::BranchFalse:
            case FastOp::SkipIfFalse:
            case FastOp::SkipIfTrue:
            case FastOp::DivideCheck:
                after = std::max(most[k + 1], most[static_cast<size_t>(op.target)]);
                break;
            default:
                after = most[k + 1];
                break;
            }
            most[k] = op.steps + after;
        }
        p_.maxSteps = most.front();
        p_.dirty.assign(p_.locals.size(), 0);
        if (p_.maxSteps > Runner::kMaxSteps)
            ok_ = false;
    }

    Runner& r_;
    const Node& loop_;
    FastLoop& p_;
    bool ok_ = true;
    int32_t pending_ = 0;
    int32_t compiled_ = 0; // steps along every path translated so far
    std::vector<FastOp> prologue_;
    struct Converted {
        uint16_t from;
        Operand to;
    };
    std::vector<Converted> converted_;
};

bool compileLoop(Runner& runner, const Node& loop, const Value& first, int32_t depth, FastLoop& out)
{
    return LoopCompiler(runner, loop, out).compile(first, depth);
}

} // namespace KestrixCode::detail
