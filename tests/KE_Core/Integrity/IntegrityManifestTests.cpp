#include "Integrity/IntegrityManifest.h"
#include "Kpak/Crypto.h"

#include "LogCapture.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>

namespace {

namespace fs = std::filesystem;
using namespace KE::Integrity;
using ke::test::CaptureSink;
using ke::test::TempDir;
using ke::test::writeFile;

std::string sha(const std::string& text)
{
    std::array<uint8_t, 32> d{};
    KE::Crypto::Sha256::digest(text.data(), text.size(), d.data());
    return KE::Crypto::Sha256::toHex(d.data());
}

class IntegrityManifestTest : public ke::test::LogTest {
protected:
    TempDir tmp;
};

TEST_F(IntegrityManifestTest, ProbeHashesExecutableLibrariesAndListsPaks)
{
    writeFile(tmp / "bin/libgame.so", "the executable");
    writeFile(tmp / "libs/libfoo.dylib", "foo");
    writeFile(tmp / "libs/libbar.so.1", "bar");
    writeFile(tmp / "libs/game.dll", "dll");
    writeFile(tmp / "libs/notes.txt", "text");
    writeFile(tmp / "libs/.so", "too short");
    writeFile(tmp / "libs/libgame.so", "a copy of the executable");
    fs::create_directories(tmp / "libs/folder.so");
    writeFile(tmp / "more/libfoo.dylib", "another foo");
    writeFile(tmp / "more/libz.so", "z");

    Inputs in;
    in.executable = (tmp / "bin/libgame.so").string();
    in.libraryDirs = {(tmp / "libs").string(), (tmp / "missing").string(), (tmp / "more").string()};
    in.paks = {{"Game.kpak", 0x1f}, {"Addon.kpak", 0xfedcba9876543210ull}};
    CaptureSink sink;
    const Manifest m = probe(in);

    const Manifest expected = {
        {FileKind::Executable, "libgame.so", sha("the executable")},
        {FileKind::Library, "game.dll", sha("dll")},
        {FileKind::Library, "libbar.so.1", sha("bar")},
        {FileKind::Library, "libfoo.dylib", sha("foo")},
        {FileKind::Library, "libz.so", sha("z")},
        {FileKind::Pak, "Addon.kpak", "fedcba9876543210"},
        {FileKind::Pak, "Game.kpak", "000000000000001f"},
    };
    ASSERT_EQ(m.size(), expected.size());
    for (size_t i = 0; i < m.size(); ++i) {
        EXPECT_EQ(m[i].kind, expected[i].kind) << i;
        EXPECT_EQ(m[i].path, expected[i].path) << i;
        EXPECT_EQ(m[i].digest, expected[i].digest) << i;
    }
    EXPECT_FALSE(sink.any(KE::LogLevel::Warning));
}

TEST_F(IntegrityManifestTest, UnreadableFilesAreLeftOutWithAWarning)
{
    CaptureSink sink;
    EXPECT_TRUE(probe(Inputs{}).empty());
    EXPECT_FALSE(sink.any(KE::LogLevel::Warning)) << "no executable named, nothing to warn about";

    Inputs in;
    in.executable = (tmp / "missing-game").string();
    const Manifest m = probe(in);
    EXPECT_TRUE(m.empty());
    EXPECT_TRUE(sink.has(KE::Log::Cat::AntiCheat, KE::LogLevel::Warning,
                         "IntegrityProbe: cannot read executable " + in.executable));
}

TEST_F(IntegrityManifestTest, CompareWalksBothManifestsInOrder)
{
    const Manifest reference = {{FileKind::Executable, "a", "1"}, {FileKind::Library, "x", "2"}};
    const Manifest other = {{FileKind::Library, "y", "4"}, {FileKind::Library, "x", "3"}};
    const auto diffs = compare(reference, other);
    ASSERT_EQ(diffs.size(), 3u);
    EXPECT_EQ(describe(diffs[0]), "executable a missing on client");
    EXPECT_EQ(describe(diffs[1]), "library x differs");
    EXPECT_EQ(describe(diffs[2]), "library y not part of the build");
    EXPECT_EQ(diffs[1].kind, DifferenceKind::Differs);
    EXPECT_TRUE(compare(reference, reference).empty());
    EXPECT_EQ(describe({DifferenceKind::MissingOnClient, FileKind::Pak, "Game.kpak"}),
              "pak Game.kpak missing on client");
    EXPECT_STREQ(fileKindName(static_cast<FileKind>(7)), "?");
}

TEST_F(IntegrityManifestTest, ExecutablePathIsTheRunningProgram)
{
    const std::string path = currentExecutablePath();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path, fs::canonical("/proc/self/exe").string());
}

} // namespace
