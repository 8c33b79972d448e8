// Registration of a Registry on an executer, "class:" imports, script procedures as callbacks.
#include "script/bridge/host_bridge.h"

#include <charconv>
#include <memory>
#include <unordered_map>
#include <vector>

#include "script/bridge/native_callers.h"
#include "script/bridge/script_storage.h"
#include "script/bridge/value_io.h"
#include "script/values.h"

namespace kx::script {
namespace {

// "class:NAME|MEMBER|tail", "class:-" (set to null) and "class:+" (class cast).
bool resolveClassImport(TPSExec&, TPSExternalProcRec& proc, void* tag) {
    // The tag is the `this` that the HostBridge constructor gave to addSpecialImport.
    auto& bridge = *static_cast<HostBridge*>(tag);
    constexpr std::string_view kPrefix = "class:";
    const std::string_view decl = proc.decl;
    // Here substr shortens the range for a short text instead of throwing, so a declaration
    // shorter than the prefix is simply not handled.
    if (decl.substr(0, kPrefix.size()) != kPrefix) return false;
    const std::string_view rest = decl.substr(kPrefix.size());
    // These two forms name no class or member, so only the bridge is passed on, in data2.
    if (rest == "-" || rest == "+") {
        proc.handler = rest == "-" ? setToNullCaller : classCastCaller;
        proc.data2 = &bridge;
        return true;
    }
    const std::size_t first = rest.find('|');
    // A missing first separator is carried over into `second`, so the single test below covers
    // both. The tail may contain further separators, since only the first two are looked for.
    const std::size_t second = first == std::string_view::npos ? first : rest.find('|', first + 1);
    if (second == std::string_view::npos) return false;
    const ClassEntry* cls = bridge.registry().findClass(rest.substr(0, first));
    if (cls == nullptr) return false;
    std::string_view memberName = rest.substr(first + 1, second - first - 1);
    // A trailing "@" asks for the writer: "class:TFOO|BAR@|x" selects property BAR of TFOO for
    // writing and leaves "x" as the tail.
    const bool writing = !memberName.empty() && memberName.back() == '@';
    if (writing) memberName.remove_suffix(1);
    // Only the class's own members: a member registered on a parent is imported under it.
    const ClassMember* member = cls->ownMember(memberName);
    if (member == nullptr) return false;
    const bool property = member->kind == MemberKind::Property || member->kind == MemberKind::EventProperty;
    if (property) {
        // An import for a direction the property lacks fails here, while the script is being
        // loaded, and not at the first access.
        if (writing ? !member->canWrite() : !member->canRead()) return false;
        proc.handler = writing ? propertyWriter : propertyReader;
    } else if (writing) {
        // Only properties have a writer, so "@" after a method or constructor name is refused.
        return false;
    } else {
        proc.handler = member->isConstructor() ? constructorCaller : methodCaller;
    }
    // The handler receives the address of the registry's own member, so the registry must keep
    // that member in place for as long as the import can be called.
    proc.data1 = const_cast<ClassMember*>(member);
    proc.data2 = &bridge;
    proc.name = member->name;
    // `rest` is a view into proc.decl, so the tail is copied into a new string before the
    // assignment replaces the text. The views taken above must not be used after this line.
    proc.decl = std::string(rest.substr(second + 1));
    return true;
}

// The export declaration of an internal procedure: "-1 @37 !12 @39".
struct ExportDecl {
    std::int64_t resultType = -1;
    std::vector<std::pair<bool, std::uint32_t>> params;  // by reference, type number
};

// Reads the result type number first and then the parameters. "-1 @37 !12 @39" gives no result and
// the parameters (false, 37), (true, 12), (false, 39). On failure `out` may be partly filled, so
// callers must heed the return value.
bool parseExportDecl(std::string_view text, ExportDecl& out) {
    // Requires the digits to fill the whole item, so empty text, trailing characters and numbers
    // too large for the target type are all refused.
    auto number = [](std::string_view digits, auto& value) {
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        return error == std::errc{} && end == digits.data() + digits.size();
    };
    std::size_t pos = text.find(' ');
    if (!number(text.substr(0, pos), out.resultType)) return false;
    while (pos != std::string_view::npos) {
        const std::size_t start = pos + 1;
        pos = text.find(' ', start);
        const std::string_view item = text.substr(start, pos == std::string_view::npos ? pos : pos - start);
        // Two adjacent spaces or one at the end produce an empty item, which fails here along with
        // an unknown marker.
        if (item.size() < 2 || (item[0] != '@' && item[0] != '!' && item[0] != '%')) return false;
        std::uint32_t type = 0;
        if (!number(item.substr(1), type)) return false;
        out.params.emplace_back(item[0] != '@', type);
    }
    return true;
}

// Whether a script value of that type can take a C++ value of that kind, and give it back.
bool holdsNative(const NativeType& native, const TPSTypeRec& type) {
    const BaseType base = type.baseType;
    // Sets of at most 4 bytes are exchanged as integer masks, the same limit the declaration check
    // applies; larger ones fall under the Record case.
    const bool smallSet = base == BaseType::Set && type.realSize <= 4;
    switch (native.kind) {
        case ValueKind::Object:
            return base == BaseType::Class;
        case ValueKind::Single:
        case ValueKind::Double:
        case ValueKind::Extended:
            return base == BaseType::Single || base == BaseType::Double || base == BaseType::Extended ||
                   base == BaseType::Variant;
        case ValueKind::String:
        case ValueKind::PChar:
            return base == BaseType::String || base == BaseType::PChar || base == BaseType::Variant;
        case ValueKind::Record:
            // Block values need equal sizes, so a 32-byte C++ struct can go into a 32-byte set but
            // not into a shorter record.
            return (base == BaseType::Record || base == BaseType::StaticArray || base == BaseType::Set) &&
                   type.realSize == native.size;
        case ValueKind::Procedure:
            return base == BaseType::ProcPtr || base == BaseType::U32;
        case ValueKind::Variant:
            return true;
        case ValueKind::OpenArray:
        case ValueKind::Tagged:
        case ValueKind::Void:
            return false;
        default:  // integers, Boolean, characters, enumerations
            return isOrdinal32(base) || base == BaseType::S64 || base == BaseType::Char || smallSet ||
                   base == BaseType::Variant;
    }
}

std::string typeNameOf(const TPSTypeRec& type) {
    return type.exportName.empty() ? "a value of base type " + std::to_string(static_cast<int>(type.baseType))
                                   : type.exportName;
}

// Lets C++ call a script procedure through the ScriptProcedure interface. It keeps just the
// executer and the procedure number and looks the procedure up anew on each use. The executer must
// outlive it; procedureAsCallback arranges this by storing the record among the executer's
// resources.
class ScriptCallbackRecord final : public ScriptProcedure {
  public:
    ScriptCallbackRecord(TPSExec& exec, std::uint32_t procNo) : exec_(exec), procNo_(procNo) {}

