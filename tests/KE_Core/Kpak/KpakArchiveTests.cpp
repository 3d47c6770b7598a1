#include "Kpak/KpakReader.h"
#include "Kpak/KpakWriter.h"

#include "KpakTestData.h"
#include "LogCapture.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace ke::test;
using KE::LogLevel;
using KE::Log::Cat;

uint32_t u32At(const Bytes& b, size_t at)
{
    uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

uint64_t u64At(const Bytes& b, size_t at)
{
    uint64_t v;
    std::memcpy(&v, b.data() + at, 8);
    return v;
}

Kpak::PackSettings settingsFor(uint8_t codec, bool encrypt, int level = 0)
{
    Kpak::PackSettings s;
    s.codec = codec;
    s.level = level;
    s.encrypt = encrypt;
    for (size_t i = 0; i < s.key.size(); ++i)
        s.key[i] = static_cast<uint8_t>(0xA0 + i);
    return s;
}

class KpakArchive : public LogTest {
protected:
    std::string pathOf(const std::string& name) const { return (dir / name).string(); }
    TempDir dir;
};

TEST_F(KpakArchive, EmptyWriterWritesAHeaderOnlyArchive)
{
    KpakWriter writer;
    ASSERT_TRUE(writer.write(pathOf("empty.kpak")));
    const Bytes file = readBytes(dir / "empty.kpak");
    ASSERT_EQ(file.size(), 64u);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "KPAK");
    EXPECT_EQ(u32At(file, 4), 3u);
    EXPECT_EQ(u32At(file, 8), 0u);
    EXPECT_EQ(u32At(file, 12), 1u);
    EXPECT_EQ(u64At(file, 32), 0x2908bf77b5bfee18ull); // version-3 hash of no bytes
    for (size_t i : {16u, 24u, 40u, 48u, 56u})
        EXPECT_EQ(u64At(file, i), 0u) << i;

    CaptureSink log;
    KpakReader reader;
    ASSERT_TRUE(reader.open(pathOf("empty.kpak")));
    EXPECT_TRUE(reader.enumerate().empty());
    EXPECT_TRUE(
        log.has(Cat::Pak, LogLevel::Info, "Mounted package '" + pathOf("empty.kpak") + "': 0 entry/-ies"));
}

TEST_F(KpakArchive, TableIsSortedByUnsignedUuidWithDataInTableOrder)
{
    const KE::UUID high{0x8000000000000000ull, 0}, mid{5, 0xFFFFFFFFFFFFFFFFull}, low{5, 1};
    KpakWriter writer;
    const auto plain = settingsFor(0, false);
    writer.addEntry(high, Bytes(10, 'h'), plain);
    writer.addEntry(low, Bytes(3, 'l'), plain);
    writer.addEntry(mid, Bytes(7, 'm'), plain);
    ASSERT_TRUE(writer.write(pathOf("sorted.kpak")));

    const Bytes file = readBytes(dir / "sorted.kpak");
    ASSERT_EQ(file.size(), 64u + 3 * 56 + 20);
    const KE::UUID expected[] = {low, mid, high};
    const size_t sizes[] = {3, 7, 10};
    uint64_t offset = 64 + 3 * 56;
    for (size_t i = 0; i < 3; ++i) {
        const size_t r = 64 + i * 56;
        EXPECT_EQ(u64At(file, r), expected[i].hi);
        EXPECT_EQ(u64At(file, r + 8), expected[i].lo);
        EXPECT_EQ(u64At(file, r + 16), offset);
        EXPECT_EQ(u32At(file, r + 24), sizes[i]);
        EXPECT_EQ(u32At(file, r + 28), sizes[i]);
        EXPECT_EQ(u64At(file, r + 32), Kpak::hash64ForVersion(3, file.data() + offset, sizes[i]));
        EXPECT_EQ(file[r + 52], 0); // stored
        EXPECT_EQ(file[offset], "lmh"[i]);
        offset += sizes[i];
    }
    EXPECT_EQ(u64At(file, 32), Kpak::hash64ForVersion(3, file.data() + 64, 3 * 56));

    KpakReader reader;
    ASSERT_TRUE(reader.open(pathOf("sorted.kpak")));
    EXPECT_EQ(reader.enumerate(), (std::vector<KE::UUID>{low, mid, high}));
    EXPECT_EQ(reader.readEntry(high, nullptr), Bytes(10, 'h'));
    EXPECT_FALSE(reader.hasEntry({5, 2}));
}

