// TPSExec: the script executer. It loads a compiled script into its tables (types, procedures,
// global variables, exported names), binds imports to registered natives, runs the main
// procedure or any procedure on behalf of native code (re-entrantly), and records errors with
// the procedure and code position where they happened.
//
// Typical host use:
//     TPSExec exec;
//     exec.registerNative("WRITELN", writeln, nullptr, nullptr);
//     if (!exec.load(bytes)) fail(exec.lastErrorText());
//     if (!exec.run()) fail(exec.lastErrorText());
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "script/errors.h"
#include "script/stack.h"
#include "script/types.h"

namespace kx::script {

class TPSExec;
class ClassChecker;
struct TPSExternalProcRec;
struct FastCode;

// A native handler: receives the executer, the record being called, the global variables and
// the call stack. The caller pushed the parameters from the last to the first (so the first
// parameter lies highest), for a method the object above them, and for a function a Pointer to
// the result variable on top; by-reference parameters are Pointer cells. The handler leaves the
// stack as it found it. It answers false to fail the call (CouldNotCallProc unless it recorded
// an error); it may also record an error or raise an exception, which the engine translates
// and hands to the script's exception frames like any other error.
using TPSProcHandler = bool (*)(TPSExec& exec, TPSExternalProcRec& proc, TPSStack& globals, TPSStack& stack);
// Resolves an import whose name is empty ("prefix:text" declaration); answers true when it
// filled the record's handler (and may change its name and declaration).
using TPSSpecialImport = bool (*)(TPSExec& exec, TPSExternalProcRec& proc, void* tag);
// Called for every attribute of a loaded script whose name matches; false fails the load.
using TPSAttributeHandler = bool (*)(TPSExec& exec, const TPSRuntimeAttribute& attribute);
// Calls a native method reached through a ProcPtr value (number 0, object and code set), with
// the parameters on the call stack as described by the procedure type's declaration bytes.
using TPSNativeMethodCaller = bool (*)(TPSExec& exec, const TPSTypeRec_ProcPtr& type, void* object,
                                       void* code, TPSStack& stack);
// The per-instruction hook, called before every instruction.
using TPSRunLineHook = void (*)(TPSExec& exec, void* userData);
// Release routine of a resource attached to the executer; called on clear and destruction.
using TPSResourceRelease = void (*)(TPSExec& exec, void* data);

enum class TPSStatus : uint8_t { NotLoaded = 0, Loaded = 1, Running = 2, Paused = 3 };

constexpr uint32_t kNone = 0xFFFFFFFF;

struct TPSProcRec {
    explicit TPSProcRec(bool external) : isExternal(external) {}
    virtual ~TPSProcRec() = default;
    TPSProcRec(const TPSProcRec&) = delete;
    TPSProcRec& operator=(const TPSProcRec&) = delete;
    const bool isExternal;
    TPSRuntimeAttributes attributes;
};

struct TPSInternalProcRec : TPSProcRec {
    TPSInternalProcRec();
    ~TPSInternalProcRec() override;
    std::vector<uint8_t> code;  // own copy of the code bytes, never empty
    std::string exportName;
    uint32_t exportNameHash = 0;
    std::string exportDecl;
    std::unique_ptr<FastCode> fastCode;  // the interpreter's pre-decoded form, built at load
};

struct TPSExternalProcRec : TPSProcRec {
    TPSExternalProcRec() : TPSProcRec(true) {}
    std::string name;
    std::string decl;
    TPSProcHandler handler = nullptr;
    void* data1 = nullptr;
    void* data2 = nullptr;
};

struct TPSExportedVar {
    std::string name;
    uint32_t nameHash = 0;
    uint32_t varNo = 0;
};

// A value handed to runProc: the address of its bytes and its type.
struct TPSValueRef {
    void* data = nullptr;
    const TPSTypeRec* type = nullptr;
};

struct TPSError {
    ErrorCode code = ErrorCode::NoError;
    std::string param;
    uint32_t procNo = kNone;
    uint32_t position = kNone;
    std::exception_ptr object;
};

struct ExceptionFrame {
    const TPSInternalProcRec* proc;  // null for a barrier frame pushed by the bridge
    uint32_t stackBase;
    uint32_t stackSize;
    uint32_t finallyAt;
    uint32_t exceptAt;
    uint32_t secondFinallyAt;
    uint32_t endAt;
    // The Ret position waiting for a finally block of this frame to end; kNone when none.
    uint32_t pendingExit;
};

class TPSExec {
  public:
    TPSExec();
    virtual ~TPSExec();
    TPSExec(const TPSExec&) = delete;
    TPSExec& operator=(const TPSExec&) = delete;

