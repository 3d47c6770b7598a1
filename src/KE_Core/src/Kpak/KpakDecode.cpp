// Turning an entry's stored bytes back into its payload: decrypt, then
// decompress. Sizes from the table are checked against what the stored bytes
// can hold before anything is allocated for them.

#include "Diagnostics/Log.h"
#include "Kpak/Crypto.h"
#include "Kpak/KpakReader.h"
#include "Kpak/KpakReaderScratch.h"

#include <lz4.h>
#include <zstd.h>

#include <algorithm>
#include <cstdio>
#include <new>

namespace {

using ull = unsigned long long;
using Bytes = std::vector<uint8_t>;

constexpr size_t kZstdWindow = size_t(4) << 20;
// An LZ4 block cannot expand a byte into more than 255 bytes.
constexpr uint64_t kLZ4MaxRatio = 255;

bool decodeLZ4(const KpakReader::EntryMeta& e, const uint8_t* data, size_t size, Bytes& out)
{
    const ull hi = e.uuid.hi, lo = e.uuid.lo;
    if (uint64_t(e.originalSize) > kLZ4MaxRatio * size) {
        KE_LOG(
            Pak, Error,
            "LZ4 entry %016llx%016llx declares %u decoded byte(s) from %zu compressed byte(s), more than LZ4 "
            "can produce — the package is damaged",
            hi, lo, e.originalSize, size);
        return false;
    }
    out.assign(e.originalSize, 0);
    const int n =
        LZ4_decompress_safe(reinterpret_cast<const char*>(data), reinterpret_cast<char*>(out.data()),
                            static_cast<int>(size), static_cast<int>(e.originalSize));
    if (n != static_cast<int>(e.originalSize)) {
        KE_LOG(Pak, Error, "LZ4 decode of entry %016llx%016llx produced %d byte(s), expected %u", hi, lo, n,
               e.originalSize);
        return false;
    }
    return true;
}

// Streams in windows of 4 MiB, asking `cancel` before each step (true sets
// `stopped`). Returns the decoded size, or 0 unless the frame ended exactly
// with the input.
size_t streamZstd(ZSTD_DCtx* dctx, const uint8_t* data, size_t size, Bytes& out,
                  const KpakReader::CancelPredicate& cancel, bool& stopped, size_t& error)
{
    ZSTD_DCtx_reset(dctx, ZSTD_reset_session_only);
    ZSTD_inBuffer in{data, size, 0};
    ZSTD_outBuffer window{out.data(), 0, 0};
    bool frameDone = false;
    for (;;) {
        if (cancel()) {
            stopped = true;
            return 0;
        }
        window.size = std::min(window.pos + kZstdWindow, out.size());
        const size_t inBefore = in.pos, outBefore = window.pos;
        const size_t ret = ZSTD_decompressStream(dctx, &window, &in);
        if (ZSTD_isError(ret)) {
            error = ret;
            return 0;
        }
        frameDone = ret == 0;
        if (in.pos == inBefore && window.pos == outBefore)
            break;
        if (window.pos == out.size() && in.pos == in.size)
            break;
    }
    return frameDone && in.pos == in.size ? window.pos : 0;
}

} // namespace

std::vector<uint8_t> KpakReader::readEntry(const KE::UUID& uuid, const uint8_t* key) const
{
    return readEntry(uuid, key, {}, nullptr);
}

std::vector<uint8_t> KpakReader::readEntry(const KE::UUID& uuid, const uint8_t* key,
                                           const CancelPredicate& cancel, bool* cancelled) const
{
    if (cancelled)
        *cancelled = false;
    try {
        Scratch& s = scratch();
        const EntryMeta* e = readStoredBytes(uuid, s.stored, cancel, cancelled);
        Bytes result = e ? decodeEntry(*e, key, cancel, cancelled) : Bytes();
        s.trim();
        return result;
    } catch (const std::bad_alloc&) {
        KE_LOG(Pak, Error, "Package entry %016llx%016llx could not be decoded: out of memory", (ull)uuid.hi,
               (ull)uuid.lo);
        return {};
    }
}