// Every codec with and without encryption, over payloads that are empty,
// tiny, realistic, incompressible (the codec then grows them) and extremely
// compressible (LZ4 near its largest ratio, Zstandard over several windows).
TEST_F(KpakArchive, RoundTripsEveryCodecWithAndWithoutEncryption)
{
    const std::vector<Bytes> payloads = {{},
                                         {42},
                                         meshLikeBytes(300 << 10, 1),
                                         textureLikeBytes(100 << 10, 2),
                                         noiseBytes(10 << 10, 3),
                                         Bytes(9 << 20, 0)};
    for (uint8_t codec : {uint8_t(0), uint8_t(1), uint8_t(2)}) {
        for (bool encrypt : {false, true}) {
            SCOPED_TRACE("codec " + std::to_string(codec) + (encrypt ? " encrypted" : " plain"));
            const auto settings = settingsFor(codec, encrypt, codec == 2 ? 3 : 0);
            KpakWriter writer;
            for (size_t i = 0; i < payloads.size(); ++i)
                writer.addEntry({1, i}, payloads[i], settings);
            ASSERT_EQ(writer.entries().size(), payloads.size());
            for (size_t i = 0; i < payloads.size(); ++i) {
                const auto& e = writer.entries()[i];
                EXPECT_EQ(e.codec, payloads[i].empty() ? 0 : codec) << i;
                EXPECT_EQ(e.flags, encrypt ? 1 : 0) << i;
                EXPECT_EQ(e.originalSize, payloads[i].size());
                const bool zeroNonce = e.nonce == std::array<uint8_t, 12>{};
                EXPECT_EQ(zeroNonce, !encrypt) << i;
            }
            if (encrypt) { // an empty payload is the GCM tag alone
                EXPECT_EQ(writer.entries()[0].bytes.size(), 16u);
            }

            const std::string path = pathOf("rt" + std::to_string(codec) + std::to_string(encrypt) + ".kpak");
            ASSERT_TRUE(writer.write(path));
            EXPECT_EQ(u32At(readBytes(path), 12), encrypt ? 5u : 1u);

            KpakReader reader;
            ASSERT_TRUE(reader.open(path));
            const uint8_t* key = encrypt ? settings.key.data() : nullptr;
            for (size_t i = 0; i < payloads.size(); ++i) {
                EXPECT_EQ(reader.readEntry({1, i}, key), payloads[i]) << i;
                // The cancellable path streams Zstandard in windows.
                bool cancelled = true;
                EXPECT_EQ(reader.readEntry(
                              {1, i}, key, [] { return false; }, &cancelled),
                          payloads[i])
                    << i;
                EXPECT_FALSE(cancelled);
            }
        }
    }
}

TEST_F(KpakArchive, LevelsAboveTheCodecMaximumAreClampedByTheCodec)
{
    const Bytes payload = meshLikeBytes(64 << 10, 9);
    for (uint8_t codec : {uint8_t(1), uint8_t(2)}) {
        KpakWriter writer;
        writer.addEntry({2, 2}, payload, settingsFor(codec, false, 1000));
        ASSERT_TRUE(writer.write(pathOf("level.kpak")));
        KpakReader reader;
        ASSERT_TRUE(reader.open(pathOf("level.kpak")));
        EXPECT_EQ(reader.find({2, 2})->codec, codec);
        EXPECT_EQ(reader.readEntry({2, 2}, nullptr), payload);
    }
}

TEST_F(KpakArchive, EncryptedEntriesNeedTheRightKey)
{
    const auto secret = settingsFor(1, true);
    KpakWriter writer;
    writer.addEntry({1, 1}, Bytes(1000, 'p'), settingsFor(1, false));
    writer.addEntry({1, 2}, meshLikeBytes(4096, 4), secret);
    ASSERT_TRUE(writer.write(pathOf("mixed.kpak")));
    EXPECT_EQ(u32At(readBytes(dir / "mixed.kpak"), 12), 5u);

    CaptureSink log;
    KpakReader reader;
    ASSERT_TRUE(reader.open(pathOf("mixed.kpak")));
    EXPECT_EQ(reader.readEntry({1, 1}, nullptr), Bytes(1000, 'p'));
    EXPECT_TRUE(reader.readEntry({1, 2}, nullptr).empty());
    EXPECT_TRUE(
        log.has(Cat::Pak, LogLevel::Error,
                "Package entry 00000000000000010000000000000002 is encrypted but no key was supplied"));
    auto wrong = secret.key;
    wrong[0] ^= 1;
    EXPECT_TRUE(reader.readEntry({1, 2}, wrong.data()).empty());
    EXPECT_TRUE(
        log.has(Cat::Pak, LogLevel::Error,
                "Package entry 00000000000000010000000000000002 failed to decrypt — wrong key, tampered "
                "data, or no crypto backend in this build"));
    EXPECT_EQ(reader.readEntry({1, 2}, secret.key.data()), meshLikeBytes(4096, 4));
}

