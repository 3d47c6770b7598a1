#include "Platform/DynLib.h"

#include "Diagnostics/Log.h"

#include <dlfcn.h>
#include <utility>

namespace KE {

DynLib::~DynLib()
{
    unload();
}

DynLib::DynLib(DynLib&& other) noexcept : handle_(std::exchange(other.handle_, nullptr))
{
}

DynLib& DynLib::operator=(DynLib&& other) noexcept
{
    if (this != &other) {
        unload();
        handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
}

bool DynLib::load(const std::filesystem::path& path)
{
    unload();
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        const char* reason = dlerror();
        KE_LOG(Platform, Error, "dlopen('%s') failed: %s", path.c_str(), reason ? reason : "unknown error");
        return false;
    }
    KE_LOG(Platform, Info, "Loaded dynamic library '%s'", path.c_str());
    return true;
}

void* DynLib::getSymbol(const std::string& name) const
{
    if (!handle_) {
        KE_LOG(Platform, Warning, "getSymbol('%s') on a library that is not loaded", name.c_str());
        return nullptr;
    }
    void* symbol = dlsym(handle_, name.c_str());
    if (!symbol)
        KE_LOG(Platform, Error, "Symbol '%s' not found in the loaded library", name.c_str());
    return symbol;
}

int DynLib::unload()
{
    if (!handle_)
        return 0;
    return dlclose(std::exchange(handle_, nullptr));
}

} // namespace KE