std::vector<uint8_t> KpakReader::decodeEntry(const EntryMeta& e, const uint8_t* key,
                                             const CancelPredicate& cancel, bool* cancelled) const
{
    const ull hi = e.uuid.hi, lo = e.uuid.lo;
    Scratch& s = *scratch_;
    if (e.flags & (Kpak::k_flagSharedDictionary | Kpak::k_flagBlockFraming)) {
        KE_LOG(Pak, Error,
               "Package entry %016llx%016llx uses features this build cannot decode (flags 0x%x: %s%s)", hi,
               lo, unsigned(e.flags), (e.flags & Kpak::k_flagSharedDictionary) ? "shared dictionary " : "",
               (e.flags & Kpak::k_flagBlockFraming) ? "block framing" : "");
        return {};
    }
    Bytes* data = &s.stored;
    if (e.flags & Kpak::k_flagEncrypted) {
        if (!key) {
            KE_LOG(Pak, Error, "Package entry %016llx%016llx is encrypted but no key was supplied", hi, lo);
            return {};
        }
        if (!Kpak::aesGcmDecrypt(key, e.nonce.data(), s.stored.data(), s.stored.size(), s.plain)) {
            KE_LOG(Pak, Error,
                   "Package entry %016llx%016llx failed to decrypt — wrong key, tampered data, or no crypto "
                   "backend in this build",
                   hi, lo);
            return {};
        }
        data = &s.plain;
        if (cancel && cancel()) {
            if (cancelled)
                *cancelled = true;
            return {};
        }
    }

    Bytes out;
    switch (e.codec) {
    case Kpak::k_codecStored:
        // Handed over whole; the scratch buffer grows again on the next read.
        return std::move(*data);
    case Kpak::k_codecLZ4:
        if (e.originalSize == 0 || !decodeLZ4(e, data->data(), data->size(), out))
            return {};
        return out;
    case Kpak::k_codecZstd: {
        if (e.originalSize == 0)
            return {};
        const unsigned long long frameSize = ZSTD_getFrameContentSize(data->data(), data->size());
        char reason[96];
        if (frameSize == ZSTD_CONTENTSIZE_ERROR || frameSize == ZSTD_CONTENTSIZE_UNKNOWN) {
            std::snprintf(reason, sizeof reason, "%s",
                          frameSize == ZSTD_CONTENTSIZE_ERROR ? "not a Zstandard frame"
                                                              : "the frame does not record its decoded size");
        } else if (frameSize != e.originalSize) {
            std::snprintf(reason, sizeof reason, "the table declares %u byte(s) but the frame holds %llu",
                          e.originalSize, frameSize);
        } else {
            if (!s.zstd)
                s.zstd = ZSTD_createDCtx();
            if (!s.zstd && cancel)
                return {};
            out.assign(e.originalSize, 0);
            size_t error = 0, decoded = 0;
            if (cancel) {
                bool stopped = false;
                decoded = streamZstd(s.zstd, data->data(), data->size(), out, cancel, stopped, error);
                if (stopped) {
                    if (cancelled)
                        *cancelled = true;
                    return {};
                }
            } else {
                const size_t n =
                    s.zstd ? ZSTD_decompressDCtx(s.zstd, out.data(), out.size(), data->data(), data->size())
                           : ZSTD_decompress(out.data(), out.size(), data->data(), data->size());
                (ZSTD_isError(n) ? error : decoded) = n;
            }
            if (error == 0 && decoded == e.originalSize)
                return out;
            std::snprintf(reason, sizeof reason, "%s", error ? ZSTD_getErrorName(error) : "size mismatch");
        }
        KE_LOG(Pak, Error, "zstd decode of entry %016llx%016llx failed: %s", hi, lo, reason);
        return {};
    }
    default:
        KE_LOG(Pak, Error, "Package entry %016llx%016llx uses unknown codec %u", hi, lo, unsigned(e.codec));
        return {};
    }
}
