// Builds that cannot be completed safely write nothing, or remove what they
// began: a failed nonce or cipher step never leaves plaintext in an archive.

#include "Kpak/Crypto.h"
#include "Kpak/KpakReader.h"
#include "Kpak/KpakWriter.h"

#include "KpakTestData.h"
#include "LogCapture.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sys/resource.h>

namespace {

using namespace ke::test;
using KE::LogLevel;
using KE::Log::Cat;

bool noRandom(uint8_t*, size_t)
{
    return false;
}

bool brokenCipher(const uint8_t*, const uint8_t*, const uint8_t*, size_t, std::vector<uint8_t>& out)
{
    out.assign(3, 0xCC);
    return false;
}

Kpak::PackSettings encrypted()
{
    Kpak::PackSettings s;
    s.codec = 1;
    s.encrypt = true;
    s.key.fill(7);
    return s;
}

class KpakWriterFailure : public LogTest {};

TEST_F(KpakWriterFailure, AFailedEncryptionStepFailsTheWholeBuild)
{
    struct Case {
        const char* name;
        KpakWriter::CryptoHooks hooks;
        const char* reason;
    };
    const Case cases[] = {
        {"no nonce", {&noRandom, &Kpak::aesGcmEncrypt}, "no random nonce could be drawn"},
        {"cipher fails", {&Kpak::randomBytes, &brokenCipher}, "AES-GCM encryption failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = (dir / "game.kpak").string();
        CaptureSink log;
        KpakWriter writer;
        writer.setCryptoHooks(c.hooks);
        Kpak::PackSettings plain;
        writer.addEntry({1, 1}, Bytes(100, 'a'), plain); // a plain entry is fine on its own
        writer.addEntry({1, 2}, Bytes(100, 's'), encrypted());
        EXPECT_EQ(writer.entries().size(), 1u);
        EXPECT_EQ(writer.failedCount(), 1u);
        EXPECT_EQ(
            log.count(Cat::Pak, LogLevel::Warning,
                      std::string("Package entry 00000000000000010000000000000002 could not be encrypted: ") +
                          c.reason + " — the package will not be written rather than hold it unencrypted"),
            1);

        EXPECT_FALSE(writer.write(path));
        EXPECT_FALSE(std::filesystem::exists(path));
        EXPECT_EQ(log.count(Cat::Pak, LogLevel::Warning, "Package '" + path + "' was not written"), 1);

        // An archive already at the target is left as it was.
        writeFile(dir / "game.kpak", "previous build");
        EXPECT_FALSE(writer.write(path));
        EXPECT_EQ(readFile(dir / "game.kpak"), "previous build");
    }
}

TEST_F(KpakWriterFailure, AnUnopenableTargetFailsQuietly)
{
    TempDir dir;
    writeFile(dir / "file", "x");
    KpakWriter writer;
    writer.addEntry({1, 1}, Bytes(10, 'a'), Kpak::PackSettings{});
    EXPECT_FALSE(writer.write((dir / "file" / "game.kpak").string()));
    EXPECT_EQ(readFile(dir / "file"), "x");
}

// A write cut short by the file-size limit must not leave a partial archive.
TEST_F(KpakWriterFailure, AnInterruptedWriteRemovesThePartialArchive)
{
    TempDir dir;
    const std::string path = (dir / "big.kpak").string();
    const int status = runInChild([&] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{200000, 200000};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            _exit(2);
        KpakWriter writer;
        writer.addEntry({1, 1}, noiseBytes(1 << 20, 1), Kpak::PackSettings{});
        if (writer.write(path))
            _exit(3);
        _exit(std::filesystem::exists(path) ? 4 : 0);
    });
    EXPECT_TRUE(exitedCleanly(status)) << status;
}

// The archive is replaced only once the new one is complete: a failed write
// leaves the previous archive as it was and no temporary file behind.
TEST_F(KpakWriterFailure, AFailedWriteKeepsThePreviousArchive)
{
    TempDir dir;
    const std::string path = (dir / "game.kpak").string();
    KpakWriter previous;
    previous.addEntry({1, 1}, Bytes(10, 'p'), Kpak::PackSettings{});
    ASSERT_TRUE(previous.write(path));
    const Bytes before = readBytes(path);

    const int status = runInChild([&] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{200000, 200000};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            _exit(2);
        KpakWriter writer;
        writer.addEntry({1, 1}, noiseBytes(1 << 20, 1), Kpak::PackSettings{});
        _exit(writer.write(path) ? 3 : 0);
    });
    EXPECT_TRUE(exitedCleanly(status)) << status;
    EXPECT_EQ(readBytes(path), before);
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
    KpakReader reader;
    EXPECT_TRUE(reader.open(path));

    // A folder at the target is never replaced.
    std::filesystem::create_directories(dir / "folder.kpak");
    EXPECT_FALSE(previous.write((dir / "folder.kpak").string()));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "folder.kpak"));

    // A good write replaces the archive whole.
    KpakWriter next;
    next.addEntry({2, 2}, Bytes(5, 'n'), Kpak::PackSettings{});
    ASSERT_TRUE(next.write(path));
    ASSERT_TRUE(reader.open(path));
    EXPECT_TRUE(reader.hasEntry({2, 2}));
    EXPECT_FALSE(reader.hasEntry({1, 1}));
}

} // namespace
