#pragma once
// KE::ProjectWriteGate — a process-wide switch through which the host program
// can keep the open project read-only for a while (for instance during an
// export). Writers call `refuse` right before writing a project file and
// abandon the write when it returns true; the gate's notifier tells the user
// why. Without an installed gate every write proceeds.

namespace KE {

class ProjectWriteGate {
public:
    using LockedFn = bool (*)();
    using RefusedFn = void (*)(const char* action);

    ProjectWriteGate() = delete;

    // Makes a new gate the active one. Earlier gates stay alive but are no
    // longer consulted. Either function may be null.
    static void install(LockedFn locked, RefusedFn onRefused);
    // Whether the active gate locks project writes now; notifies nobody.
    static bool locked();
    // True when the write described by `action` must not happen; the active
    // gate's notifier (if any) has then been told once.
    static bool refuse(const char* action);
};

} // namespace KE
