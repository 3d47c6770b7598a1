#include "MaterialGraph/MatEmitters.h"

#include <cstring>

namespace KE {

std::string emitTemplateStatement(EmitCtx& ctx, const Scope& scope, const MatGraphNode& node,
                                  const std::string& var, const char* pattern)
{
    const auto& inputs = matNodeDesc(node.type).inputs;
    std::vector<std::string> exprs(inputs.size());
    for (size_t pin = inputs.size(); pin-- > 0;)
        exprs[pin] = inputExpr(ctx, scope, node, static_cast<int>(pin), inputs[pin].type);

    // One pass over the template, so an expression is never scanned again.
    std::string text;
    for (const char* c = pattern; *c;) {
        const char* close = *c == '{' ? std::strchr(c, '}') : nullptr;
        if (!close) {
            text += *c++;
            continue;
        }
        const std::string name(c + 1, close);
        if (name == "v") {
            text += var;
        } else {
            for (size_t pin = 0; pin < inputs.size(); ++pin)
                if (name == inputs[pin].name)
                    text += exprs[pin];
        }
        c = close + 1;
    }
    return text;
}

} // namespace KE
