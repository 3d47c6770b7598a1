#pragma once
// The integrity manifest a multiplayer game compares between host and guests:
// the SHA-256 of the executable and of the shared libraries beside it, and the
// table-of-contents hash of every mounted content archive.

#include <cstdint>
#include <string>
#include <vector>

namespace KE::Integrity {

enum class FileKind : uint8_t { Executable = 0, Library = 1, Pak = 2 };

struct Entry {
    FileKind kind = FileKind::Executable;
    std::string path;   // file name only (executable, libraries); the archive's name (paks)
    std::string digest; // 64 hex digits (SHA-256) or 16 (an archive's hash)
};

// Sorted by entryLess.
using Manifest = std::vector<Entry>;

struct PakInfo {
    std::string name;
    uint64_t tocHash = 0;
};

struct Inputs {
    std::string executable; // empty: no executable entry
    std::vector<std::string> libraryDirs;
    std::vector<PakInfo> paks;
};

enum class DifferenceKind : uint8_t { Differs = 0, MissingOnClient = 1, NotInBuild = 2 };

struct Difference {
    DifferenceKind kind = DifferenceKind::Differs;
    FileKind fileKind = FileKind::Executable;
    std::string path;
};

// By kind (executable, library, pak), then path byte by byte.
bool entryLess(const Entry& a, const Entry& b);

// The running executable's resolved path; empty when it cannot be found.
std::string currentExecutablePath();

// Hashes the executable and the libraries directly in each folder (the first
// folder naming a library wins) and adds the archives; unreadable files are
// left out with a warning.
Manifest probe(const Inputs& inputs);

// Whether a manifest is well formed: known kinds, a bare file name for the
// executable and libraries, a non-empty name for archives, lower-case hex
// digests of the right length (64, or 16 for archives), no entry twice. On
// false `reason` (when given) names the first problem, without a final period.
bool checkManifest(const Manifest& manifest, std::string* reason = nullptr);

// Every difference, in manifest order; `reference` is the host's manifest.
std::vector<Difference> compare(const Manifest& reference, const Manifest& other);

// "library libgame.so differs", "pak Game.kpak missing on client", ...
std::string describe(const Difference& difference);

const char* fileKindName(FileKind kind);

} // namespace KE::Integrity
