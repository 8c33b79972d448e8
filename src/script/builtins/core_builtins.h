// The built-in procedures every executer has: strings, numbers, variants, dynamic arrays and the
// script exception functions. They read the call stack directly (the string built-ins share one
// handler whose Data1 is the built-in's index) because several take untyped var parameters.
#pragma once

namespace kx::script {

class Registry;
class TPSExec;

// Registers them on an executer directly (hosts without a registry, engine tests, `kx run`).
void registerCoreBuiltins(TPSExec& exec);
// Registers them in a registry, so the compiler and `kx imports` see their declarations.
void registerCoreBuiltins(Registry& registry);

}  // namespace kx::script