    std::uint32_t procedureNumber() const override { return procNo_; }
    void invoke(std::vector<CallbackArg>& args, CallbackArg result) override;
    std::string mismatch(const std::vector<NativeType>& params, const NativeType& result) const;
    std::string name() const {
        const auto* proc = dynamic_cast<const TPSInternalProcRec*>(exec_.proc(procNo_));
        return proc != nullptr && !proc->exportName.empty() ? proc->exportName : "procedure " + std::to_string(procNo_);
    }

  private:
    const TPSTypeRec* typeOrFail(std::int64_t number) const {
        // The sign is tested before the cast, because a negative number would turn into a large
        // unsigned type number.
        const TPSTypeRec* type = number < 0 ? nullptr : exec_.type(static_cast<std::uint32_t>(number));
        if (type == nullptr) throw EScriptError("Invalid callback declaration");
        return type;
    }

    TPSExec& exec_;
    std::uint32_t procNo_;
};

// Returns an empty string for a fit, otherwise a clause that completes "... does not fit its
// event:". The count is compared before the types because the loop indexes both lists together.
std::string ScriptCallbackRecord::mismatch(const std::vector<NativeType>& params, const NativeType& result) const {
    const auto* proc = dynamic_cast<const TPSInternalProcRec*>(exec_.proc(procNo_));
    ExportDecl decl;
    if (proc == nullptr || !parseExportDecl(proc->exportDecl, decl)) return "its declaration cannot be read";
    if (decl.params.size() != params.size()) {
        return "it takes " + std::to_string(decl.params.size()) + " parameters, the event passes " +
               std::to_string(params.size());
    }
    // Only the missing result is an error. A script function may serve an event that wants none;
    // invoke then leaves its result unused.
    if (result.kind != ValueKind::Void && decl.resultType < 0) return "it is a procedure, the event wants a result";
    for (std::size_t i = 0; i < params.size(); ++i) {
        const TPSTypeRec* type = exec_.type(decl.params[i].second);
        if (type == nullptr || !holdsNative(params[i], *type)) {
            return "parameter " + std::to_string(i + 1) + " is " + (type ? typeNameOf(*type) : "of no type") +
                   ", which cannot take the event's " + valueKindName(params[i].kind);
        }
    }
    return {};
}

// Copies the C++ arguments into script values, runs the procedure on those and copies results back
// only after a successful run. A failure leaves as an EPSException.
void ScriptCallbackRecord::invoke(std::vector<CallbackArg>& args, CallbackArg result) {
    std::vector<NativeType> types;
    for (const CallbackArg& arg : args)
        types.push_back(arg.type);
    // Must precede the static_cast and the unchecked parse below: both rely on mismatch having
    // found an internal procedure with a readable declaration and the right number of parameters.
    if (const std::string reason = mismatch(types, result.type); !reason.empty())
        throw EScriptError(name() + " does not fit its event: " + reason);
    const auto* proc = static_cast<const TPSInternalProcRec*>(exec_.proc(procNo_));
    ExportDecl decl;
    parseExportDecl(proc->exportDecl, decl);
    // Each argument gets a value of the declared type; by-reference ones go back afterwards.
    std::vector<TPSHeapValue> values;
    // Makes room for the arguments and a possible result at once, so the values are not moved
    // while the vector is filled.
    values.reserve(args.size() + 1);
    for (std::size_t i = 0; i < args.size(); ++i) {
        const TPSTypeRec* type = typeOrFail(decl.params[i].second);
        values.emplace_back(type);
        // The value has the type the script declared, not the C++ one, so an int32 argument can
        // arrive in a 64-bit or Variant parameter.
        storeNative(args[i].type, args[i].storage, ValueRef{values.back().data(), type});
    }
    // Comes after the arguments so that values.back() is the result. When the event wants a
    // result, mismatch has already made sure that this entry exists.
    if (decl.resultType >= 0) values.emplace_back(typeOrFail(decl.resultType));
    // The procedure finds its parameters where a script caller puts them: last to first, then
    // the result on top.
    std::vector<TPSValueRef> refs;
    // The test comes before the decrement, so the unsigned index stops correctly at zero: three
    // arguments are pushed as values[2], values[1], values[0].
    for (std::size_t i = args.size(); i-- > 0;)
        refs.push_back({values[i].data(), values[i].type()});
    if (decl.resultType >= 0) refs.push_back({values.back().data(), values.back().type()});

    bool ok = false;
    // The outer run may be inside a finally or except block with an error pending; the nested
    // run starts by clearing the last error, so it is put back afterwards, however the run ends.
    struct PendingError {
        TPSExec& exec;
        TPSError error;
        // Runs when invoke is left, also by the throws below. By then the nested run's error has
        // been read, so putting the outer one back loses nothing.
        ~PendingError() { exec.restoreLastError(std::move(error)); }
    } pending{exec_, exec_.lastError()};
    {
        // The barrier goes away however the run ends, an exception included.
        struct Barrier {
            TPSExec& exec;
            std::size_t depth;
            ~Barrier() { exec.removeBarrierFrame(depth); }
        } barrier{exec_, exec_.pushBarrierFrame()};
        // The inner block ends right after the run, so the barrier frame is gone before the error
        // is examined or values are copied back.
        ok = exec_.runProc(procNo_, refs);
    }
    if (!ok) {
        // The error now travels as the exception; left recorded, it would also end the outer run
        // after a native caller handled it. It carries the engine's text and where the procedure
        // failed, as an error of the main procedure would; an exception object the script raised
        // rides along nested in it.
        std::exception_ptr object = exec_.takeExceptionObject();
        // Text, procedure and position are read here, while the nested run's error is still the
        // last one recorded.
        EPSException error(exec_.lastErrorText(), &exec_, exec_.lastErrorProc(), exec_.lastErrorPosition());
        if (!object) throw error;
        try {
            // std::throw_with_nested attaches the exception currently being handled, so the stored
            // object has to be thrown and caught again first.
            std::rethrow_exception(object);
        } catch (...) {
            std::throw_with_nested(error);
        }
    }
    // The C++ argument's flag decides what is copied back. A failed run has already thrown, so the
    // caller's variables do not receive half-finished values.
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i].type.byReference)
            loadNative(exec_, args[i].type, args[i].storage, ValueRef{values[i].data(), values[i].type()});
    }
    // Every directly returned result goes back, 64-bit ones included.
    if (result.type.kind != ValueKind::Void)
        loadNative(exec_, result.type, result.storage, ValueRef{values.back().data(), values.back().type()});
}