TEST_F(KpakArchive, OpenSharedAdoptsTheTableOnlyWhileTheHeaderMatches)
{
    KpakWriter writer;
    writer.addEntry({7, 7}, Bytes(100, 's'), settingsFor(2, false));
    ASSERT_TRUE(writer.write(pathOf("shared.kpak")));
    KpakReader first;
    ASSERT_TRUE(first.open(pathOf("shared.kpak")));

    KpakReader second;
    ASSERT_TRUE(second.openShared(pathOf("shared.kpak"), first.toc()));
    EXPECT_EQ(second.toc(), first.toc());
    EXPECT_EQ(second.tocHash(), first.tocHash());
    EXPECT_EQ(second.readEntry({7, 7}, nullptr), Bytes(100, 's'));

    CaptureSink log;
    EXPECT_FALSE(second.openShared(pathOf("shared.kpak"), nullptr));
    EXPECT_TRUE(log.records.empty());

    writer.addEntry({8, 8}, Bytes(5, 'x'), settingsFor(0, false));
    ASSERT_TRUE(writer.write(pathOf("shared.kpak")));
    EXPECT_FALSE(second.openShared(pathOf("shared.kpak"), first.toc()));
    EXPECT_TRUE(
        log.has(Cat::Pak, LogLevel::Warning,
                "Package '" + pathOf("shared.kpak") + "' changed since it was mounted (header differs)"));
    EXPECT_FALSE(second.isOpen());
    EXPECT_EQ(second.tocHash(), 0u);
}

TEST_F(KpakArchive, CancellationStopsBetweenChunksAndReleasesTheOutput)
{
    KpakWriter writer;
    writer.addEntry({1, 1}, noiseBytes(10 << 20, 5), settingsFor(0, false));
    writer.addEntry({1, 2}, noiseBytes(1 << 20, 6), settingsFor(0, false));
    ASSERT_TRUE(writer.write(pathOf("cancel.kpak")));
    KpakReader reader;
    ASSERT_TRUE(reader.open(pathOf("cancel.kpak")));

    int asked = 0;
    const auto stopNow = [&] {
        ++asked;
        return true;
    };
    bool cancelled = false;
    Bytes out;
    EXPECT_EQ(reader.readStoredBytes({1, 1}, out, stopNow, &cancelled), nullptr);
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(asked, 1); // before the second 4 MiB chunk
    EXPECT_EQ(out.capacity(), 0u);

    asked = 0;
    cancelled = false;
    EXPECT_TRUE(reader.readEntry({1, 2}, nullptr, stopNow, &cancelled).empty());
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(asked, 1); // after the only chunk, before hashing

    // A cancelled read leaves the reader usable.
    EXPECT_EQ(reader.readEntry({1, 2}, nullptr), noiseBytes(1 << 20, 6));
}

TEST_F(KpakArchive, EntriesOfAVersionTwoArchiveCopyIntoAVersionThreeArchive)
{
    // A hand-made version-2 archive: one stored entry, FNV-1a hashes.
    const Bytes payload = {'o', 'l', 'd', ' ', 'p', 'a', 'k'};
    Kpak::TocEntry record;
    record.uuid = {3, 4};
    record.offset = 64 + 56;
    record.originalSize = record.storedSize = static_cast<uint32_t>(payload.size());
    record.contentHash = Kpak::hash64ForVersion(2, payload.data(), payload.size());
    Bytes file(64 + 56);
    Kpak::encodeTocEntry(record, file.data() + 64);
    Kpak::Header header;
    header.version = 2;
    header.entryCount = 1;
    header.tocHash = Kpak::hash64ForVersion(2, file.data() + 64, 56);
    Kpak::encodeHeader(header, true, file.data());
    file.insert(file.end(), payload.begin(), payload.end());
    writeBytes(dir / "v2.kpak", file);

    KpakReader old;
    ASSERT_TRUE(old.open(pathOf("v2.kpak")));
    EXPECT_EQ(old.readEntry({3, 4}, nullptr), payload);
    KpakReader::StoredEntry stored;
    ASSERT_TRUE(old.readStoredEntry({3, 4}, stored));
    EXPECT_NE(stored.contentHash, record.contentHash);
    EXPECT_EQ(stored.contentHash, Kpak::hash64ForVersion(3, payload.data(), payload.size()));

    // An encrypted entry of a version-3 archive is copied without the key.
    KpakWriter source;
    const auto secret = settingsFor(2, true);
    source.addEntry({5, 5}, meshLikeBytes(8192, 8), secret);
    ASSERT_TRUE(source.write(pathOf("src.kpak")));
    KpakReader sourceReader;
    ASSERT_TRUE(sourceReader.open(pathOf("src.kpak")));
    KpakReader::StoredEntry sealed;
    ASSERT_TRUE(sourceReader.readStoredEntry({5, 5}, sealed));
    EXPECT_EQ(sealed.contentHash, sourceReader.find({5, 5})->contentHash);

    KpakWriter writer;
    writer.addPackedEntry({3, 4}, stored);
    writer.addPackedEntry({5, 5}, sealed);
    ASSERT_TRUE(writer.write(pathOf("v3.kpak")));
    KpakReader reader;
    ASSERT_TRUE(reader.open(pathOf("v3.kpak")));
    EXPECT_EQ(reader.readEntry({3, 4}, nullptr), payload);
    EXPECT_EQ(reader.readEntry({5, 5}, secret.key.data()), meshLikeBytes(8192, 8));
}

} // namespace
