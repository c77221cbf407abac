// The entry points of a package module, the same for every deliverable. They are
// the only symbols a module exports.

#include "u_Lumivex.h"

#define LUMIVEX_ENTRY extern "C" __attribute__((visibility("default")))

// Start-up only sets the unit state to its initial values.
LUMIVEX_ENTRY void Initialize() {
    Lumivex::Initialization();
}

LUMIVEX_ENTRY void Register() {
    Lumivex::Register();
}

// Unit finalization in reverse order of start-up: u_Lumivex first, and the only
// one that does anything.
LUMIVEX_ENTRY void Finalize() {
    Lumivex::Finalization();
}
