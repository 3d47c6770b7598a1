#include "Diagnostics/Log.h"
#include "Platform/DynLib.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

extern "C" const char* KestrixEngine_BuildProfile();

namespace {

struct Line {
    KE::LogLevel level;
    std::string message;
};

// Collects the Platform lines written while it lives.
class PlatformLog {
public:
    PlatformLog()
    {
        KE::Log::setVerbosity(KE::Log::Cat::Platform, KE::LogLevel::Trace);
        id_ = KE::Log::addSink(&PlatformLog::record, this);
    }
    ~PlatformLog() { KE::Log::removeSink(id_); }

    std::vector<Line> take()
    {
        std::lock_guard lock(mutex_);
        return std::exchange(lines_, {});
    }

private:
    static void record(const KE::Log::Record& r, void* user)
    {
        if (r.category != KE::Log::Cat::Platform)
            return;
        auto* self = static_cast<PlatformLog*>(user);
        std::lock_guard lock(self->mutex_);
        self->lines_.push_back({r.level, r.message});
    }

    int id_ = 0;
    std::mutex mutex_;
    std::vector<Line> lines_;
};

// The fixture library is built beside the test executable.
std::string fixturePath()
{
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "libke_test_dynlib.so").string();
}

// The file the engine library of this process was loaded from.
std::string coreLibraryPath()
{
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&KestrixEngine_BuildProfile), &info) || !info.dli_fname)
        return {};
    return info.dli_fname;
}

// Whether the loader still has the library mapped.
bool resident(const std::string& path)
{
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!handle)
        return false;
    dlclose(handle);
    return true;
}

using AnswerFn = int (*)();

class DynLibTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(std::filesystem::exists(fixturePath())) << fixturePath();
        ASSERT_FALSE(resident(fixturePath()));
        // The log folds repeated messages; a line of its own per test keeps
        // one test's lines from folding into the previous test's.
        KE_LOG(Platform, Trace, "Starting %s",
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        log.take();
    }

    PlatformLog log;
};

TEST_F(DynLibTest, LoadsResolvesAndUnloads)
{
    KE::DynLib lib;
    ASSERT_TRUE(lib.load(fixturePath()));
    auto answer = reinterpret_cast<AnswerFn>(lib.getSymbol("ke_test_fixture_answer"));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);

    const auto lines = log.take();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, KE::LogLevel::Info);
    EXPECT_EQ(lines[0].message, "Loaded dynamic library '" + fixturePath() + "'");

    EXPECT_EQ(lib.unload(), 0);
    EXPECT_FALSE(lib.isLoaded());
    EXPECT_FALSE(resident(fixturePath()));
    EXPECT_EQ(lib.unload(), 0);
}

TEST_F(DynLibTest, FailedLoadClosesThePreviousLibraryAndLogsTheReason)
{
    KE::DynLib lib;
    ASSERT_TRUE(lib.load(fixturePath()));
    log.take();

    const std::string missing = "/nonexistent/ke/libmissing.so";
    EXPECT_FALSE(lib.load(missing));
    EXPECT_FALSE(lib.isLoaded());
    EXPECT_FALSE(resident(fixturePath()));
    auto lines = log.take();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, KE::LogLevel::Error);
    const std::string prefix = "dlopen('" + missing + "') failed: ";
    EXPECT_EQ(lines[0].message.rfind(prefix, 0), 0u) << lines[0].message;
    EXPECT_NE(lines[0].message.find("No such file or directory"), std::string::npos) << lines[0].message;

    // Without a library the lookup is a caller mistake, not a missing symbol.
    EXPECT_EQ(lib.getSymbol("ke_test_fixture_answer"), nullptr);
    lines = log.take();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, KE::LogLevel::Warning);
    EXPECT_EQ(lines[0].message, "getSymbol('ke_test_fixture_answer') on a library that is not loaded");
}

TEST_F(DynLibTest, MissingSymbolIsAnError)
{
    KE::DynLib lib;
    ASSERT_TRUE(lib.load(fixturePath()));
    log.take();
    EXPECT_EQ(lib.getSymbol("ke_no_such_symbol"), nullptr);
    const auto lines = log.take();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, KE::LogLevel::Error);
    EXPECT_EQ(lines[0].message, "Symbol 'ke_no_such_symbol' not found in the loaded library");
}

TEST_F(DynLibTest, MovesTransferTheOnlyHandle)
{
    KE::DynLib outer;
    {
        KE::DynLib inner;
        ASSERT_TRUE(inner.load(fixturePath()));
        outer = std::move(inner);
        EXPECT_FALSE(inner.isLoaded());
    } // the moved-from object closes nothing
    ASSERT_TRUE(resident(fixturePath()));
    ASSERT_NE(outer.getSymbol("ke_test_fixture_answer"), nullptr);

    KE::DynLib constructed(std::move(outer));
    EXPECT_FALSE(outer.isLoaded());
    EXPECT_TRUE(constructed.isLoaded());

    // Assigning over a loaded object closes its own handle: a second load of
    // the same file holds a second reference, which must be released.
    KE::DynLib second;
    ASSERT_TRUE(second.load(fixturePath()));
    second = std::move(constructed);
    KE::DynLib& alias = second;
    second = std::move(alias); // self-assignment keeps the library
    ASSERT_TRUE(second.isLoaded());
    EXPECT_EQ(second.unload(), 0);
    EXPECT_FALSE(resident(fixturePath()));
}

TEST_F(DynLibTest, EngineLibraryReportsItsBuildProfile)
{
    EXPECT_STREQ(KestrixEngine_BuildProfile(), "dev");

    const std::string core = coreLibraryPath();
    ASSERT_NE(core.find("libKestrixCore"), std::string::npos) << core;
    KE::DynLib lib;
    ASSERT_TRUE(lib.load(core));
    auto profile = reinterpret_cast<const char* (*)()>(lib.getSymbol("KestrixEngine_BuildProfile"));
    ASSERT_NE(profile, nullptr);
    EXPECT_STREQ(profile(), "dev");
}

} // namespace
