#include "Platform/ProjectWriteGate.h"

#include <gtest/gtest.h>

#include <atomic>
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

void ignoreNotice(const char*)
{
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

TEST(ProjectWriteGate, ReadersMayRunWhileGatesAreInstalled)
{
    std::atomic<bool> stop{false};
    std::vector<std::thread> readers;
    for (int i = 0; i < 4; ++i)
        readers.emplace_back([&stop] {
            while (!stop.load())
                KE::ProjectWriteGate::refuse("move a file");
        });
    for (int i = 0; i < 500; ++i)
        KE::ProjectWriteGate::install(i % 2 ? lockedFirst : unlocked, ignoreNotice);
    stop = true;
    for (std::thread& reader : readers)
        reader.join();
    g_anyGateInstalled = true;
}

} // namespace
