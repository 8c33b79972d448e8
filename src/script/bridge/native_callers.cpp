// Calls from the interpreter into registered C++ code.
//
// Stack layout at a call: the parameters from the last to the first (the first lies highest),
// above them the object of a method or the type number of a constructor, and on top the Pointer
// to the result variable when there is a result. By-reference parameters are Pointer cells.
#include "script/bridge/native_callers.h"

#include <cstring>
#include <exception>
#include <string_view>

#include "script/bridge/host_bridge.h"
#include "script/bridge/native_procedure.h"
#include "script/bridge/value_io.h"
#include "script/values.h"

namespace kx::script {
namespace {

// What a call is named in its errors: the registered function ("VECTORCROSS") or the class and
// member ("TSTRINGS.ADD").
struct RoutineName {
    std::string_view owner;  // empty for a plain function
    std::string_view name;

    std::string text() const {
        return owner.empty() ? std::string(name) : std::string(owner) + "." + std::string(name);
    }
};

// An error about one value of a call, naming the routine and the argument.
EScriptError argumentError(const RoutineName& routine, Slot slot, const std::exception& error) {
    const std::string which =
        slot.param == Slot::kResult ? std::string("result") : "argument " + std::to_string(slot.param + 1);
    return EScriptError(routine.text() + ": " + which + ": " + error.what());
}

// The cells of one call as the marshalling templates see them. A value that cannot be read or
// written as the C++ side wants it raises an error naming the routine and the argument.
class CellFrame final : public NativeFrame {
  public:
    // Parameter i is the cell at stack index firstParam - i (negative indexes count from the top).
    CellFrame(TPSExec& exec, TPSStack& stack, std::int64_t firstParam, std::size_t count, bool hasResult,
              RoutineName routine)
        : exec_(exec),
          stack_(stack),
          firstParam_(firstParam),
          count_(count),
          hasResult_(hasResult),
          routine_(routine) {}

    std::size_t paramCount() const override { return count_; }

    std::int64_t readInt(Slot slot) override {
        return guarded(slot, [&] { return readIntValue(at(slot)); });
    }
    long double readReal(Slot slot) override {
        return guarded(slot, [&] { return readRealValue(at(slot)); });
    }
    std::string readString(Slot slot) override {
        return guarded(slot, [&] { return readStringValue(at(slot)); });
    }
    core::TObject* readObject(Slot slot) override {
        return guarded(slot, [&] { return readObjectValue(at(slot)); });
    }
    void readBytes(Slot slot, void* out, std::size_t size) override {
        guarded(slot, [&] { readBytesValue(at(slot), out, size); });
    }
    ProcedureValue readProcedure(Slot slot) override {
        return guarded(slot, [&] { return readProcedureValue(exec_, at(slot)); });
    }
    Variant readVariant(Slot slot) override {
        return guarded(slot, [&] { return readVariantValue(at(slot)); });
    }
    TaggedItem readTagged(Slot slot) override {
        return guarded(slot, [&] { return readTaggedValue(at(slot)); });
    }
    std::size_t arrayLength(Slot slot) override {
        return guarded(slot, [&] { return arrayValueLength(at(slot)); });
    }
    void* variableAddress(Slot slot) override {
        return guarded(slot, [&] { return followed(at(slot)).data; });
    }

    void writeInt(Slot slot, std::int64_t value) override {
        guarded(slot, [&] { writeIntValue(at(slot), value); });
    }
    void writeReal(Slot slot, long double value) override {
        guarded(slot, [&] { writeRealValue(at(slot), value); });
    }
    void writeString(Slot slot, const std::string& value) override {
        guarded(slot, [&] { writeStringValue(at(slot), value); });
    }
    void writeObject(Slot slot, core::TObject* object) override {
        guarded(slot, [&] { writeObjectValue(at(slot), object); });
    }
    void writeBytes(Slot slot, const void* data, std::size_t size) override {
        guarded(slot, [&] { writeBytesValue(at(slot), data, size); });
    }
    void writeProcedure(Slot slot, const ProcedureValue& value) override {
        guarded(slot, [&] { writeProcedureValue(at(slot), value); });
    }
    void writeVariant(Slot slot, const Variant& value) override {
        guarded(slot, [&] { writeVariantValue(at(slot), value); });
    }
    void writeTagged(Slot slot, const TaggedItem& item) override {
        guarded(slot, [&] { writeTaggedValue(at(slot), item); });
    }

  private:
    template <typename Access>
    auto guarded(Slot slot, Access access) -> decltype(access()) {
        try {
            return access();
        } catch (const EScriptError& error) {
            throw argumentError(routine_, slot, error);
        }
    }

