#include "Platform/ProjectWriteGate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The gate is process-wide and cannot be removed. ctest runs every case in a
// process of its own; when the cases share one process, each one installs the
// gates it needs and the "nothing installed" case skips once a gate exists.

namespace {

bool g_anyGateInstalled = false;
std::atomic<int> g_firstCalls{0};
std::atomic<int> g_secondCalls{0};
std::mutex g_noticesMutex;
std::vector<std::string> g_notices;

bool lockedFirst()
{
    ++g_firstCalls;
    return true;
}

bool lockedSecond()
{
    ++g_secondCalls;
    return true;
}

bool unlocked()
{
    return false;
}

void recordNotice(const char* action)
{
    std::lock_guard lock(g_noticesMutex);
    g_notices.emplace_back(action ? action : "<null>");
}

void install(KE::ProjectWriteGate::LockedFn locked, KE::ProjectWriteGate::RefusedFn onRefused)
{
    g_anyGateInstalled = true;
    KE::ProjectWriteGate::install(locked, onRefused);
    g_firstCalls = 0;
    g_secondCalls = 0;
    std::lock_guard lock(g_noticesMutex);
    g_notices.clear();
}

TEST(ProjectWriteGate, WithoutGateEveryWriteProceeds)
{
    if (g_anyGateInstalled)
        GTEST_SKIP() << "a gate was installed earlier in this process";
    EXPECT_FALSE(KE::ProjectWriteGate::locked());
    EXPECT_FALSE(KE::ProjectWriteGate::refuse("save the scene"));
}

TEST(ProjectWriteGate, LockedGateRefusesAndNotifiesOncePerRefusal)
{
    install(lockedFirst, recordNotice);
    EXPECT_TRUE(KE::ProjectWriteGate::refuse("save this asset"));
    EXPECT_EQ(g_notices, std::vector<std::string>{"save this asset"});

    EXPECT_TRUE(KE::ProjectWriteGate::locked());
    EXPECT_EQ(g_notices.size(), 1u) << "locked() must not notify";
    EXPECT_EQ(g_firstCalls, 2);
}

TEST(ProjectWriteGate, MissingFunctionsAreSkipped)
{
    install(lockedFirst, nullptr);
    EXPECT_TRUE(KE::ProjectWriteGate::refuse("delete an asset")); // refuses silently

    install(nullptr, recordNotice);
    EXPECT_FALSE(KE::ProjectWriteGate::locked());
    EXPECT_FALSE(KE::ProjectWriteGate::refuse("delete an asset"));

    install(unlocked, recordNotice);
    EXPECT_FALSE(KE::ProjectWriteGate::refuse("delete an asset"));
    EXPECT_TRUE(g_notices.empty());
}

TEST(ProjectWriteGate, NewestGateAloneIsConsulted)
{
    install(lockedFirst, recordNotice);
    install(lockedSecond, recordNotice);
    EXPECT_TRUE(KE::ProjectWriteGate::locked());
    EXPECT_TRUE(KE::ProjectWriteGate::refuse("rename a file"));
    EXPECT_EQ(g_firstCalls, 0);
    EXPECT_EQ(g_secondCalls, 2);
}

std::atomic<int> g_refusalNotices{0};
std::atomic<int> g_strayNotices{0};

void countRefusal(const char* action)
{
    if (action && strcmp(action, "move a file") == 0)
        ++g_refusalNotices;
    else
        ++g_strayNotices;
}

void strayNotice(const char*)
{
    ++g_strayNotices;
}

TEST(ProjectWriteGate, ReadersMayRunWhileGatesAreInstalled)
{
    // Locking and unlocking gates replace each other while readers consult
    // them: each refusal must be told by the notifier of the gate that
    // refused, once, and the newest gate decides once installing ends.
    install(unlocked, strayNotice); // no gate of an earlier case is consulted
    g_refusalNotices = 0;
    g_strayNotices = 0;
    std::atomic<bool> stop{false};
    std::atomic<int> refusals{0};
    std::atomic<int> calls{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < 4; ++i)
        readers.emplace_back([&] {
            while (!stop.load()) {
                if (KE::ProjectWriteGate::refuse("move a file"))
                    ++refusals;
                ++calls;
            }
        });
    // At least 500 installs, and on until the readers have been at work.
    for (int i = 0; i < 500 || calls.load() < 20000; ++i) {
        KE::ProjectWriteGate::install(i % 2 ? lockedFirst : unlocked, i % 2 ? countRefusal : strayNotice);
        if (i >= 500)
            std::this_thread::yield();
    }
    KE::ProjectWriteGate::install(unlocked, strayNotice);
    stop = true;
    for (std::thread& reader : readers)
        reader.join();

    EXPECT_EQ(g_refusalNotices, refusals);
    EXPECT_EQ(g_strayNotices, 0);
    EXPECT_FALSE(KE::ProjectWriteGate::refuse("move a file"));
}

} // namespace
