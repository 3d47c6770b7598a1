#include "Net/NetLog.h"

#include <cstdio>

namespace KE::Net::detail {

std::string logBytes(size_t n)
{
    char text[48];
    if (n < 1024)
        std::snprintf(text, sizeof text, "%zu B", n);
    else if (n < 1048576)
        std::snprintf(text, sizeof text, "%.1f KB", static_cast<double>(n) / 1024.0);
    else
        std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(n) / 1048576.0);
    return text;
}

std::string logSessionId(const std::string& id)
{
    if (id.empty())
        return "<none>";
    if (id.size() <= 6)
        return id;
    return id.substr(0, 6) + "\xE2\x80\xA6";
}

std::string logSecretShape(const std::string& secret)
{
    if (secret.empty())
        return "<empty>";
    return "<" + std::to_string(secret.size()) + " chars>";
}

} // namespace KE::Net::detail
