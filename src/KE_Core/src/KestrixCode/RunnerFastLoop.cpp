// Running For Each bodies as register programs: the element loop, the
// hand-over between the program and the general walk, and the ops.

#include "KestrixCode/RunnerFastLoop.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "KestrixCode/Runner.h"
#include "KestrixCode/RunnerInternal.h"

namespace KestrixCode {

namespace detail {

namespace {
thread_local size_t t_threshold = 8;
thread_local size_t t_elements = 0;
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
    if (!detail::compileLoop(*this, node, c.items.front(), depth, program))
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
