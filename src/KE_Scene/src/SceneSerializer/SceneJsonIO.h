#pragma once
// Whole-document text and CBOR conversion, file reading and writing, and the
// release of parsed documents on a worker. The JSON library's parser and
// writers are instantiated only behind these functions.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// Scene JSON text: indent 4, sorted keys, UTF-8 kept, no final newline.
// Throws nlohmann::json::type_error for a string that is not valid UTF-8.
std::string dumpSceneText(const nlohmann::json& document);
// Compact JSON text (no spaces). Throws like dumpSceneText.
std::string dumpCompactText(const nlohmann::json& value);
// CBOR as the JSON library writes it.
std::vector<uint8_t> dumpSceneCbor(const nlohmann::json& document);
// Strict parses without exceptions for invalid input: the discarded value then.
nlohmann::json parseJsonText(const char* begin, const char* end);
nlohmann::json parseCborBytes(const uint8_t* begin, const uint8_t* end);

// Reads a whole file; false when it cannot be opened, sized or read.
bool readWholeFile(const std::filesystem::path& path, std::vector<uint8_t>& out);
bool readWholeFile(const std::filesystem::path& path, std::string& out);

// Writes "<path>.tmp" and renames it over the path; on failure the temporary
// file is removed and the path is left as it was.
enum class FileWriteResult { Written, CannotOpen, WriteFailed };
FileWriteResult writeFileAtomically(const std::filesystem::path& path, const void* data, size_t size);

// Takes the document over (leaving null) and frees it on a pool worker.
void releaseOnWorker(nlohmann::json& document);