    // ---- registration (before load) ----
    // Adds a native by name (upper-cased); false and no change when the name exists already.
    bool registerNative(std::string_view name, TPSProcHandler handler, void* data1, void* data2);
    // Native registered under the name (any case), or null.
    const TPSExternalProcRec* findNative(std::string_view name) const;
    void addSpecialImport(std::string_view prefix, TPSSpecialImport resolver, void* tag);
    void registerAttributeHandler(std::string_view name, TPSAttributeHandler handler);
    void setClassChecker(const ClassChecker* checker) { classChecker_ = checker; }
    const ClassChecker* classChecker() const { return classChecker_; }
    void setNativeMethodCaller(TPSNativeMethodCaller caller) { nativeMethodCaller_ = caller; }
    // Pre-decoded procedures speed up the common instructions without changing behaviour; off
    // runs everything through the byte interpreter (the tests run both ways).
    void setPredecoding(bool on) { predecoding_ = on; }

    // ---- loading ----
    virtual bool load(std::string_view bytes);
    // Frees every loaded table, exception frames and attached resources; status NotLoaded.
    virtual void clear();
    // Binds an external procedure to a native; the default searches the registered natives, then
    // the special imports. Records CannotImport and answers false when nothing fits.
    virtual bool resolveImport(TPSExternalProcRec& proc);

    // ---- running ----
    // Runs the main procedure from Loaded, or continues from Paused. True when the run ended
    // without a recorded error.
    bool run();
    // Runs one internal procedure from native code; params in order, each passed by reference.
    bool runProc(uint32_t procNo, std::span<const TPSValueRef> params);
    virtual void stop();
    virtual void pause();
    // In status Loaded: empties the stacks and re-initialises every global variable.
    virtual void resetGlobals();
    // The hook is called before every instruction. A hook that only polls, doing nothing while a
    // flag of its own is clear, names that flag as `due`: the engine then reads the flag only at
    // safe points (after calls, returns and jumps back; see interpreter.h) and calls the hook
    // there while it is set. Events it runs still come between two instructions, and no run of
    // code lasts long without a look at the flag, but the script runs at full speed.
    void setRunLineHook(TPSRunLineHook hook, void* userData = nullptr,
                        const std::atomic<bool>* due = nullptr) {
        hook_ = hook;
        hookData_ = userData;
        hookDue_ = due;
        ++hookSerial_;
    }
    TPSRunLineHook runLineHook() const { return hook_; }
    const std::atomic<bool>* runLineHookDue() const { return hookDue_; }
    void* runLineHookData() const { return hookData_; }

    // ---- errors ----
    // Records an error at the current procedure and position, then hands it to the innermost
    // exception frame (or pauses the run when none takes it).
    virtual void recordError(ErrorCode code, std::string_view param, std::exception_ptr object = {});
    // The same with an explicit procedure number and position (re-raising a stored error).
    void recordErrorAt(ErrorCode code, std::string_view param, uint32_t procNo, uint32_t position,
                       std::exception_ptr object);
    // Translates a caught exception into an error code and records it.
    void recordException(std::exception_ptr exception);
    // The recorded position is the code offset the interpreter had read up to when the error
    // was recorded: inside the failing instruction for operand and type errors, just after a
    // Call instruction for errors of the called native. Map it to the instruction that starts
    // at or before position - 1.
    const TPSError& lastError() const { return lastError_; }
    ErrorCode lastErrorCode() const { return lastError_.code; }
    const std::string& lastErrorParam() const { return lastError_.param; }
    uint32_t lastErrorProc() const { return lastError_.procNo; }
    uint32_t lastErrorPosition() const { return lastError_.position; }
    std::string lastErrorText() const { return errorText(lastError_.code, lastError_.param); }
    // Takes the stored exception object out of the executer.
    std::exception_ptr takeExceptionObject();
    // Puts back an error saved before a nested run (which starts by clearing it), so a finally or
    // except block that ran an event procedure still has its pending error. Records nothing and
    // unwinds nothing.
    void restoreLastError(TPSError error) { lastError_ = std::move(error); }

    // ---- exception frames for the bridge ----
    // Pushes a barrier frame (no procedure, current stack base and size); answers its depth.
    std::size_t pushBarrierFrame();
    // Removes the frame at that depth (and any above it) when it is still that barrier.
    void removeBarrierFrame(std::size_t depth);
    std::size_t exceptionFrameCount() const { return frames_.size(); }

    // ---- tables ----
    TPSStatus status() const { return status_; }
    uint32_t mainProcNo() const { return mainProc_; }
    uint32_t typeCount() const { return static_cast<uint32_t>(types_.size()); }
    const TPSTypeRec* type(uint32_t index) const {
        return index < types_.size() ? types_[index].get() : nullptr;
    }
    uint32_t procCount() const { return static_cast<uint32_t>(procs_.size()); }
    TPSProcRec* proc(uint32_t index) const { return index < procs_.size() ? procs_[index].get() : nullptr; }
    uint32_t globalCount() const { return globals_.count(); }
    TPSCell* global(uint32_t index) const { return globals_.item(index); }
    TPSStack& globals() { return globals_; }
    TPSStack& stack() { return stack_; }
    const TPSStack& stack() const { return stack_; }
    const std::vector<TPSExportedVar>& exportedVars() const { return exportedVars_; }

