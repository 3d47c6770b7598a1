// Damaged and lying archives: each is refused with one clear ERROR line, and
// nothing else is affected: other entries of an archive that opened still read.

#include "Kpak/KpakReader.h"
#include "Kpak/KpakWriter.h"

#include "KpakTestData.h"
#include "LogCapture.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <zstd.h>

#include <functional>
#include <string>

namespace {

using namespace ke::test;
using KE::LogLevel;
using KE::Log::Cat;

const KE::UUID kStored{1, 1}, kLZ4{2, 2}, kZstd{3, 3}, kSealed{4, 4};
const Bytes kPlain(500, 'p');

Kpak::PackSettings settings(uint8_t codec, bool encrypt)
{
    Kpak::PackSettings s;
    s.codec = codec;
    s.level = codec == 2 ? 3 : 0;
    s.encrypt = encrypt;
    s.key.fill(0x5A);
    return s;
}

// Four entries in table order: stored, LZ4, Zstandard, encrypted LZ4.
Bytes baseArchive(const std::string& path)
{
    KpakWriter writer;
    writer.addEntry(kStored, kPlain, settings(0, false));
    writer.addEntry(kLZ4, meshLikeBytes(64 << 10, 1), settings(1, false));
    writer.addEntry(kZstd, meshLikeBytes(64 << 10, 2), settings(2, false));
    writer.addEntry(kSealed, textureLikeBytes(8 << 10, 3), settings(1, true));
    EXPECT_TRUE(writer.write(path));
    return readBytes(path);
}

size_t indexOf(const KE::UUID& id)
{
    return static_cast<size_t>(id.hi - 1);
}

Kpak::TocEntry recordOf(const Bytes& file, const KE::UUID& id)
{
    return Kpak::decodeTocEntry(file.data() + 64 + indexOf(id) * 56);
}

// Replaces an entry's stored bytes in place (same length) and re-seals its
// content hash, so the damage reaches the decoder.
void replaceData(Bytes& file, const KE::UUID& id, const std::function<void(uint8_t*, size_t)>& edit)
{
    const auto r = recordOf(file, id);
    edit(file.data() + r.offset, r.storedSize);
    const uint64_t h = Kpak::hash64ForVersion(3, file.data() + r.offset, r.storedSize);
    editTocEntry(file, indexOf(id), [&](Kpak::TocEntry& e) { e.contentHash = h; });
}

void setU32(Bytes& file, size_t at, uint32_t v)
{
    std::memcpy(file.data() + at, &v, 4);
}

struct DamageCase {
    const char* name;
    std::function<void(Bytes&)> damage;
    bool opens;      // false: `open` refuses; true: only `entry` fails
    KE::UUID entry;  // the entry whose read must fail
    std::string log; // part of the one ERROR line expected
};

std::vector<DamageCase> damageCases()
{
    const auto edit = [](const KE::UUID& id, std::function<void(Kpak::TocEntry&)> f) {
        return [id, f](Bytes& b) { editTocEntry(b, indexOf(id), f); };
    };
    return {
        {"empty file", [](Bytes& b) { b.clear(); }, false, {}, "is truncated: header could not be read"},
        {"truncated header",
         [](Bytes& b) { b.resize(40); },
         false,
         {},
         "is truncated: header could not be read"},
        {"wrong magic",
         [](Bytes& b) { b[3] = 'X'; },
         false,
         {},
         "is not a KestrixEngine package (bad magic)"},
        {"version 1",
         [](Bytes& b) { setU32(b, 4, 1); },
         false,
         {},
         "has version 1, this build reads versions 2 to 3 — re-export the project"},
        {"version 4",
         [](Bytes& b) { setU32(b, 4, 4); },
         false,
         {},
         "has version 4, this build reads versions 2 to 3"},
        {"truncated table",
         [](Bytes& b) { b.resize(64 + 56 + 10); },
         false,
         {},
         "is truncated: only part of the 4-entry table of contents is present"},
        {"absurd entry count",
         [](Bytes& b) { setU32(b, 8, 0xFFFFFFFFu); },
         false,
         {},
         "only part of the 4294967295-entry table of contents is present"},
        {"table byte changed",
         [](Bytes& b) { b[64 + 56 + 20] ^= 1; },
         false,
         {},
         "has a corrupt table of contents (hash mismatch) — the file is damaged or was modified"},
        {"entry byte changed", [](Bytes& b) { b[recordOf(b, kLZ4).offset + 3] ^= 0x10; }, true, kLZ4,
         "failed its content hash check — the data is corrupt"},
        {"truncated data", [](Bytes& b) { b.pop_back(); }, true, kSealed, "lies outside the file"},
        {"offset past the end", edit(kLZ4, [](Kpak::TocEntry& e) { e.offset = 1u << 30; }), true, kLZ4,
         "lies outside the file"},
        {"offset that wraps", edit(kLZ4, [](Kpak::TocEntry& e) { e.offset = ~uint64_t(0) - 8; }), true, kLZ4,
         "lies outside the file"},
        {"stored size past the end", edit(kZstd, [](Kpak::TocEntry& e) { e.storedSize = 0x7FFFFFF0u; }), true,
         kZstd, "lies outside the file"},
        {"stored size of 2 GiB", edit(kStored, [](Kpak::TocEntry& e) { e.storedSize = 0x80000000u; }), true,
         kStored, "declares an implausible size (stored 2147483648, original 500) and was rejected"},
        {"original size of 2 GiB", edit(kZstd, [](Kpak::TocEntry& e) { e.originalSize = 0xFFFFFFFFu; }), true,
         kZstd, "declares an implausible size"},
        {"LZ4 size beyond any LZ4 ratio",
         edit(kLZ4, [](Kpak::TocEntry& e) { e.originalSize = e.storedSize * 255 + 1; }), true, kLZ4,
         "more than LZ4 can produce — the package is damaged"},
        {"LZ4 size a little too large", edit(kLZ4, [](Kpak::TocEntry& e) { e.originalSize += 1; }), true,
         kLZ4, "expected 65537"},
        {"LZ4 size a little too small", edit(kLZ4, [](Kpak::TocEntry& e) { e.originalSize -= 1; }), true,
         kLZ4, "LZ4 decode of entry"},
        {"Zstandard size larger than the frame",
         edit(kZstd, [](Kpak::TocEntry& e) { e.originalSize = 1 << 30; }), true, kZstd,
         "the table declares 1073741824 byte(s) but the frame holds 65536"},
        {"Zstandard size smaller than the frame", edit(kZstd, [](Kpak::TocEntry& e) { e.originalSize -= 1; }),
         true, kZstd, "the table declares 65535 byte(s) but the frame holds 65536"},
        {"garbage LZ4 block",
         [](Bytes& b) {
             replaceData(b, kLZ4, [](uint8_t* p, size_t n) {
                 const Bytes noise = noiseBytes(n, 9);
                 std::copy(noise.begin(), noise.end(), p);
             });
         },
         true, kLZ4, "LZ4 decode of entry"},
        {"not a Zstandard frame",
         [](Bytes& b) { replaceData(b, kZstd, [](uint8_t* p, size_t) { p[0] ^= 0xFF; }); }, true, kZstd,
         "failed: not a Zstandard frame"},
        {"damaged Zstandard block",
         [](Bytes& b) {
             replaceData(b, kZstd, [](uint8_t* p, size_t n) { std::fill(p + n / 2, p + n, 0xEE); });
         },
         true, kZstd, "zstd decode of entry"},
        {"tampered ciphertext",
         [](Bytes& b) { replaceData(b, kSealed, [](uint8_t* p, size_t n) { p[n - 1] ^= 1; }); }, true,
         kSealed, "failed to decrypt"},
        {"shared dictionary flag", edit(kLZ4, [](Kpak::TocEntry& e) { e.flags = 0x02; }), true, kLZ4,
         "uses features this build cannot decode (flags 0x2: shared dictionary )"},
        {"block framing flag", edit(kSealed, [](Kpak::TocEntry& e) { e.flags = 0x05; }), true, kSealed,
         "uses features this build cannot decode (flags 0x5: block framing)"},
        {"unknown codec", edit(kStored, [](Kpak::TocEntry& e) { e.codec = 7; }), true, kStored,
         "uses unknown codec 7"},
    };
}

class KpakDamage : public LogTest {};

TEST_F(KpakDamage, EachDamagedArchiveIsRefusedWithOneClearError)
{
    TempDir dir;
    const Bytes good = baseArchive((dir / "good.kpak").string());
    const auto key = settings(1, true).key;
    int index = 0;
    for (const DamageCase& c : damageCases()) {
        SCOPED_TRACE(c.name);
        // A file per case, so no two cases log the same line in a row.
        const std::string path = (dir / ("damaged-" + std::to_string(index++) + ".kpak")).string();
        Bytes file = good;
        c.damage(file);
        writeBytes(path, file);

        CaptureSink log;
        KpakReader reader;
        const bool opened = reader.open(path);
        ASSERT_EQ(opened, c.opens);
        if (opened) {
            EXPECT_TRUE(reader.readEntry(c.entry, key.data()).empty());
            // The other entries are untouched by the damage.
            if (c.entry != kStored) {
                EXPECT_EQ(reader.readEntry(kStored, nullptr), kPlain);
            }
        } else {
            EXPECT_FALSE(reader.isOpen());
            EXPECT_TRUE(reader.enumerate().empty());
        }
        EXPECT_EQ(log.count(Cat::Pak, LogLevel::Error, ""), 1) << ::testing::PrintToString(log.messages());
        EXPECT_EQ(log.count(Cat::Pak, LogLevel::Error, c.log), 1) << ::testing::PrintToString(log.messages());
        if (opened) { // the line names the entry
            EXPECT_EQ(log.count(c.entry.toString()), 1);
        }
    }
}

TEST_F(KpakDamage, MissingFileAndFolderCannotBeOpened)
{
    TempDir dir;
    for (const std::string& path : {(dir / "absent.kpak").string(), dir.path().string()}) {
        CaptureSink log;
        KpakReader reader;
        EXPECT_FALSE(reader.open(path));
        EXPECT_TRUE(log.has(Cat::Pak, LogLevel::Error, "Cannot open package '" + path + "'"));
        EXPECT_TRUE(reader.readEntry(kStored, nullptr).empty());
        EXPECT_TRUE(log.has(Cat::Pak, LogLevel::Error,
                            "Package read failed for 00000000000000010000000000000001: no such entry in this "
                            "package"));
    }
}

// Zstandard frames written by streaming do not record their decoded size, so
// the table's claim cannot be checked against them; such entries are refused.
TEST_F(KpakDamage, ZstandardFrameWithoutContentSizeIsRefused)
{
    const Bytes payload = meshLikeBytes(4096, 7);
    Bytes frame(ZSTD_compressBound(payload.size()));
    ZSTD_CCtx* cctx = ZSTD_createCCtx();
    ZSTD_CCtx_setParameter(cctx, ZSTD_c_contentSizeFlag, 0);
    const size_t n = ZSTD_compress2(cctx, frame.data(), frame.size(), payload.data(), payload.size());
    ZSTD_freeCCtx(cctx);
    ASSERT_FALSE(ZSTD_isError(n));
    frame.resize(n);
    ASSERT_EQ(ZSTD_getFrameContentSize(frame.data(), frame.size()), ZSTD_CONTENTSIZE_UNKNOWN);

    KpakReader::StoredEntry entry;
    entry.bytes = frame;
    entry.originalSize = static_cast<uint32_t>(payload.size());
    entry.contentHash = Kpak::hash64ForVersion(3, frame.data(), frame.size());
    entry.codec = Kpak::k_codecZstd;
    KpakWriter writer;
    writer.addPackedEntry({9, 9}, entry);
    TempDir dir;
    ASSERT_TRUE(writer.write((dir / "unsized.kpak").string()));

    CaptureSink log;
    KpakReader reader;
    ASSERT_TRUE(reader.open((dir / "unsized.kpak").string()));
    EXPECT_TRUE(reader.readEntry({9, 9}, nullptr).empty());
    EXPECT_EQ(log.count(Cat::Pak, LogLevel::Error, "failed: the frame does not record its decoded size"), 1);
}

} // namespace
