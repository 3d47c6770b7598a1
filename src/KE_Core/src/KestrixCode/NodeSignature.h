#pragma once
// The pins of a node, worked out from its kind and fields every time they are
// needed. Links name pins by unified index: exec inputs, exec outputs, data
// inputs, data outputs, each group in signature order.

#include <cstdint>
#include <string>
#include <vector>

#include "KestrixCode/Graph.h"

namespace KestrixCode {

// One pin. The strings point at literals or into the node's own strings, so a
// description is valid only while its node exists unchanged.
struct PinDesc {
    const char* name = "";          // never null; "" for unnamed pins
    PinType type = PinType::Exec;   // element type of a container
    bool arr = false;               // the pin carries a container
    const char* typeName = nullptr; // enum or struct type, null for none
    ContainerKind ctr = ContainerKind::None;
    PinType keyType = PinType::String;
    const char* keyTypeName = nullptr;
};

struct NodeSig {
    std::vector<PinDesc> execIn;
    std::vector<PinDesc> execOut;
    std::vector<PinDesc> dataIn;
    std::vector<PinDesc> dataOut;
};

struct NodeSigCounts {
    int32_t execIn = 0;
    int32_t execOut = 0;
    int32_t dataIn = 0;
    int32_t dataOut = 0;
};

NodeSig signatureOf(const Node& node);
// Clears the four lists of `sig` (keeping their storage) and fills them.
void signatureInto(const Node& node, NodeSig& sig);
// These two reuse one signature buffer per thread and allocate nothing once warm.
NodeSigCounts signatureCountsOf(const Node& node);
// Data input (input true) or output number `index` into `out`; false with
// `out` untouched when there is no such pin.
bool dataPinDescOf(const Node& node, bool input, int32_t index, PinDesc& out);

// The input events that fire an Input Action node, in the order of the exec
// outputs they enter; empty for other nodes and for an empty action name.
std::vector<std::string> inputActionEventNames(const Node& node);
// The exec output that `eventName` enters, or -1.
int32_t inputActionChainFor(const Node& node, const std::string& eventName);

} // namespace KestrixCode
