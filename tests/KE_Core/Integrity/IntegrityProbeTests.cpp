#include "Integrity/IntegrityProbe.h"

#include "LogCapture.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <stdexcept>

namespace {

using namespace KE::Integrity;
using ke::test::CaptureSink;

class IntegrityProbeTest : public ke::test::LogTest {};

const std::string kHash(64, 'a');

// A computation that waits until released, counting its calls.
struct Gate {
    std::mutex mutex;
    std::condition_variable cv;
    bool open = false;
    int calls = 0;

    IntegrityProbe::Compute compute()
    {
        return [this](const Inputs& in) {
            std::unique_lock<std::mutex> lock(mutex);
            ++calls;
            cv.wait(lock, [this] { return open; });
            return Manifest{{FileKind::Pak, in.paks.at(0).name, "0"}};
        };
    }
    void release()
    {
        std::lock_guard<std::mutex> lock(mutex);
        open = true;
        cv.notify_all();
    }
};

TEST_F(IntegrityProbeTest, ProbesTheRunningProgramInTheBackground)
{
    IntegrityProbe& p = IntegrityProbe::instance();
    EXPECT_EQ(p.state(), ProbeState::NotStarted);
    EXPECT_TRUE(p.manifest().empty());

    // The libraries beside the test program are the whole build output
    // (hundreds of megabytes under the sanitizers): one small library in a
    // folder of its own stands for them.
    ke::test::TempDir libraries;
    std::filesystem::copy_file(std::getenv("KE_TEST_SMALL_LIBRARY"), libraries / "libke_test_dynlib.so");
    Inputs in;
    in.executable = currentExecutablePath();
    in.libraryDirs = {libraries.path().string()};
    in.paks = {{"Game.kpak", 42}};
    CaptureSink sink;
    p.start(in);
    p.waitForJob();
    ASSERT_EQ(p.state(), ProbeState::Ready);
    const Manifest m = p.manifest();
    ASSERT_FALSE(m.empty());
    EXPECT_EQ(m.front().kind, FileKind::Executable);
    EXPECT_EQ(m.front().path, std::filesystem::path(in.executable).filename().string());
    ASSERT_EQ(m.size(), 3u);
    EXPECT_EQ(m[1].kind, FileKind::Library);
    EXPECT_EQ(m[1].path, "libke_test_dynlib.so");
    EXPECT_EQ(m.back().path, "Game.kpak");
    EXPECT_TRUE(sink.has(KE::Log::Cat::AntiCheat, KE::LogLevel::Info,
                         "IntegrityProbe: manifest ready, " + std::to_string(m.size()) + " entries"));

    p.reset();
    EXPECT_EQ(p.state(), ProbeState::NotStarted);
    EXPECT_TRUE(p.manifest().empty());
}

TEST_F(IntegrityProbeTest, SecondStartWhileRunningIsIgnored)
{
    IntegrityProbe p;
    Gate gate;
    p.setCompute(gate.compute());
    p.start({{}, {}, {{"first.kpak", 1}}});
    p.start({{}, {}, {{"second.kpak", 2}}});
    EXPECT_EQ(p.state(), ProbeState::Running);
    gate.release();
    p.waitForJob();
    EXPECT_EQ(gate.calls, 1);
    ASSERT_EQ(p.manifest().size(), 1u);
    EXPECT_EQ(p.manifest()[0].path, "first.kpak");

    p.start({{}, {}, {{"third.kpak", 3}}}); // from Ready: a new manifest
    p.waitForJob();
    EXPECT_EQ(p.manifest()[0].path, "third.kpak");
}

// A failing computation must not leave the probe Running for good.
TEST_F(IntegrityProbeTest, FailedJobLogsAndCanBeStartedAgain)
{
    IntegrityProbe p;
    p.setCompute([](const Inputs&) -> Manifest { throw std::runtime_error("disk went away"); });
    CaptureSink sink;
    p.start({});
    p.waitForJob();
    EXPECT_EQ(p.state(), ProbeState::NotStarted);
    EXPECT_EQ(sink.count(KE::Log::Cat::AntiCheat, KE::LogLevel::Error, "disk went away"), 1);

    p.runNow({}); // the same failure on the calling thread
    EXPECT_EQ(p.state(), ProbeState::NotStarted);

    EXPECT_TRUE(
        p.setManifest({{FileKind::Pak, "b", std::string(16, '2')}, {FileKind::Executable, "a", kHash}}));
    EXPECT_EQ(p.state(), ProbeState::Ready);
    EXPECT_EQ(p.manifest()[0].path, "a") << "sorted";
    p.start({});
    p.waitForJob();
    EXPECT_EQ(p.state(), ProbeState::Ready) << "a failed refresh keeps the manifest it had";
    EXPECT_EQ(p.manifest().size(), 2u);

    p.setCompute(nullptr);
    p.start({{}, {}, {{"Game.kpak", 31}}});
    p.waitForJob();
    ASSERT_EQ(p.state(), ProbeState::Ready);
    EXPECT_EQ(p.manifest()[0].digest, "000000000000001f");
}

TEST_F(IntegrityProbeTest, DamagedManifestsAreRefusedAndChangeNothing)
{
    IntegrityProbe p;
    ASSERT_TRUE(p.setManifest({{FileKind::Library, "libgame.so", kHash}}));
    const struct {
        const char* what;
        Manifest manifest;
    } damaged[] = {
        {"unknown kind", {{static_cast<FileKind>(9), "x", kHash}}},
        {"no name", {{FileKind::Library, "", kHash}}},
        {"a folder", {{FileKind::Library, "../libgame.so", kHash}}},
        {"short digest", {{FileKind::Executable, "game", "abc"}}},
        {"upper-case digest", {{FileKind::Executable, "game", std::string(64, 'A')}}},
        {"pak digest too long", {{FileKind::Pak, "Game.kpak", kHash}}},
        {"twice", {{FileKind::Library, "a.so", kHash}, {FileKind::Library, "a.so", kHash}}},
    };
    CaptureSink sink;
    for (const auto& k : damaged) {
        EXPECT_FALSE(p.setManifest(k.manifest)) << k.what;
        ASSERT_EQ(p.manifest().size(), 1u) << k.what;
        EXPECT_EQ(p.manifest()[0].path, "libgame.so") << k.what;
    }
    EXPECT_TRUE(
        sink.has(KE::Log::Cat::AntiCheat, KE::LogLevel::Error,
                 "IntegrityProbe: the manifest given is damaged: Entry 0 has an unknown file kind — kept the "
                 "current manifest"));
    std::string reason;
    EXPECT_FALSE(checkManifest(damaged[3].manifest, &reason));
    EXPECT_EQ(reason, "Entry 0 has a digest that is not 64 lower-case hex digits");
}

TEST_F(IntegrityProbeTest, RunNowComputesOnTheCallingThread)
{
    IntegrityProbe p;
    p.runNow({{}, {}, {{"Game.kpak", 1}}});
    EXPECT_EQ(p.state(), ProbeState::Ready);
    EXPECT_EQ(p.manifest().size(), 1u);
}

} // namespace
