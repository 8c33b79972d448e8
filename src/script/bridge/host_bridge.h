// The host bridge: connects a Registry to an executer.
//
// HostBridge registers every function of the registry as a native of the executer (the first
// registration of a name stays, so the built-ins cannot be replaced), resolves "class:" imports
// against the registry's classes, and answers the class check of the arithmetic ("is"). Create
// it before loading a script and keep it (and the registry) alive while the executer runs:
//
//     TPSExec exec;                       // built-ins: registerBuiltins(exec) or HostBridge
//     Registry registry;
//     registerMath(registry); ...
//     HostBridge bridge(exec, registry);
//     exec.load(bytes);
//     setVariableToObject(exec, "CUBE", cube);
//     ScriptProcedure* onKey = procedureByName(exec, "ONKEYDOWN");
//
// Script procedures become native callables through procedureAsCallback: one record per
// procedure number, kept until the executer is cleared. Running one pushes a barrier frame, so
// an error inside it ends only that procedure and comes back to the native caller as an
// exception (the script's exception object, or EPSException with the error text) while the
// outer run's exception frames stay as they were.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "script/arith.h"
#include "script/bridge/registry.h"
#include "script/exec.h"

namespace kx::script {

class HostBridge final : public ClassChecker {
  public:
    HostBridge(TPSExec& exec, const Registry& registry);
    ~HostBridge() override;
    HostBridge(const HostBridge&) = delete;
    HostBridge& operator=(const HostBridge&) = delete;

    const Registry& registry() const { return registry_; }
    TPSExec& exec() const { return exec_; }

    // `object` is the word of a Class cell: an object reference. A freed object raises an error.
    bool isInstanceOf(void* object, std::string_view className) const override;

  private:
    TPSExec& exec_;
    const Registry& registry_;
};

// The callable for an internal procedure; null for number 0, all bits set, an external or a
// missing procedure. Asking twice gives the same record.
ScriptProcedure* procedureAsCallback(TPSExec& exec, std::uint32_t procNo);
// The callable for the exported internal procedure of that name; null when there is none.
ScriptProcedure* procedureByName(TPSExec& exec, std::string_view name);
// Why the script procedure cannot take the arguments native code passes it (and give the result it
// wants), as "it takes 2 parameters, the event passes 1"; empty when it fits. Running a procedure
// that does not fit raises an error with this reason.
std::string callbackMismatch(const ScriptProcedure& procedure, const std::vector<NativeType>& params,
                             const NativeType& result = {});

// Stores the object into the exported global variable of that name when it is a Class
// variable; answers whether the name was found (a variable of another type stays unchanged).
bool setVariableToObject(TPSExec& exec, std::string_view name, core::TObject* object);

}  // namespace kx::script
