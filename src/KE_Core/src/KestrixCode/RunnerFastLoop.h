#pragma once
// A For Each body made only of number work (branches, sequences, function
// locals set from literal, math and logic nodes) is translated once per loop
// into a small register program and run element by element on bare numbers.
// The program keeps every observable effect of the node-by-node walk: the
// same step count per element, the same values in the locals, the same
// divide-by-zero messages under the Divide node's execution site. Elements it
// cannot take as a number, the elements near the end of the step budget and
// everything once a trace or break hook is set go through the general walk.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "KestrixCode/Graph.h"
#include "KestrixCode/KestrixCode.h"

namespace KestrixCode {
class Runner;
}

namespace KestrixCode::detail {

// One number of the program; a register keeps one type for the program's life
// and only that member is ever read.
union FastSlot {
    float f;
    int32_t i;
    bool b;
};

struct FastOp {
    enum Code : uint8_t {
        End,
        Nop,
        Jump,
        BranchFalse, // to target when a is false
        SkipIfFalse, // And: dst = false and to target when a is false
        SkipIfTrue,  // Or: dst = true and to target when a is true
        DivideCheck, // dst = 0, the message, and to target when b is 0
        SetLocal,    // local number `target` = a
        CopyBool,
        FloatFromInt,
        FloatFromBool,
        IntFromFloat,
        IntFromBool,
        BoolFromFloat,
        BoolFromInt,
        Add,
        Subtract,
        Multiply,
        Divide,
        Greater,
        Less,
        Equals,
        Not,
    };
    Code code = End;
    uint8_t steps = 0; // counted steps this op stands for
    uint16_t dst = 0;
    uint16_t a = 0;
    uint16_t b = 0;
    int32_t target = 0;
    int32_t node = 0; // DivideCheck: the Divide node's id
};

// A function local the program reads or sets, held in a register meanwhile.
struct FastLocal {
    Value* value = nullptr;
    uint16_t reg = 0;
    PinType type = PinType::Float;
};

struct FastLoop {
    std::vector<FastOp> ops;
    std::vector<FastSlot> regs;
    std::vector<FastLocal> locals;
    std::vector<uint8_t> dirty; // per local: set by the program since the last write-back
    PinType elementType = PinType::Float;
    uint16_t elementReg = 0;
    uint16_t indexReg = 0;
    int32_t maxSteps = 0; // the most steps one element can take
};

// Translates the body of `loop` (a For Each or For Each Set whose first
// element is `first`, run at `depth`) against the runner's state now; false
// when the body holds anything the program cannot stand for.
bool compileLoop(Runner& runner, const Node& loop, const Value& first, int32_t depth, FastLoop& out);

// Loops with fewer elements run node by node; SIZE_MAX turns the programs off
// on the calling thread (tests compare both ways).
void setFastLoopThreshold(size_t minimumElements);
size_t fastLoopThreshold();
// Elements run as a program on the calling thread so far.
size_t fastLoopElements();

} // namespace KestrixCode::detail
