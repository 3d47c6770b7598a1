// For Each bodies as register programs. The translation follows the general
// walk rule by rule: every node the walk would enter or evaluate adds its step
// to the op that stands for it, inputs are converted where the walk converts
// them, and And, Or and Divide skip exactly the operands the walk leaves
// unread. Anything outside that small set of kinds leaves the loop to the
// general walk, decided once before the first element.

#include "KestrixCode/RunnerFastLoop.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

#include "KestrixCode/Runner.h"
#include "KestrixCode/RunnerInternal.h"

namespace KestrixCode {

namespace detail {

namespace {
thread_local size_t t_threshold = 8;
thread_local size_t t_elements = 0;

constexpr size_t kMaxOps = 1024;
constexpr size_t kMaxRegs = 1024;
} // namespace

void setFastLoopThreshold(size_t minimumElements)
{
    t_threshold = minimumElements;
}

size_t fastLoopThreshold()
{
    return t_threshold;
}

size_t fastLoopElements()
{
    return t_elements;
}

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
            !pureKind(r_.graph_.nodes[static_cast<size_t>(in.source)].type)) {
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

    static bool pureKind(NodeType type)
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

} // namespace detail

namespace {

void loadLocals(detail::FastLoop& p)
{
    for (const detail::FastLocal& local : p.locals) {
        detail::FastSlot& slot = p.regs[local.reg];
        switch (local.type) {
        case PinType::Int:
            slot.i = local.value->i;
            break;
        case PinType::Bool:
            slot.b = local.value->b;
            break;
        default:
            slot.f = local.value->f;
            break;
        }
    }
}

// What the general walk leaves in a local it set from a number: that number
// alone, every other field at its default.
void storeLocals(detail::FastLoop& p)
{
    for (size_t k = 0; k < p.locals.size(); ++k) {
        if (!p.dirty[k])
            continue;
        p.dirty[k] = 0;
        const detail::FastLocal& local = p.locals[k];
        const detail::FastSlot& slot = p.regs[local.reg];
        Value v;
        v.type = local.type;
        switch (local.type) {
        case PinType::Int:
            v.i = slot.i;
            break;
        case PinType::Bool:
            v.b = slot.b;
            break;
        default:
            v.f = slot.f;
            break;
        }
        *local.value = std::move(v);
    }
}

// The locals still hold numbers of their types (the general walk may have run an element).
bool localsStillNumbers(const detail::FastLoop& p)
{
    for (const detail::FastLocal& local : p.locals)
        if (local.value->arr || local.value->type != local.type)
            return false;
    return true;
}

} // namespace

Runner::LoopRun Runner::compiledLoop(const Node& node, const Value& c, size_t count, int32_t depth)
{
    if (count < detail::fastLoopThreshold() || count == 0 || !hooksIdle() ||
        node.type == NodeType::ForEachMap)
        return LoopRun::NotCompiled;
    detail::FastLoop program;
    if (!detail::LoopCompiler(*this, node, program).compile(c.items.front(), depth))
        return LoopRun::NotCompiled;

    loadLocals(program);
    bool fast = true;
    bool lastFast = false;
    size_t ran = 0;
    size_t i = 0;
    while (i < count) {
        if (fast) {
            // Host code runs during a program only when it writes a message (a
            // log sink): the hooks are looked at again after such an element.
            bool wroteLog = false;
            const size_t stop = runElements(program, c, i, count, wroteLog);
            if (stop > i) {
                ran += stop - i;
                lastFast = true;
                i = stop;
                fast = !wroteLog || hooksIdle();
                continue;
            }
        }
        // This element goes through the general walk, with the locals as the program left them.
        storeLocals(program);
        lastFast = false;
        storeLoopElement(node, c, i);
        runOutput(node, 0, depth);
        if (suspended_) {
            detail::t_elements += ran;
            pushFrame(SuspendedRun::Frame::Kind::ForEach, node.id, static_cast<int32_t>(i + 1), &c);
            return LoopRun::Paused;
        }
        fast = fast && hooksIdle() && localsStillNumbers(program);
        if (fast)
            loadLocals(program);
        ++i;
    }
    storeLocals(program);
    if (lastFast)
        storeLoopElement(node, c, count - 1);
    detail::t_elements += ran;
    return LoopRun::Finished;
}

void Runner::divideByZeroAt(int32_t node)
{
    detail::SiteScope site(*ctx_, node);
    detail::reportDivideByZero();
}

size_t Runner::runElements(detail::FastLoop& program, const Value& c, size_t i, size_t count, bool& wroteLog)
{
    using Op = detail::FastOp;
    // Direct jumps between the ops (the labels follow FastOp::Code in order):
    // a loop body is a handful of ops, so the dispatch is most of the cost.
    static const void* const kLabels[] = {
        &&End,         &&Nop,           &&Jump,        &&BranchFalse,  &&SkipIfFalse,   &&SkipIfTrue,
        &&DivideCheck, &&SetLocal,      &&CopyBool,    &&FloatFromInt, &&FloatFromBool, &&IntFromFloat,
        &&IntFromBool, &&BoolFromFloat, &&BoolFromInt, &&Add,          &&Subtract,      &&Multiply,
        &&Divide,      &&Greater,       &&Less,        &&Equals,       &&Not,
    };
    static_assert(sizeof(kLabels) / sizeof(kLabels[0]) == Op::Not + 1);
    detail::FastSlot* const r = program.regs.data();
    const Op* const ops = program.ops.data();
    uint8_t* const dirty = program.dirty.data();
    const detail::FastLocal* const locals = program.locals.data();
    const PinType elementType = program.elementType;
    detail::FastSlot& element = r[program.elementReg];
    detail::FastSlot& index = r[program.indexReg];
    // An element starts as a program only when even its longest path stays within the budget.
    const int32_t lastStart = kMaxSteps - program.maxSteps;
    int32_t steps = steps_;
    const Op* op = ops;
#define KC_NEXT()                                                                                            \
    do {                                                                                                     \
        ++op;                                                                                                \
        steps += op->steps;                                                                                  \
        goto* kLabels[op->code];                                                                             \
    } while (0)
#define KC_JUMP()                                                                                            \
    do {                                                                                                     \
        op = ops + op->target;                                                                               \
        steps += op->steps;                                                                                  \
        goto* kLabels[op->code];                                                                             \
    } while (0)

    for (; i < count; ++i) {
        const Value& e = c.items[i];
        if (steps > lastStart || e.arr || e.type != elementType)
            break;
        switch (elementType) {
        case PinType::Int:
            element.i = e.i;
            break;
        case PinType::Bool:
            element.b = e.b;
            break;
        default:
            element.f = e.f;
            break;
        }
        index.i = static_cast<int32_t>(i);
        op = ops;
        steps += op->steps;
        goto* kLabels[op->code];

    End:
        if (wroteLog) {
            ++i;
            break;
        }
        continue;
    Nop:
        KC_NEXT();
    Jump:
        KC_JUMP();
    BranchFalse:
        if (!r[op->a].b)
            KC_JUMP();
        KC_NEXT();
    SkipIfFalse:
        if (!r[op->a].b) {
            r[op->dst].b = false;
            KC_JUMP();
        }
        KC_NEXT();
    SkipIfTrue:
        if (r[op->a].b) {
            r[op->dst].b = true;
            KC_JUMP();
        }
        KC_NEXT();
    DivideCheck:
        if (r[op->b].f == 0.0f) {
            divideByZeroAt(op->node);
            wroteLog = true;
            r[op->dst].f = 0.0f;
            KC_JUMP();
        }
        KC_NEXT();
    SetLocal:
        r[locals[op->target].reg] = r[op->a];
        dirty[op->target] = 1;
        KC_NEXT();
    CopyBool:
        r[op->dst].b = r[op->a].b;
        KC_NEXT();
    FloatFromInt:
        r[op->dst].f = static_cast<float>(r[op->a].i);
        KC_NEXT();
    FloatFromBool:
        r[op->dst].f = r[op->a].b ? 1.0f : 0.0f;
        KC_NEXT();
    IntFromFloat:
        r[op->dst].i = detail::truncateFloat(r[op->a].f);
        KC_NEXT();
    IntFromBool:
        r[op->dst].i = r[op->a].b ? 1 : 0;
        KC_NEXT();
    BoolFromFloat:
        r[op->dst].b = r[op->a].f != 0.0f;
        KC_NEXT();
    BoolFromInt:
        r[op->dst].b = r[op->a].i != 0;
        KC_NEXT();
    Add:
        r[op->dst].f = r[op->a].f + r[op->b].f;
        KC_NEXT();
    Subtract:
        r[op->dst].f = r[op->a].f - r[op->b].f;
        KC_NEXT();
    Multiply:
        r[op->dst].f = r[op->a].f * r[op->b].f;
        KC_NEXT();
    Divide:
        r[op->dst].f = r[op->a].f / r[op->b].f;
        KC_NEXT();
    Greater:
        r[op->dst].b = r[op->a].f > r[op->b].f;
        KC_NEXT();
    Less:
        r[op->dst].b = r[op->a].f < r[op->b].f;
        KC_NEXT();
    Equals:
        r[op->dst].b = std::fabs(r[op->a].f - r[op->b].f) < 1e-06f;
        KC_NEXT();
    Not:
        r[op->dst].b = !r[op->a].b;
        KC_NEXT();
    }
#undef KC_NEXT
#undef KC_JUMP
    steps_ = steps;
    return i;
}

} // namespace KestrixCode
