#pragma once
// Renderings shared by the library's log lines.

#include <cstddef>
#include <string>

namespace KE::Net::detail {

// "%zu B" below 1024, "%.1f KB" below 1 MiB, "%.1f MB" from there on.
std::string logBytes(size_t n);
// "<none>" when empty, the id itself up to 6 bytes, else its first 6 bytes and "…".
std::string logSessionId(const std::string& id);
// A secret only by its length: "<N chars>", or "<empty>".
std::string logSecretShape(const std::string& secret);

} // namespace KE::Net::detail
