#pragma once
// KE::DynLib — one shared library opened at run time. Move-only: the handle
// has exactly one owner, and the owner closes it.

#include <filesystem>
#include <string>

namespace KE {

class DynLib {
public:
    DynLib() = default;
    ~DynLib();
    DynLib(DynLib&& other) noexcept;
    DynLib& operator=(DynLib&& other) noexcept;
    DynLib(const DynLib&) = delete;
    DynLib& operator=(const DynLib&) = delete;

    // Closes the current library, then opens `path` with every symbol bound at
    // once and none made visible to later loads. Returns whether a library is
    // open now; failures are logged.
    bool load(const std::filesystem::path& path);
    // The symbol's address, or null (logged) when nothing is loaded or the
    // library lacks it.
    void* getSymbol(const std::string& name) const;
    // Closes the library; returns the loader's result, 0 when none was open.
    int unload();
    bool isLoaded() const { return handle_ != nullptr; }

private:
    void* handle_ = nullptr;
};

} // namespace KE
