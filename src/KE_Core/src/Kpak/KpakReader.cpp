// Opening an archive, looking entries up and reading their stored bytes.

#include "Kpak/KpakReader.h"

#include "Diagnostics/Log.h"
#include "Kpak/KpakReaderScratch.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

constexpr size_t kReadChunk = size_t(4) << 20;

using ull = unsigned long long;

int openArchive(const std::string& path, uint64_t& size)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        size = static_cast<uint64_t>(st.st_size);
        return fd;
    }
    if (fd >= 0)
        ::close(fd);
    return -1;
}

void releaseBytes(std::vector<uint8_t>& bytes)
{
    std::vector<uint8_t>().swap(bytes);
}

} // namespace

KpakReader::KpakReader() = default;

KpakReader::~KpakReader()
{
    close();
}

KpakReader::KpakReader(KpakReader&& other) noexcept
    : path_(std::move(other.path_)), fd_(std::exchange(other.fd_, -1)),
      fileSize_(std::exchange(other.fileSize_, 0)), tocHash_(std::exchange(other.tocHash_, 0)),
      toc_(std::move(other.toc_)), scratch_(std::move(other.scratch_))
{
}

KpakReader& KpakReader::operator=(KpakReader&& other) noexcept
{
    if (this != &other) {
        close();
        path_ = std::move(other.path_);
        fd_ = std::exchange(other.fd_, -1);
        fileSize_ = std::exchange(other.fileSize_, 0);
        tocHash_ = std::exchange(other.tocHash_, 0);
        toc_ = std::move(other.toc_);
        scratch_ = std::move(other.scratch_);
    }
    return *this;
}

void KpakReader::close()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    fileSize_ = 0;
    toc_.reset();
}

KpakReader::Scratch& KpakReader::scratch() const
{
    if (!scratch_)
        scratch_ = std::make_unique<Scratch>();
    return *scratch_;
}

