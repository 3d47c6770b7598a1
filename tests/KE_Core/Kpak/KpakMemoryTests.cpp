// Allocation failure while reading is a failed read, never an escaping
// exception. This suite's operator new can be told to refuse large blocks.

#include "Kpak/KpakReader.h"
#include "Kpak/KpakWriter.h"

#include "KpakTestData.h"
#include "LogCapture.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<size_t> g_refuseAbove{0}; // 0: allocate everything

// Refuses allocations above a size while alive.
class RefuseLargeAllocations {
public:
    explicit RefuseLargeAllocations(size_t limit) { g_refuseAbove = limit; }
    ~RefuseLargeAllocations() { g_refuseAbove = 0; }
};

} // namespace

// The pair below replaces the global one, so pairing malloc with free is right.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(size_t size)
{
    const size_t limit = g_refuseAbove.load(std::memory_order_relaxed);
    if (limit != 0 && size > limit)
        throw std::bad_alloc();
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, size_t) noexcept
{
    std::free(p);
}

#pragma GCC diagnostic pop

namespace {

using namespace ke::test;
using KE::LogLevel;
using KE::Log::Cat;

class KpakMemory : public LogTest {};

TEST_F(KpakMemory, AnEntryTooLargeForMemoryIsAFailedRead)
{
    const size_t big = size_t(96) << 20;
    TempDir dir;
    const std::string path = (dir / "big.kpak").string();
    {
        KpakWriter writer;
        Kpak::PackSettings fast;
        fast.level = 1;
        fast.codec = 1;
        writer.addEntry({1, 1}, Bytes(big, 0), fast);
        fast.codec = 2;
        writer.addEntry({1, 2}, Bytes(big, 0), fast);
        writer.addEntry({1, 3}, Bytes(64, 's'), Kpak::PackSettings{});
        ASSERT_TRUE(writer.write(path));
    }
    KpakReader reader;
    ASSERT_TRUE(reader.open(path));
    CaptureSink log;
    {
        RefuseLargeAllocations guard(size_t(32) << 20);
        EXPECT_TRUE(reader.readEntry({1, 1}, nullptr).empty());
        EXPECT_TRUE(reader
                        .readEntry(
                            {1, 2}, nullptr, [] { return false; }, nullptr)
                        .empty());
        EXPECT_EQ(reader.readEntry({1, 3}, nullptr), Bytes(64, 's'));
    }
    EXPECT_EQ(log.count(Cat::Pak, LogLevel::Error, "could not be decoded: out of memory"), 2);
    EXPECT_EQ(reader.readEntry({1, 1}, nullptr).size(), big);
    EXPECT_EQ(reader.readEntry({1, 2}, nullptr).size(), big);
}

} // namespace