    // Number of the last internal procedure exported under the name (any case), or -1.
    int64_t findProc(std::string_view name) const;
    // Number of the global variable exported under the name (any case), or -1.
    int64_t findVar(std::string_view name) const;
    // First type of that base type at or after index `from`, or null; findTypeIndex gives its
    // number or -1.
    const TPSTypeRec* findType(BaseType base, uint32_t from = 0) const;
    int64_t findTypeIndex(BaseType base, uint32_t from = 0) const;
    // Number of a procedure record, or kNone.
    uint32_t procNumber(const TPSProcRec* proc) const;

    // The Pointer type used for PushVar, runProc and pointers the engine builds: the script's
    // first Pointer type, else an internal one.
    const TPSTypeRec* pointerTypeRec() const {
        return scriptPointerType_ ? scriptPointerType_ : &internalPointer_;
    }
    const TPSTypeRec* variantTypeRec() const { return &internalVariant_; }
    const TPSTypeRec* variantArrayTypeRec() const { return &internalVariantArray_; }
    const TPSTypeRec* returnAddressTypeRec() const { return &internalReturnAddress_; }

    // Where the running code is: current procedure number, code position, stack base.
    uint32_t currentProcNo() const { return procNumber(currentProc_); }
    uint32_t currentPosition() const { return position_; }
    uint32_t stackBase() const { return stackBase_; }

    // ---- resources released on clear ----
    void addResource(TPSResourceRelease release, void* data);
    // Data of the first resource with that release routine, or null.
    void* findResource(TPSResourceRelease release) const;

  private:
    friend class Interpreter;
    friend class Loader;

    struct NativeEntry {
        std::string name;
        uint32_t hash;
        TPSExternalProcRec rec;
    };
    struct SpecialImport {
        std::string prefix;
        uint32_t hash;
        TPSSpecialImport resolver;
        void* tag;
    };
    struct AttributeHandler {
        std::string name;
        uint32_t hash;
        TPSAttributeHandler handler;
    };
    struct Resource {
        TPSResourceRelease release;
        void* data;
    };

    void clearTables();
    void releaseResources();
    void unwindToHandler();
    void setCurrentProc(const TPSInternalProcRec* proc) {
        currentProc_ = proc;
        code_ = proc ? proc->code.data() : nullptr;
        codeLength_ = proc ? static_cast<uint32_t>(proc->code.size()) : 0;
    }

    // registries
    std::vector<std::unique_ptr<NativeEntry>> natives_;
    std::vector<SpecialImport> specialImports_;
    std::vector<AttributeHandler> attributeHandlers_;
    const ClassChecker* classChecker_ = nullptr;
    TPSNativeMethodCaller nativeMethodCaller_ = nullptr;

    // loaded tables
    std::vector<std::unique_ptr<TPSTypeRec>> types_;
    std::vector<std::unique_ptr<TPSProcRec>> procs_;
    std::vector<TPSExportedVar> exportedVars_;
    TPSStack globals_;
    uint32_t mainProc_ = kNone;
    const TPSTypeRec* scriptPointerType_ = nullptr;

    // internal types
    TPSTypeRec internalPointer_{BaseType::Pointer};
    TPSTypeRec internalVariant_{BaseType::Variant};
    TPSTypeRec_Array internalVariantArray_{&internalVariant_};
    TPSTypeRec internalReturnAddress_{BaseType::ReturnAddress};
    TPSTypeRec internalString_{BaseType::String};  // holds the text of PChar constants

    // run state
    TPSStatus status_ = TPSStatus::NotLoaded;
    TPSStatus statusOnRunEntry_ = TPSStatus::Loaded;
    const TPSInternalProcRec* currentProc_ = nullptr;
    const uint8_t* code_ = nullptr;
    uint32_t codeLength_ = 0;
    uint32_t position_ = 0;
    uint32_t stackBase_ = kNone;
    TPSStack stack_;
    TPSStack temps_;
    bool jumpFlag_ = false;
    std::vector<ExceptionFrame> frames_;
    TPSError lastError_;
    uint64_t errorSerial_ = 0;  // counts recorded errors, to see whether a native recorded one
    uint32_t runDepth_ = 0;     // nesting of run() calls (runProc from natives and hooks)
    uintptr_t nativeStackBase_ = 0;  // native stack position of the outermost run
    bool predecoding_ = true;
    TPSRunLineHook hook_ = nullptr;
    void* hookData_ = nullptr;
    const std::atomic<bool>* hookDue_ = nullptr;
    uint32_t hookSerial_ = 0;  // counts changes of the hook, so a running chain sees them
    std::vector<Resource> resources_;
};

}  // namespace kx::script