bool KpakReader::readAt(uint64_t offset, uint8_t* out, size_t length) const
{
    while (length > 0) {
        const ssize_t n = ::pread(fd_, out, length, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        out += n;
        offset += static_cast<uint64_t>(n);
        length -= static_cast<size_t>(n);
    }
    return true;
}

bool KpakReader::open(const std::string& path)
{
    close();
    path_ = path;
    tocHash_ = 0;
    const char* p = path.c_str();
    fd_ = openArchive(path, fileSize_);
    if (fd_ < 0) {
        KE_LOG(Pak, Error, "Cannot open package '%s'", p);
        return false;
    }
    uint8_t headerBytes[Kpak::k_headerSize];
    Kpak::Header header;
    if (!readAt(0, headerBytes, sizeof headerBytes)) {
        KE_LOG(Pak, Error, "Package '%s' is truncated: header could not be read", p);
        close();
        return false;
    }
    if (!Kpak::decodeHeader(headerBytes, header)) {
        KE_LOG(Pak, Error, "'%s' is not a KestrixEngine package (bad magic)", p);
        close();
        return false;
    }
    if (header.version < Kpak::k_minReadVersion || header.version > Kpak::k_maxReadVersion) {
        KE_LOG(Pak, Error,
               "Package '%s' has version %u, this build reads versions %u to %u — re-export the project", p,
               header.version, Kpak::k_minReadVersion, Kpak::k_maxReadVersion);
        close();
        return false;
    }
    auto refuseOutOfMemory = [&] {
        KE_LOG(Pak, Error,
               "Package '%s' could not be mounted: out of memory for its %u-entry table of contents", p,
               header.entryCount);
        close();
        return false;
    };
    // The table must fit in the file before anything is allocated for it.
    const uint64_t tocSize = uint64_t(header.entryCount) * Kpak::k_tocEntrySize;
    std::vector<uint8_t> tocBytes;
    bool present = tocSize <= fileSize_ - Kpak::k_headerSize;
    try {
        if (present) {
            tocBytes.resize(static_cast<size_t>(tocSize));
            present = readAt(Kpak::k_headerSize, tocBytes.data(), tocBytes.size());
        }
    } catch (const std::bad_alloc&) {
        return refuseOutOfMemory();
    }
    if (!present) {
        KE_LOG(Pak, Error,
               "Package '%s' is truncated: only part of the %u-entry table of contents is present", p,
               header.entryCount);
        close();
        return false;
    }
    if (Kpak::hash64ForVersion(header.version, tocBytes.data(), tocBytes.size()) != header.tocHash) {
        KE_LOG(Pak, Error,
               "Package '%s' has a corrupt table of contents (hash mismatch) — the file is damaged or was "
               "modified",
               p);
        close();
        return false;
    }
    try {
        auto toc = std::make_shared<Toc>();
        toc->tocHash = header.tocHash;
        toc->version = header.version;
        toc->entries.reserve(header.entryCount);
        for (uint32_t i = 0; i < header.entryCount; ++i)
            toc->entries.push_back(Kpak::decodeTocEntry(tocBytes.data() + size_t(i) * Kpak::k_tocEntrySize));
        toc_ = std::move(toc);
    } catch (const std::bad_alloc&) {
        return refuseOutOfMemory();
    }
    tocHash_ = header.tocHash;
    KE_LOG(Pak, Info, "Mounted package '%s': %u entry/-ies", p, header.entryCount);
    return true;
}

bool KpakReader::openShared(const std::string& path, std::shared_ptr<const Toc> toc)
{
    close();
    path_ = path;
    tocHash_ = 0;
    if (!toc)
        return false;
    fd_ = openArchive(path, fileSize_);
    if (fd_ < 0) {
        KE_LOG(Pak, Error, "Cannot open package '%s'", path.c_str());
        return false;
    }
    uint8_t headerBytes[Kpak::k_headerSize];
    Kpak::Header header;
    if (!readAt(0, headerBytes, sizeof headerBytes) || !Kpak::decodeHeader(headerBytes, header) ||
        header.version != toc->version || header.tocHash != toc->tocHash ||
        header.entryCount != toc->entries.size()) {
        KE_LOG(Pak, Warning, "Package '%s' changed since it was mounted (header differs)", path.c_str());
        close();
        return false;
    }
    tocHash_ = header.tocHash;
    toc_ = std::move(toc);
    return true;
}

const KpakReader::EntryMeta* KpakReader::find(const KE::UUID& uuid) const
{
    if (!toc_)
        return nullptr;
    const auto& entries = toc_->entries;
    const auto it = std::lower_bound(entries.begin(), entries.end(), uuid,
                                     [](const EntryMeta& e, const KE::UUID& id) { return e.uuid < id; });
    return it != entries.end() && it->uuid == uuid ? &*it : nullptr;
}

std::vector<KE::UUID> KpakReader::enumerate() const
{
    std::vector<KE::UUID> ids;
    if (toc_) {
        ids.reserve(toc_->entries.size());
        for (const EntryMeta& e : toc_->entries)
            ids.push_back(e.uuid);
    }
    return ids;
}

const KpakReader::EntryMeta* KpakReader::readStoredBytes(const KE::UUID& uuid, std::vector<uint8_t>& out,
                                                         const CancelPredicate& cancel, bool* cancelled) const
{
    const ull hi = uuid.hi, lo = uuid.lo;
    const EntryMeta* e = find(uuid);
    if (!e || fd_ < 0) {
        KE_LOG(Pak, Error, "Package read failed for %016llx%016llx: %s", hi, lo,
               e ? "the package file is not open" : "no such entry in this package");
        return nullptr;
    }
    if (e->storedSize > Kpak::k_maxEntrySize || e->originalSize > Kpak::k_maxEntrySize) {
        KE_LOG(Pak, Error,
               "Package entry %016llx%016llx declares an implausible size (stored %u, original %u) and "
               "was rejected",
               hi, lo, e->storedSize, e->originalSize);
        return nullptr;
    }
    if (e->offset > fileSize_ || e->storedSize > fileSize_ - e->offset) {
        KE_LOG(
            Pak, Error,
            "Package entry %016llx%016llx lies outside the file (offset %llu, %u stored byte(s), file size "
            "%llu) — the package is damaged",
            hi, lo, (ull)e->offset, e->storedSize, (ull)fileSize_);
        return nullptr;
    }
    if (e->offset > uint64_t(LLONG_MAX)) {
        KE_LOG(Pak, Error, "Package seek to offset %llu failed for entry %016llx%016llx", (ull)e->offset, hi,
               lo);
        return nullptr;
    }
    try {
        out.resize(e->storedSize);
    } catch (const std::bad_alloc&) {
        KE_LOG(Pak, Error, "Package entry %016llx%016llx could not be read: out of memory for %u byte(s)", hi,
               lo, e->storedSize);
        return nullptr;
    }
    const auto stop = [&] {
        if (!cancel || !cancel())
            return false;
        if (cancelled)
            *cancelled = true;
        releaseBytes(out);
        return true;
    };
    for (size_t done = 0; done < e->storedSize;) {
        if (done > 0 && stop())
            return nullptr;
        const size_t n = std::min(kReadChunk, e->storedSize - done);
        if (!readAt(e->offset + done, out.data() + done, n)) {
            KE_LOG(Pak, Error,
                   "Package read of %u byte(s) failed for entry %016llx%016llx — the file is truncated",
                   e->storedSize, hi, lo);
            return nullptr;
        }
        done += n;
    }
    if (stop())
        return nullptr;
    if (Kpak::hash64ForVersion(toc_->version, out.data(), out.size()) != e->contentHash) {
        KE_LOG(Pak, Error, "Package entry %016llx%016llx failed its content hash check — the data is corrupt",
               hi, lo);
        return nullptr;
    }
    return e;
}

bool KpakReader::readStoredEntry(const KE::UUID& uuid, StoredEntry& out) const
{
    const EntryMeta* e = readStoredBytes(uuid, out.bytes, {}, nullptr);
    if (!e)
        return false;
    out.originalSize = e->originalSize;
    out.codec = e->codec;
    out.flags = e->flags;
    out.nonce = e->nonce;
    out.contentHash = toc_->version == Kpak::k_version
                          ? e->contentHash
                          : Kpak::hash64ForVersion(Kpak::k_version, out.bytes.data(), out.bytes.size());
    return true;
}
