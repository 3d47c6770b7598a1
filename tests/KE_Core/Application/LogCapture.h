#pragma once
// Queries over the log messages recorded while a capture lives.

#include "../Diagnostics/LogTestSupport.h"

#include <algorithm>
#include <string>

class LogCapture : public ke::test::CaptureSink {
public:
    // Messages that contain `text`.
    int count(const std::string& text) const
    {
        return int(std::count_if(records.begin(), records.end(), [&](const ke::test::CapturedRecord& r) {
            return r.message.find(text) != std::string::npos;
        }));
    }
    bool has(KE::Log::Cat cat, KE::LogLevel level, const std::string& message) const
    {
        return std::any_of(records.begin(), records.end(), [&](const ke::test::CapturedRecord& r) {
            return r.category == cat && r.level == level && r.message == message;
        });
    }
};
