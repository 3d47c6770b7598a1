#include "Platform/ProjectWriteGate.h"

#include <atomic>
#include <deque>
#include <mutex>

namespace KE {

namespace {

struct Gate {
    ProjectWriteGate::LockedFn locked;
    ProjectWriteGate::RefusedFn onRefused;
};

// Gates are never freed, so a published pointer stays valid for the life of
// the process and readers need no lock. The list is deliberately leaked: a
// writer on another thread may still consult the gate during static
// destruction.
std::mutex& installMutex()
{
    static auto* mutex = new std::mutex;
    return *mutex;
}

std::deque<Gate>& installedGates()
{
    static auto* gates = new std::deque<Gate>;
    return *gates;
}

std::atomic<const Gate*> g_active{nullptr};

bool activeGateLocked(const Gate*& gate)
{
    gate = g_active.load(std::memory_order_acquire);
    return gate && gate->locked && gate->locked();
}

} // namespace

void ProjectWriteGate::install(LockedFn locked, RefusedFn onRefused)
{
    std::lock_guard lock(installMutex());
    const Gate& gate = installedGates().emplace_back(Gate{locked, onRefused});
    g_active.store(&gate, std::memory_order_release);
}

bool ProjectWriteGate::locked()
{
    const Gate* gate = nullptr;
    return activeGateLocked(gate);
}

bool ProjectWriteGate::refuse(const char* action)
{
    const Gate* gate = nullptr;
    if (!activeGateLocked(gate))
        return false;
    if (gate->onRefused)
        gate->onRefused(action);
    return true;
}

} // namespace KE
