// Cell file bytes: parsing them, and the plain file reader and writer that
// resolve cell paths against a folder.

#include "KestrixScene/CellSplit.h"
#include "KestrixScene/SceneSerializer.h"
#include "WorldCells/CellDocuments.h"

#include "ContentManager/AtomicFileReplace.h"

#include <fstream>
#include <system_error>

namespace KE {

nlohmann::json cells::parseCellDocument(const std::vector<uint8_t>& bytes)
{
    size_t at = 0;
    while (at < bytes.size() &&
           (bytes[at] == ' ' || bytes[at] == '\t' || bytes[at] == '\n' || bytes[at] == '\r'))
        ++at;
    if (at < bytes.size() && bytes[at] == '{')
        return parseSceneText(std::string(bytes.begin(), bytes.end()), kParallelParseBytes);
    return parseSceneCbor(bytes, kParallelParseBytes);
}

CellFileWriter cellFileWriter(const std::filesystem::path& folder)
{
    return [folder](const std::string& path, const std::string& text) {
        const std::filesystem::path target = folder / path;
        std::error_code ec;
        std::filesystem::create_directories(target.parent_path(), ec);
        return replaceFileAtomically(target, text);
    };
}

CellFileReader cellFileReader(const std::filesystem::path& folder)
{
    return [folder](const std::string& path, std::vector<uint8_t>& bytes) {
        std::ifstream in(folder / path, std::ios::binary);
        if (!in)
            return false;
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return !in.bad();
    };
}

} // namespace KE