// Owns the callback records of one executer, keyed by procedure number. The pointers handed to C++
// stay valid until the table is deleted.
struct CallbackTable {
    std::unordered_map<std::uint32_t, std::unique_ptr<ScriptCallbackRecord>> records;
};

// Besides freeing the table, this function's address is the key by which procedureAsCallback finds
// it among the executer's resources.
void releaseCallbackTable(TPSExec&, void* data) {
    delete static_cast<CallbackTable*>(data);
}

}  // namespace

// Connects the registry to the executer: functions by name, class members through the "class"
// import. Addresses of the bridge and of registry entries are handed over, so both must stay alive
// and in place while scripts can call them.
HostBridge::HostBridge(TPSExec& exec, const Registry& registry) : exec_(exec), registry_(registry) {
    for (const FunctionEntry& entry : registry.functions()) {
        // A raw handler gets its own data pointer, whereas a typed function goes through
        // typedCaller, which receives the registry entry.
        if (entry.rawHandler != nullptr)
            exec.registerNative(entry.name, entry.rawHandler, entry.rawData, this);
        else
            exec.registerNative(entry.name, typedCaller, const_cast<FunctionEntry*>(&entry), this);
    }
    exec.addSpecialImport("class", resolveClassImport, this);
    exec.setClassChecker(this);
    exec.setNativeMethodCaller(nativeProcedureCaller);
    addStorageOwner(exec);
}

