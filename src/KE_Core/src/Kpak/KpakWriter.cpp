#include "Kpak/KpakWriter.h"

#include "Diagnostics/Log.h"
#include "Kpak/Crypto.h"

#include <lz4hc.h>
#include <zstd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <new>
#include <numeric>

#include <unistd.h>

namespace {

constexpr int kDefaultLZ4Level = 9;
constexpr int kDefaultZstdLevel = 19;

using Bytes = std::vector<uint8_t>;

// Each returns false (and leaves `out` unspecified) when the codec refused.
bool compressLZ4(const Bytes& in, int level, Bytes& out)
{
    const int bound = LZ4_compressBound(static_cast<int>(in.size()));
    if (bound <= 0)
        return false;
    out.resize(static_cast<size_t>(bound));
    const int n =
        LZ4_compress_HC(reinterpret_cast<const char*>(in.data()), reinterpret_cast<char*>(out.data()),
                        static_cast<int>(in.size()), bound, level);
    if (n <= 0)
        return false;
    out.resize(static_cast<size_t>(n));
    return true;
}

bool compressZstd(const Bytes& in, int level, Bytes& out)
{
    out.resize(ZSTD_compressBound(in.size()));
    const size_t n = ZSTD_compress(out.data(), out.size(), in.data(), in.size(), level);
    if (ZSTD_isError(n) || n == 0)
        return false;
    out.resize(n);
    return true;
}

} // namespace

KpakWriter::KpakWriter() : hooks_{&Kpak::randomBytes, &Kpak::aesGcmEncrypt}
{
}

void KpakWriter::addEntry(const KE::UUID& uuid, const std::vector<uint8_t>& payload,
                          const Kpak::PackSettings& settings)
{
    try {
        if (payload.size() > Kpak::k_maxEntrySize) {
            KE_LOG(
                Pak, Error,
                "Package entry %016llx%016llx is %zu bytes, but entries must stay below 2 GiB — the package "
                "will not be written",
                (unsigned long long)uuid.hi, (unsigned long long)uuid.lo, payload.size());
            ++failedCount_;
            return;
        }
        PendingEntry e;
        e.uuid = uuid;
        e.originalSize = static_cast<uint32_t>(payload.size());

        Bytes compressed;
        if (!payload.empty() && settings.codec == Kpak::k_codecLZ4 &&
            compressLZ4(payload, settings.level > 0 ? settings.level : kDefaultLZ4Level, compressed))
            e.codec = Kpak::k_codecLZ4;
        else if (!payload.empty() && settings.codec == Kpak::k_codecZstd &&
                 compressZstd(payload, settings.level > 0 ? settings.level : kDefaultZstdLevel, compressed))
            e.codec = Kpak::k_codecZstd;
        const Bytes& plain = e.codec == Kpak::k_codecStored ? payload : compressed;

        if (settings.encrypt) {
            // Never fall back to storing plaintext: a failed step fails the build.
            const char* failure = nullptr;
            if (!Kpak::cryptoAvailable())
                failure = "this build has no crypto backend";
            else if (!hooks_.randomBytes(e.nonce.data(), e.nonce.size()))
                failure = "no random nonce could be drawn";
            else if (!hooks_.encrypt(settings.key.data(), e.nonce.data(), plain.data(), plain.size(),
                                     e.bytes))
                failure = "AES-GCM encryption failed";
            if (failure) {
                KE_LOG(Pak, Warning,
                       "Package entry %016llx%016llx could not be encrypted: %s — the package will not be "
                       "written rather than hold it unencrypted",
                       (unsigned long long)uuid.hi, (unsigned long long)uuid.lo, failure);
                ++failedCount_;
                return;
            }
            e.flags |= Kpak::k_flagEncrypted;
        } else if (e.codec == Kpak::k_codecStored) {
            e.bytes = payload;
        } else {
            e.bytes = std::move(compressed);
        }

        if (e.bytes.size() > Kpak::k_maxEntrySize) {
            KE_LOG(
                Pak, Error,
                "Package entry %016llx%016llx is %zu bytes once encoded, but entries must stay below 2 GiB — "
                "the package will not be written",
                (unsigned long long)uuid.hi, (unsigned long long)uuid.lo, e.bytes.size());
            ++failedCount_;
            return;
        }
        e.contentHash = Kpak::hash64ForVersion(Kpak::k_version, e.bytes.data(), e.bytes.size());
        entries_.push_back(std::move(e));
    } catch (const std::bad_alloc&) {
        KE_LOG(Pak, Error,
               "Package entry %016llx%016llx could not be encoded: out of memory — the package will not be "
               "written",
               (unsigned long long)uuid.hi, (unsigned long long)uuid.lo);
        ++failedCount_;
    }
}

