#pragma once
// Queries over the messages a CaptureSink recorded in the Window category.

#include "../Diagnostics/LogTestSupport.h"

#include <algorithm>
#include <string>

namespace ke::test {

// Window messages at `level` that contain `text`.
inline int windowLines(const CaptureSink& log, KE::LogLevel level, const std::string& text)
{
    return static_cast<int>(
        std::count_if(log.records.begin(), log.records.end(), [&](const CapturedRecord& r) {
            return r.category == KE::Log::Cat::Window && r.level == level &&
                   r.message.find(text) != std::string::npos;
        }));
}

} // namespace ke::test