HostBridge::~HostBridge() {
    removeStorageOwner(exec_);
    // Clears the checker only if it is still this bridge, so one installed later on the same
    // executer stays in force.
    if (exec_.classChecker() == this) exec_.setClassChecker(nullptr);
}

bool HostBridge::isInstanceOf(void* object, std::string_view className) const {
    // The engine hands over the word of the Class cell, which is the object's reference.
    core::TObject* live = liveObjectOf(static_cast<core::ObjectRef>(reinterpret_cast<std::uintptr_t>(object)));
    const ClassEntry* target = registry_.findClass(className);
    // False for an object that is no longer alive and for an unknown class name, so a failed
    // lookup never counts as a match.
    return live != nullptr && target != nullptr && target->isInstance(*live);
}

// Returns the same pointer for repeated calls with the same number, owned by the executer's table,
// so callers must not delete it. Zero, kNone, unknown numbers and external procedures give null.
ScriptProcedure* procedureAsCallback(TPSExec& exec, std::uint32_t procNo) {
    if (procNo == 0 || procNo == kNone) return nullptr;
    const TPSProcRec* proc = exec.proc(procNo);
    if (proc == nullptr || proc->isExternal) return nullptr;
    auto* table = static_cast<CallbackTable*>(exec.findResource(releaseCallbackTable));
    if (table == nullptr) {
        table = new CallbackTable;
        exec.addResource(releaseCallbackTable, table);
    }
    // Indexing creates an empty slot for a new number, which the next line fills; later calls find
    // the record already there.
    auto& record = table->records[procNo];
    if (!record) record = std::make_unique<ScriptCallbackRecord>(exec, procNo);
    return record.get();
}

std::string callbackMismatch(const ScriptProcedure& procedure, const std::vector<NativeType>& params,
                             const NativeType& result) {
    const auto* record = dynamic_cast<const ScriptCallbackRecord*>(&procedure);
    // Only script procedures carry a declaration to compare, so any other ScriptProcedure yields
    // an empty string and counts as fitting.
    return record != nullptr ? record->mismatch(params, result) : std::string();
}

ScriptProcedure* procedureByName(TPSExec& exec, std::string_view name) {
    const std::int64_t procNo = exec.findProc(name);
    // The negative "not found" value is tested before the cast to an unsigned number.
    return procNo < 0 ? nullptr : procedureAsCallback(exec, static_cast<std::uint32_t>(procNo));
}

// The return value tells whether a variable of that name exists. One that is not of a class type
// is left unchanged and still gives true.
bool setVariableToObject(TPSExec& exec, std::string_view name, core::TObject* object) {
    const std::int64_t varNo = exec.findVar(name);
    if (varNo < 0) return false;
    TPSCell* cell = exec.global(static_cast<std::uint32_t>(varNo));
    // Stores an object reference and not the raw pointer, the form that isInstanceOf later
    // resolves with liveObjectOf.
    if (cell != nullptr && cell->type->baseType == BaseType::Class) storeObjectRef(cell->data(), core::refOf(object));
    return true;
}

}  // namespace kx::script
