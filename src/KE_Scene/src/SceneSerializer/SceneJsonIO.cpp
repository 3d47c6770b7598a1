// Text and CBOR conversion of whole documents, file reading, atomic file
// writing and the release of parsed documents on a pool worker. The JSON
// library's parser and writers are instantiated here only.

#include "SceneSerializer/SceneJsonIO.h"

#include "JobSystem/ThreadPool.h"

#include <cstdio>
#include <fstream>
#include <memory>
#include <system_error>

using json = nlohmann::json;

std::string dumpSceneText(const json& document)
{
    return document.dump(4, ' ', false);
}

std::string dumpCompactText(const json& value)
{
    return value.dump();
}

std::vector<uint8_t> dumpSceneCbor(const json& document)
{
    return json::to_cbor(document);
}

json parseJsonText(const char* begin, const char* end)
{
    return json::parse(begin, end, nullptr, false);
}

json parseCborBytes(const uint8_t* begin, const uint8_t* end)
{
    return json::from_cbor(begin, end, true, false);
}

namespace {

template <typename Buffer>
bool readWhole(const std::filesystem::path& path, Buffer& out)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in.is_open())
        return false;
    const std::streamoff size = in.tellg();
    if (size < 0)
        return false;
    out.resize(static_cast<size_t>(size));
    in.seekg(0, std::ios::beg);
    if (size > 0)
        in.read(reinterpret_cast<char*>(out.data()), size);
    return !in.fail() && !in.bad();
}

} // namespace

bool readWholeFile(const std::filesystem::path& path, std::vector<uint8_t>& out)
{
    return readWhole(path, out);
}

bool readWholeFile(const std::filesystem::path& path, std::string& out)
{
    return readWhole(path, out);
}

FileWriteResult writeFileAtomically(const std::filesystem::path& path, const void* data, size_t size)
{
    std::filesystem::path tmp = path;
    tmp += ".tmp";
    std::FILE* file = std::fopen(tmp.c_str(), "wb");
    if (!file)
        return FileWriteResult::CannotOpen;
    bool ok = size == 0 || std::fwrite(data, 1, size, file) == size;
    ok = std::fflush(file) == 0 && ok;
    ok = std::fclose(file) == 0 && ok;
    if (ok) {
        std::error_code ec;
        std::filesystem::rename(tmp, path, ec);
        ok = !ec;
    }
    if (!ok) {
        std::error_code ignored;
        std::filesystem::remove(tmp, ignored);
        return FileWriteResult::WriteFailed;
    }
    return FileWriteResult::Written;
}

void releaseOnWorker(json& document)
{
    auto holder = std::make_shared<json>(std::move(document));
    document = nullptr;
    globalPool().enqueue([holder]() mutable { holder.reset(); }, "SceneJsonRelease", KE::JobPriority::Low, 1);
}