void KpakWriter::addPackedEntry(const KE::UUID& uuid, const KpakReader::StoredEntry& entry)
{
    try {
        if (entry.bytes.size() > Kpak::k_maxEntrySize || entry.originalSize > Kpak::k_maxEntrySize) {
            KE_LOG(
                Pak, Error,
                "Package entry %016llx%016llx is too large to copy (stored %zu, original %u) — the package "
                "will not be written",
                (unsigned long long)uuid.hi, (unsigned long long)uuid.lo, entry.bytes.size(),
                entry.originalSize);
            ++failedCount_;
            return;
        }
        entries_.push_back({uuid, entry.bytes, entry.originalSize, entry.contentHash, entry.codec,
                            entry.flags, entry.nonce});
    } catch (const std::bad_alloc&) {
        KE_LOG(Pak, Error,
               "Package entry %016llx%016llx could not be copied: out of memory — the package will not be "
               "written",
               (unsigned long long)uuid.hi, (unsigned long long)uuid.lo);
        ++failedCount_;
    }
}

bool KpakWriter::write(const std::string& path) const
{
    if (failedCount_ > 0) {
        KE_LOG(
            Pak, Warning,
            "Package '%s' was not written: %u entry/-ies could not be packed — nothing was written; see the "
            "messages above",
            path.c_str(), failedCount_);
        return false;
    }
    if (entries_.size() > UINT32_MAX)
        return false;

    const size_t n = entries_.size();
    uint8_t header[Kpak::k_headerSize];
    std::vector<uint8_t> toc;
    std::vector<size_t> order;
    try {
        order.resize(n);
        std::iota(order.begin(), order.end(), size_t(0));
        std::sort(order.begin(), order.end(),
                  [this](size_t a, size_t b) { return entries_[a].uuid < entries_[b].uuid; });
        toc.resize(n * Kpak::k_tocEntrySize);
    } catch (const std::bad_alloc&) {
        return false;
    }

    Kpak::Header h;
    h.entryCount = static_cast<uint32_t>(n);
    uint64_t offset = Kpak::k_headerSize + toc.size();
    for (size_t i = 0; i < n; ++i) {
        const PendingEntry& e = entries_[order[i]];
        Kpak::TocEntry record;
        record.uuid = e.uuid;
        record.offset = offset;
        record.originalSize = e.originalSize;
        record.storedSize = static_cast<uint32_t>(e.bytes.size());
        record.contentHash = e.contentHash;
        record.nonce = e.nonce;
        record.codec = e.codec;
        record.flags = e.flags;
        Kpak::encodeTocEntry(record, toc.data() + i * Kpak::k_tocEntrySize);
        offset += e.bytes.size();
        if (e.flags & Kpak::k_flagEncrypted)
            h.archiveFlags |= Kpak::k_archiveFlagEncrypted;
    }
    h.tocHash = Kpak::hash64ForVersion(Kpak::k_version, toc.data(), toc.size());

    // Never replace a folder or a device given as the target.
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(path, ec);
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status))
        return false;
    const std::string temporary = path + ".tmp";
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file)
        return false;
    // The magic goes in last, so a file whose writing was cut short (even by a
    // crash) is refused as "not a package" rather than read as a damaged one.
    Kpak::encodeHeader(h, false, header);
    bool ok = std::fwrite(header, 1, sizeof header, file) == sizeof header;
    ok = ok && (toc.empty() || std::fwrite(toc.data(), 1, toc.size(), file) == toc.size());
    for (size_t i = 0; ok && i < n; ++i) {
        const Bytes& bytes = entries_[order[i]].bytes;
        ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    }
    ok = ok && std::fflush(file) == 0 && std::fseek(file, 0, SEEK_SET) == 0 &&
         std::fwrite(Kpak::k_magic, 1, sizeof Kpak::k_magic, file) == sizeof Kpak::k_magic &&
         std::fflush(file) == 0 && ::fsync(::fileno(file)) == 0;
    ok = std::fclose(file) == 0 && ok;
    if (ok) {
        std::filesystem::rename(temporary, path, ec);
        ok = !ec;
    }
    if (!ok)
        std::filesystem::remove(temporary, ec);
    return ok;
}
