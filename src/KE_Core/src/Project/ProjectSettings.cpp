// The project settings record: limits, equality and the anti-cheat level names.

#include "Project/ProjectSettings.h"

#include "Project/ProjectSettingsFields.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace KE {
namespace {

using SettingsFields::FloatRange;
using SettingsFields::IntRange;

float clampFloat(float x, const FloatRange& r)
{
    if (std::isnan(x) || (r.replaceInfinity && std::isinf(x)))
        x = r.replacement;
    return std::clamp(x, r.lo, r.hi);
}

// x when it is finite, else the replacement.
float finiteOr(float x, float replacement)
{
    return std::isfinite(x) ? x : replacement;
}

void clampRule(ProjectAntiCheatRule& rule)
{
    rule.min = clampFloat(rule.min, FloatRange{-1e9f, 1e9f, 0.0f});
    rule.max = std::clamp(finiteOr(rule.max, 0.0f), rule.min, 1e9f);
    rule.maxPerSecond = std::clamp(finiteOr(rule.maxPerSecond, 0.0f), 0.0f, 1e9f);
    rule.level = kAntiCheatLevels[rule.levelIndex()];
}

// The nearest power of two; exactly halfway goes to the larger one.
int nearestPowerOfTwo(int value)
{
    int lower = 1;
    while (lower <= value / 2)
        lower *= 2;
    const int upper = lower * 2;
    return (value - lower < upper - value) ? lower : upper;
}

struct Clamper {
    void enter(const char*) {}
    void leave() {}
    void flag(const char*, bool&) {}
    void text(const char*, std::string&) {}
    void mode(const char*, bool&) {}
    void integer(const char*, IntRange r, int& x) { x = std::clamp(x, r.lo, r.hi); }
    void real(const char*, const FloatRange& r, float& x) { x = clampFloat(x, r); }
    void vector3(const char*, const FloatRange& r, glm::vec3& v)
    {
        for (int k = 0; k < 3; ++k)
            v[k] = clampFloat(v[k], r);
    }
    // Bits 1 to 5 are kept and "log" is always set.
    void responses(const char*, uint32_t& set) { set = (set & 62u) | 1u; }
    void rules(const char*, std::vector<ProjectAntiCheatRule>& rules)
    {
        if (rules.size() > ProjectAntiCheatSettings::kMaxRules)
            rules.resize(ProjectAntiCheatSettings::kMaxRules);
        for (ProjectAntiCheatRule& rule : rules)
            clampRule(rule);
    }
};

// Two floats within a relative 1e-6 (absolute below 1); a NaN equals nothing
// and an infinity only itself.
bool nearlyEqual(float a, float b)
{
    if (a == b)
        return true;
    if (!std::isfinite(a) || !std::isfinite(b))
        return false;
    const double da = a;
    const double db = b;
    return std::fabs(da - db) <= std::max({std::fabs(da), std::fabs(db), 1.0}) * 0.000001;
}

struct Comparer {
    bool equal = true;

    void enter(const char*) {}
    void leave() {}
    void flag(const char*, bool a, bool b) { equal = equal && a == b; }
    void mode(const char*, bool a, bool b) { equal = equal && a == b; }
    void text(const char*, const std::string& a, const std::string& b) { equal = equal && a == b; }
    void integer(const char*, IntRange, int a, int b) { equal = equal && a == b; }
    void responses(const char*, uint32_t a, uint32_t b) { equal = equal && a == b; }
    void real(const char*, const FloatRange&, float a, float b) { equal = equal && nearlyEqual(a, b); }
    void vector3(const char*, const FloatRange&, const glm::vec3& a, const glm::vec3& b)
    {
        for (int k = 0; k < 3; ++k)
            equal = equal && nearlyEqual(a[k], b[k]);
    }
    void rules(const char*, const std::vector<ProjectAntiCheatRule>& a,
               const std::vector<ProjectAntiCheatRule>& b)
    {
        if (a.size() != b.size()) {
            equal = false;
            return;
        }
        for (size_t i = 0; i < a.size() && equal; ++i)
            SettingsFields::visitRule(*this, a[i], b[i]);
    }
};

} // namespace

int ProjectAntiCheatRule::levelIndex() const
{
    for (int i = 0; i < static_cast<int>(std::size(kAntiCheatLevels)); ++i) {
        if (level == kAntiCheatLevels[i])
            return i;
    }
    return 0;
}

void ProjectSettings::clamp()
{
    Clamper clamper;
    SettingsFields::visitSettings(clamper, *this);

    shadows.resolution = nearestPowerOfTwo(shadows.resolution);
    std::string& mode = renderDefaults.windowMode;
    if (mode != "Windowed" && mode != "Fullscreen" && mode != "Borderless")
        mode = "Fullscreen";
    anticheat.score.confirmed = std::max(anticheat.score.confirmed, anticheat.score.suspect);
}

bool ProjectSettings::operator==(const ProjectSettings& other) const
{
    Comparer comparer;
    SettingsFields::visitSettings(comparer, *this, other);
    return comparer.equal;
}

bool ProjectSettings::isDefault() const
{
    return *this == ProjectSettings{};
}

} // namespace KE
