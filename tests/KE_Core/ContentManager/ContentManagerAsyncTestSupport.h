#pragma once
// Asynchronous-loading tests: callbacks that record what they were given, a
// one-worker pool that holds its jobs until released, and polling until
// something happened (with a generous deadline).

#include "ContentManagerTestSupport.h"

#include "ContentManager/SceneIdentity.h"
#include "JobSystem/ThreadPool.h"

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <thread>
#include <vector>

namespace ke::test {

// Every call of the callbacks it hands out, in call order.
struct CallbackLog {
    struct Call {
        int requester;
        KE::UUID id;
        std::thread::id thread;
    };
    std::vector<Call> calls;

    ContentManager::LoadCallback callback(int requester)
    {
        return [this, requester](KE::UUID id) {
            calls.push_back({requester, id, std::this_thread::get_id()});
        };
    }
    int count(int requester) const
    {
        int n = 0;
        for (const Call& c : calls)
            n += c.requester == requester ? 1 : 0;
        return n;
    }
    // The id of the requester's only call; fails the test otherwise.
    KE::UUID idOf(int requester) const
    {
        EXPECT_EQ(count(requester), 1) << "requester " << requester;
        for (const Call& c : calls)
            if (c.requester == requester)
                return c.id;
        return {};
    }
};

// Polls (no limits) until `done` holds or 20 s passed; returns `done()`.
inline bool pollUntil(ContentManager& cm, const std::function<bool()>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        cm.pollAsyncResults(SIZE_MAX);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
}

// A one-worker pool whose worker is held by a blocker until `release`, so
// load jobs queue up behind it in a known order; `hold` blocks it again.
class GatedPool {
public:
    GatedPool() { hold(); }
    ~GatedPool() { release(); }

    void hold()
    {
        release();
        gate_ = std::promise<void>();
        std::shared_future<void> open = gate_.get_future().share();
        pool.enqueue([open] { open.wait(); }, "TestGate", KE::JobPriority::High);
        held_ = true;
    }
    void release()
    {
        if (held_)
            gate_.set_value();
        held_ = false;
    }
    // Returns once every job queued so far has ended (jobs run one at a time,
    // and a low-priority job runs after everything queued before it).
    void drain()
    {
        release();
        pool.submit([] {}, "TestDrain", KE::JobPriority::Low).wait();
    }

    ThreadPool pool{1};

private:
    std::promise<void> gate_;
    bool held_ = false;
};

// A manager over the test's content folder, its callbacks and its log.
class AsyncContentTest : public ContentTest {
protected:
    void SetUp() override
    {
        ContentTest::SetUp();
        KE::Log::setVerbosity(KE::LogLevel::Debug);
        cm.setContentRoot(contentDir().string());
    }
    void TearDown() override
    {
        cm.setLoadJobPool(nullptr);
        ContentTest::TearDown();
    }

    // A theme asset file at the content path; returns its id.
    KE::UUID addTheme(const std::string& contentPath, const std::string& json = "{}")
    {
        const KE::UUID id = KE::UUID::generate();
        writeAsset(contentDir() / contentPath, themeRecord(id, contentPath, json));
        return id;
    }

    static KE::AsyncLoadOptions withToken(const KE::CancelToken& token,
                                          KE::JobPriority priority = KE::JobPriority::Low)
    {
        return KE::AsyncLoadOptions{priority, token};
    }

    CaptureSink capture;
    ContentManager cm;
    CallbackLog log;
};

} // namespace ke::test
