// The verbosity filter text of KE::Log: parsing ("Render=debug;
// net = warn") and printing the current filter back.

#include "Diagnostics/Log.h"

#include <cctype>
#include <string>
#include <string_view>

namespace KE::Log {
namespace {

std::string_view trim(std::string_view text)
{
    while (!text.empty() && isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

bool isAllCategories(const std::string& name)
{
    if (name == "*")
        return true;
    return name.size() == 3 && tolower(static_cast<unsigned char>(name[0])) == 'a' &&
           tolower(static_cast<unsigned char>(name[1])) == 'l' &&
           tolower(static_cast<unsigned char>(name[2])) == 'l';
}

void applyPiece(std::string_view piece)
{
    const std::string whole(piece);
    const size_t eq = piece.find('=');
    if (eq == std::string_view::npos) {
        LogLevel level;
        if (levelFromName(whole.c_str(), level))
            setVerbosity(level);
        else
            KE_LOG(Config, Warning, "Log verbosity spec: unknown entry '%s'", whole.c_str());
        return;
    }
    const std::string name(trim(piece.substr(0, eq)));
    const std::string value(trim(piece.substr(eq + 1)));
    LogLevel level;
    if (!levelFromName(value.c_str(), level)) {
        KE_LOG(Config, Warning, "Log verbosity spec: unknown level '%s' in '%s'", value.c_str(),
               whole.c_str());
        return;
    }
    if (isAllCategories(name)) {
        setVerbosity(level);
        return;
    }
    Cat cat;
    if (!categoryFromName(name.c_str(), cat)) {
        KE_LOG(Config, Warning, "Log verbosity spec: unknown category '%s'", name.c_str());
        return;
    }
    setVerbosity(cat, level);
}

} // namespace

void configureFromString(const char* spec)
{
    if (!spec || !*spec)
        return;
    std::string_view rest(spec);
    while (true) {
        const size_t cut = rest.find_first_of(",;");
        const std::string_view piece = trim(rest.substr(0, cut));
        if (!piece.empty())
            applyPiece(piece);
        if (cut == std::string_view::npos)
            break;
        rest.remove_prefix(cut + 1);
    }
}

std::string verbositySpec()
{
    std::string spec;
    for (int i = 0; i < kCategoryCount; ++i) {
        const Cat cat = static_cast<Cat>(i);
        const LogLevel level = verbosity(cat);
        if (level == LogLevel::Info)
            continue;
        if (!spec.empty())
            spec += ',';
        spec += categoryName(cat);
        spec += '=';
        spec += levelName(level);
    }
    return spec;
}

} // namespace KE::Log
