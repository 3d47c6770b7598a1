#include "ContentManager/KAssetReader.h"
#include "ContentManager/KAssetWriter.h"
#include "ContentManager/TargetPathLock.h"

#include "AssetChunkTestSupport.h"
#include "LogCapture.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <atomic>
#include <csignal>
#include <fstream>
#include <thread>

using KAsset::Bytes;
using KAsset::fourcc;
using KAsset::Reader;
using KAsset::Writer;
namespace fs = std::filesystem;

namespace {

Bytes fileBytes(const fs::path& path)
{
    const std::string text = ke::test::readFile(path);
    return Bytes(text.begin(), text.end());
}

TEST(KAssetWriter, TagsAreFourCharactersInFileOrder)
{
    EXPECT_EQ(fourcc("META"), 0x4154454Du);
    EXPECT_EQ(fourcc("SRC "), 0x20435253u);
    EXPECT_EQ(KAsset::kMagic, 0x5453414Bu);
}

TEST(KAssetWriter, EmptyWriterIsTheBareHeader)
{
    const Bytes image = Writer().toBytes(26);
    const Bytes expected = {'K', 'A', 'S', 'T', 2, 0, 26, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                            0,   0,   0,   0,   0, 0, 0,  0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(image, expected);

    Reader r;
    ASSERT_TRUE(r.openData(image));
    EXPECT_TRUE(r.chunks.empty());
    EXPECT_EQ(r.find(KAsset::kTagMeta), nullptr);
}

TEST(KAssetWriter, ImageBytesAreExact)
{
    Writer w;
    w.addChunk(fourcc("META"), "ab", 2);
    w.addChunk(fourcc("EMPT"), "ignored", 0);
    w.addChunk(fourcc("ZERO"), nullptr, 3);
    w.addChunk(fourcc("MOVE"), Bytes{9});
    const Bytes image = w.toBytes(0x0102);

    const Bytes expected = {'K', 'A', 'S', 'T', 2,   0,   2,   1, 4, 0, 0, 0, // magic, version, type, count
                            0,   0,   0,   0,   0,   0,   0,   0, 0, 0, 0, 0, 0, 0, 0, 0,   0,
                            0,   0,   0,   'M', 'E', 'T', 'A', 2, 0, 0, 0, 0, 0, 0, 0, 'a', 'b', //
                            'E', 'M', 'P', 'T', 0,   0,   0,   0, 0, 0, 0, 0,                    //
                            'Z', 'E', 'R', 'O', 3,   0,   0,   0, 0, 0, 0, 0, 0, 0, 0,           //
                            'M', 'O', 'V', 'E', 1,   0,   0,   0, 0, 0, 0, 0, 9};
    EXPECT_EQ(image, expected);

    Reader r;
    ASSERT_TRUE(r.openData(image));
    ASSERT_EQ(r.chunks.size(), 4u);
    EXPECT_TRUE(r.chunks[1].data.empty());
    EXPECT_EQ(r.chunks[2].data, Bytes(3, 0));
}

TEST(KAssetWriter, WriteStoresTheImageAndReplacesTheOldFile)
{
    ke::test::TempDir dir;
    const fs::path target = dir / "mesh.kasset";
    ke::test::writeFile(target, "old contents");

    Writer w;
    w.addChunk(fourcc("DATA"), "payload", 7);
    ASSERT_TRUE(w.write(target, 1));
    EXPECT_EQ(fileBytes(target), w.toBytes(1));
    EXPECT_FALSE(fs::exists(dir / "mesh.kasset.tmp"));
    Bytes header = fileBytes(target);
    header.resize(32);
    EXPECT_EQ(Bytes(header.begin() + 12, header.end()), Bytes(20, 0));
}

// Every failure leaves the target as it was and no temporary file behind.
TEST(KAssetWriter, FailedWriteLeavesTheTargetAndNoTemporaryFile)
{
    ke::test::TempDir dir;
    Writer w;
    w.addChunk(fourcc("DATA"), "payload", 7);

    // The final move fails: the target is a folder that is not empty.
    const fs::path folder = dir / "folder.kasset";
    fs::create_directories(folder);
    ke::test::writeFile(folder / "inside.txt", "keep");
    EXPECT_FALSE(w.write(folder, 1));
    EXPECT_EQ(ke::test::readFile(folder / "inside.txt"), "keep");
    EXPECT_FALSE(fs::exists(dir / "folder.kasset.tmp"));

    // The temporary file cannot be opened: its name is taken by a folder.
    const fs::path old = dir / "old.kasset";
    ke::test::writeFile(old, "old contents");
    fs::create_directories(dir / "old.kasset.tmp" / "x");
    EXPECT_FALSE(w.write(old, 1));
    EXPECT_EQ(ke::test::readFile(old), "old contents");
    EXPECT_TRUE(fs::is_directory(dir / "old.kasset.tmp" / "x"));

    // No folders are created: the parent is a regular file.
    ke::test::writeFile(dir / "plain", "x");
    EXPECT_FALSE(w.write(dir / "plain" / "a.kasset", 1));
    EXPECT_EQ(ke::test::readFile(dir / "plain"), "x");
}

// Writing the bytes fails part-way (file-size limit): the temporary file goes
// and the old file stays.
TEST(KAssetWriter, ShortWriteRemovesTheTemporaryFile)
{
    ke::test::TempDir dir;
    const fs::path target = dir / "big.kasset";
    ke::test::writeFile(target, "old contents");
    const int status = ke::test::runInChild([&] {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{4096, 4096};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            _exit(3);
        Writer w;
        w.addChunk(fourcc("DATA"), nullptr, 64 * 1024);
        _exit(w.write(target, 1) ? 1 : 0);
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ke::test::readFile(target), "old contents");
    EXPECT_FALSE(fs::exists(dir / "big.kasset.tmp"));
}

// Two threads replacing one file take turns: every write succeeds and every
// read-back is one complete image of either writer.
TEST(KAssetWriter, ConcurrentWritesOfOneTargetDoNotInterleave)
{
    ke::test::TempDir dir;
    const fs::path target = dir / "shared.kasset";
    // Spell the target differently in each thread; both name the same file.
    fs::create_directories(dir / "sub");
    const fs::path other = dir / "sub" / ".." / "." / "shared.kasset";

    Writer a, b;
    a.addChunk(fourcc("AAAA"), Bytes(96 * 1024, 'a'));
    b.addChunk(fourcc("BBBB"), Bytes(160 * 1024, 'b'));
    const Bytes imageA = a.toBytes(1), imageB = b.toBytes(1);

    std::atomic<int> failedWrites{0}, badReads{0};
    auto hammer = [&](const Writer& w, const fs::path& path) {
        for (int i = 0; i < 150; ++i) {
            if (!w.write(path, 1))
                ++failedWrites;
            const Bytes now = fileBytes(target);
            if (now != imageA && now != imageB)
                ++badReads;
        }
    };
    std::thread t1(hammer, std::cref(a), target);
    std::thread t2(hammer, std::cref(b), other);
    t1.join();
    t2.join();
    EXPECT_EQ(failedWrites.load(), 0);
    EXPECT_EQ(badReads.load(), 0);
    EXPECT_FALSE(fs::exists(dir / "shared.kasset.tmp"));
}

TEST(KAssetWriter, LockKeyIsTheNormalisedAbsolutePath)
{
    ke::test::TempDir dir;
    fs::create_directories(dir / "a" / "b");
    using KAsset::detail::TargetPathLock;
    const std::string key = TargetPathLock::keyFor(dir / "a" / "x.kasset");
    EXPECT_EQ(TargetPathLock::keyFor(dir / "a" / "b" / ".." / "." / "x.kasset"), key);
    EXPECT_TRUE(fs::path(key).is_absolute());
    EXPECT_NE(TargetPathLock::keyFor(dir / "a" / "b" / "x.kasset"), key);
}

} // namespace
