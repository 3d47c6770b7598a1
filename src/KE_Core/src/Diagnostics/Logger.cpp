// Logger: the older logging entry points, forwarding to KE::Log, and the one
// legacy callback bridged through a log sink.

#include "Diagnostics/Log.h"

#include <mutex>

namespace {

struct LegacyState {
    std::mutex mutex;
    Logger::SinkFn fn = nullptr;
    void* user = nullptr;
    int sinkId = 0;
};

LegacyState& legacy()
{
    static LegacyState* s = new LegacyState();
    return *s;
}

// Runs under the log mutex; takes the Logger mutex only to read the callback,
// never while calling it.
void bridgeSink(const KE::Log::Record& record, void*)
{
    LegacyState& s = legacy();
    Logger::SinkFn fn;
    void* user;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        fn = s.fn;
        user = s.user;
    }
    if (fn)
        fn(record.level, record.message, user);
}

} // namespace

void Logger::Log(KE::LogLevel level, const char* text)
{
    LogTo(KE::Log::Cat::Core, level, text);
}

void Logger::LogTo(KE::Log::Cat cat, KE::LogLevel level, const char* text)
{
    KE::Log::write(cat, level, nullptr, 0, nullptr, "%s", text ? text : "");
}

void Logger::setSink(SinkFn fn, void* user)
{
    LegacyState& s = legacy();
    int removeId = 0;
    bool add = false;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.fn = fn;
        s.user = user;
        if (!fn && s.sinkId != 0) {
            removeId = s.sinkId;
            s.sinkId = 0;
        } else if (fn && s.sinkId == 0) {
            add = true;
        }
    }
    // The log mutex is taken outside the Logger mutex: the bridging sink takes
    // them in the opposite order.
    if (removeId != 0)
        KE::Log::removeSink(removeId);
    if (add) {
        const int id = KE::Log::addSink(&bridgeSink, nullptr);
        int extra = 0;
        {
            std::lock_guard<std::mutex> lock(s.mutex);
            if (s.sinkId == 0)
                s.sinkId = id;
            else
                extra = id; // another call registered the bridge meanwhile
        }
        if (extra != 0)
            KE::Log::removeSink(extra);
    }
}