    ValueRef at(Slot slot) const {
        TPSCell* cell = nullptr;
        if (slot.param == Slot::kResult) {
            if (hasResult_) cell = stack_.at(-1);
        } else if (static_cast<std::size_t>(slot.param) < count_) {
            cell = stack_.at(firstParam_ - slot.param);
        }
        if (cell == nullptr) raiseTypeMismatch();
        ValueRef value{cell->data(), cell->type};
        return slot.element >= 0 ? arrayElement(value, static_cast<std::size_t>(slot.element)) : value;
    }

    TPSExec& exec_;
    TPSStack& stack_;
    std::int64_t firstParam_;
    std::size_t count_;
    bool hasResult_;
    RoutineName routine_;
};

// Declaration bytes as the compiled script states them: a result flag and one mode byte per
// parameter. A registration whose C++ signature disagrees is never called.
bool fitsSignature(std::string_view bytes, const NativeSignature& signature) {
    if (bytes.empty() || bytes.size() - 1 != signature.params.size()) return false;
    if ((bytes[0] != 0) != (signature.result.kind != ValueKind::Void)) return false;
    for (std::size_t i = 0; i < signature.params.size(); ++i) {
        if ((bytes[i + 1] != 0) != signature.params[i].byReference) return false;
    }
    return true;
}

const HostBridge& bridgeOf(const TPSExternalProcRec& proc) {
    return *static_cast<const HostBridge*>(proc.data2);
}
const ClassMember& memberOf(const TPSExternalProcRec& proc) {
    return *static_cast<const ClassMember*>(proc.data1);
}

// Exceptions of class members are the script's to handle: recorded as CustomError.
template <typename Body>
bool guardedMemberCall(TPSExec& exec, Body body) {
    try {
        return body();
    } catch (const std::exception& error) {
        exec.recordError(ErrorCode::CustomError, error.what(), std::current_exception());
    } catch (...) {
        exec.recordError(ErrorCode::CustomError, errorText(ErrorCode::CouldNotCallProc, ""),
                         std::current_exception());
    }
    return false;
}

RoutineName routineOf(const ClassMember& member) {
    return RoutineName{member.owner->name, member.name};
}

// The object of a member call, checked: a live object of the class that registered the member,
// or null (which the caller refuses unless the member allows it). A freed object or one of
// another class raises an error naming the member.
core::TObject* memberObject(const ClassMember& member, TPSCell* cell) {
    const RoutineName routine = routineOf(member);
    if (cell->type->baseType != BaseType::Class) {
        throw EScriptError(routine.text() + ": the object is not a class value");
    }
    const core::ObjectRef ref = loadObjectRef(cell->data());
    if (ref == 0) return nullptr;
    core::TObject* object = core::liveObject(ref);
    if (object == nullptr) throw EScriptError(routine.text() + ": Object already freed");
    if (!member.owner->isInstance(*object)) {
        throw EScriptError(routine.text() + ": the object is not a " + member.owner->name);
    }
    return object;
}

bool callOnObject(TPSExec& exec, TPSExternalProcRec& proc, TPSStack& stack, const NativeBinding& binding,
                  std::int64_t objectIndex, std::size_t count, bool hasResult) {
    const ClassMember& member = memberOf(proc);
    if (stack.count() < count + 1 + (hasResult ? 1 : 0)) return false;
    return guardedMemberCall(exec, [&] {
        core::TObject* object = memberObject(member, stack.at(objectIndex));
        // Never called on null: the Call instruction records CouldNotCallProc.
        if (object == nullptr && !member.callableOnNull) return false;
        CellFrame frame(exec, stack, objectIndex - 1, count, hasResult, routineOf(member));
        binding.thunk(frame, object);
        return true;
    });
}

// Method and constructor tails: convention byte, result byte, mode bytes.
std::string_view callTail(const TPSExternalProcRec& proc) {
    std::string_view tail = proc.decl;
    return tail.empty() ? tail : tail.substr(1);
}

std::uint32_t accessorCount(const TPSExternalProcRec& proc) {
    if (proc.decl.size() < 4) return 0;
    std::uint32_t count = 0;
    std::memcpy(&count, proc.decl.data(), 4);
    return count;
}

}  // namespace

bool typedCaller(TPSExec& exec, TPSExternalProcRec& proc, TPSStack&, TPSStack& stack) {
    const auto& entry = *static_cast<const FunctionEntry*>(proc.data1);
    const NativeSignature& signature = entry.binding.signature;
    if (!fitsSignature(proc.decl, signature)) return false;
    const bool hasResult = proc.decl[0] != 0;
    if (stack.count() < signature.params.size() + (hasResult ? 1 : 0)) return false;
    // Exceptions pass to the Call instruction, which translates them.
    CellFrame frame(exec, stack, hasResult ? -2 : -1, signature.params.size(), hasResult, RoutineName{{}, entry.name});
    entry.binding.thunk(frame, nullptr);
    return true;
}

bool nativeProcedureCaller(TPSExec& exec, const TPSTypeRec_ProcPtr& type, void* object, void* code,
                           TPSStack& stack) {
    const NativeProcedure* native = NativeProcedure::fromWords(object, code);
    if (native == nullptr || type.paramInfo.empty()) return false;
    // The first declaration byte is not used; then the result flag and the modes.
    const std::string_view bytes = std::string_view(type.paramInfo).substr(1);
    const NativeSignature& signature = native->binding().signature;
    if (!fitsSignature(bytes, signature)) return false;
    const bool hasResult = bytes[0] != 0;
    if (stack.count() < signature.params.size() + (hasResult ? 1 : 0)) return false;
    CellFrame frame(exec, stack, hasResult ? -2 : -1, signature.params.size(), hasResult,
                    RoutineName{{}, "procedure value"});
    native->binding().thunk(frame, nullptr);
    return true;
}

bool methodCaller(TPSExec& exec, TPSExternalProcRec& proc, TPSStack&, TPSStack& stack) {
    const ClassMember& member = memberOf(proc);
    const std::string_view tail = callTail(proc);
    if (!fitsSignature(tail, member.call.signature)) return false;
    const bool hasResult = tail[0] != 0;
    return callOnObject(exec, proc, stack, member.call, hasResult ? -2 : -1,
                        member.call.signature.params.size(), hasResult);
}

bool constructorCaller(TPSExec& exec, TPSExternalProcRec& proc, TPSStack&, TPSStack& stack) {
    const ClassMember& member = memberOf(proc);
    const std::string_view tail = callTail(proc);
    if (!fitsSignature(tail, member.call.signature)) return false;
    const std::size_t count = member.call.signature.params.size();
    if (stack.count() < count + 2) return false;
    return guardedMemberCall(exec, [&] {
        // The class to create is the one the script names through the type number below the
        // result; a class that implements the constructor again creates its own objects.
        TPSCell* typeCell = stack.at(-2);
        const TPSTypeRec* type =
            exec.type(static_cast<std::uint32_t>(readIntValue(ValueRef{typeCell->data(), typeCell->type})));
        if (type == nullptr) return false;
        const ClassEntry* target = bridgeOf(proc).registry().findClass(type->exportName);
        if (target == nullptr || !target->inheritsFrom(*member.owner)) return false;
        // That class's own registration of the constructor: an ancestor's would create an
        // object of the ancestor's class. One taking other parameters cannot be called either.
        const ClassMember* implementation = target->ownMember(member.name);
        if (implementation == nullptr || !implementation->isConstructor() ||
            !fitsSignature(tail, implementation->call.signature)) {
            return false;
        }
        CellFrame frame(exec, stack, -3, count, true, routineOf(*implementation));
        implementation->call.thunk(frame, nullptr);
        return true;
    });
}

// Reading: the result on top, the object below it, then the index values.
bool propertyReader(TPSExec& exec, TPSExternalProcRec& proc, TPSStack&, TPSStack& stack) {
    const ClassMember& member = memberOf(proc);
    const std::size_t indexes = member.call.signature.params.size();
    if (accessorCount(proc) != indexes + 1) return false;
    return callOnObject(exec, proc, stack, member.call, -2, indexes, true);
}

// Writing: the object on top, then the index values, the new value deepest.
bool propertyWriter(TPSExec& exec, TPSExternalProcRec& proc, TPSStack&, TPSStack& stack) {
    const ClassMember& member = memberOf(proc);
    const std::size_t values = member.write.signature.params.size();
    if (accessorCount(proc) != values) return false;
    return callOnObject(exec, proc, stack, member.write, -1, values, false);
}

bool setToNullCaller(TPSExec&, TPSExternalProcRec&, TPSStack&, TPSStack& stack) {
    TPSCell* cell = stack.top();
    if (cell == nullptr) return false;
    writeObjectValue(ValueRef{cell->data(), cell->type}, nullptr);
    return true;
}

// Cells from the top: result reference, object, type number of the target class.
bool classCastCaller(TPSExec& exec, TPSExternalProcRec& proc, TPSStack&, TPSStack& stack) {
    if (stack.count() < 3) return false;
    TPSCell* result = stack.at(-1);
    TPSCell* objectCell = stack.at(-2);
    TPSCell* typeCell = stack.at(-3);
    const TPSTypeRec* type =
        exec.type(static_cast<std::uint32_t>(readIntValue(ValueRef{typeCell->data(), typeCell->type})));
    if (type == nullptr) return false;
    const ClassEntry* target = bridgeOf(proc).registry().findClass(type->exportName);
    if (target == nullptr) return false;
    core::TObject* object = readObjectValue(ValueRef{objectCell->data(), objectCell->type});
    if (object != nullptr && !target->isInstance(*object)) return false;
    writeObjectValue(ValueRef{result->data(), result->type}, object);
    return true;
}

}  // namespace kx::script
