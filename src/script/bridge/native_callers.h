// The native handlers the bridge installs in procedure records: the typed caller of registered
// functions and the callers of class members. Each reads its declaration bytes, checks them
// against the C++ signature, wraps the stack cells in a NativeFrame and calls the thunk.
// Data1 of the record is the registry entry (FunctionEntry or ClassMember); Data2 the HostBridge.
#pragma once

#include "script/exec.h"

namespace kx::script {

bool typedCaller(TPSExec& exec, TPSExternalProcRec& proc, TPSStack& globals, TPSStack& stack);
bool methodCaller(TPSExec& exec, TPSExternalProcRec& proc, TPSStack& globals, TPSStack& stack);
bool constructorCaller(TPSExec& exec, TPSExternalProcRec& proc, TPSStack& globals, TPSStack& stack);
bool propertyReader(TPSExec& exec, TPSExternalProcRec& proc, TPSStack& globals, TPSStack& stack);
bool propertyWriter(TPSExec& exec, TPSExternalProcRec& proc, TPSStack& globals, TPSStack& stack);
bool setToNullCaller(TPSExec& exec, TPSExternalProcRec& proc, TPSStack& globals, TPSStack& stack);
bool classCastCaller(TPSExec& exec, TPSExternalProcRec& proc, TPSStack& globals, TPSStack& stack);
// CallVar of a procedure value naming a native procedure: the parameters lie as for a function
// call (the result reference on top), described by the procedure type's declaration bytes.
bool nativeProcedureCaller(TPSExec& exec, const TPSTypeRec_ProcPtr& type, void* object, void* code,
                           TPSStack& stack);

}  // namespace kx::script
