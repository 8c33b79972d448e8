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

// The cells of one call as the marshalling templates see them.
class CellFrame final : public NativeFrame {
  public:
    // Parameter i is the cell at stack index firstParam - i (negative indexes count from the top).
    CellFrame(TPSExec& exec, TPSStack& stack, std::int64_t firstParam, std::size_t count, bool hasResult)
        : exec_(exec), stack_(stack), firstParam_(firstParam), count_(count), hasResult_(hasResult) {}

    std::size_t paramCount() const override { return count_; }

    std::int64_t readInt(Slot slot) override { return readIntValue(at(slot)); }
    long double readReal(Slot slot) override { return readRealValue(at(slot)); }
    std::string readString(Slot slot) override { return readStringValue(at(slot)); }
    void* readObject(Slot slot) override { return readObjectValue(at(slot)); }
    void readBytes(Slot slot, void* out, std::size_t size) override { readBytesValue(at(slot), out, size); }
    ProcedureValue readProcedure(Slot slot) override { return readProcedureValue(exec_, at(slot)); }
    Variant readVariant(Slot slot) override { return readVariantValue(at(slot)); }
    TaggedItem readTagged(Slot slot) override { return readTaggedValue(at(slot)); }
    std::size_t arrayLength(Slot slot) override { return arrayValueLength(at(slot)); }
    void* variableAddress(Slot slot) override { return followed(at(slot)).data; }

    void writeInt(Slot slot, std::int64_t value) override { writeIntValue(at(slot), value); }
    void writeReal(Slot slot, long double value) override { writeRealValue(at(slot), value); }
    void writeString(Slot slot, const std::string& value) override { writeStringValue(at(slot), value); }
    void writeObject(Slot slot, void* object) override { writeObjectValue(at(slot), object); }
    void writeBytes(Slot slot, const void* data, std::size_t size) override {
        writeBytesValue(at(slot), data, size);
    }
    void writeProcedure(Slot slot, const ProcedureValue& value) override {
        writeProcedureValue(at(slot), value);
    }
    void writeVariant(Slot slot, const Variant& value) override { writeVariantValue(at(slot), value); }
    void writeTagged(Slot slot, const TaggedItem& item) override { writeTaggedValue(at(slot), item); }

  private:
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

// The object of a member call, checked: not null (unless the member allows it) and of the class
// that registered the member. Null when the call must fail.
void* memberObject(const HostBridge& bridge, const ClassMember& member, TPSCell* cell, bool& isNull) {
    void* object = readObjectValue(ValueRef{cell->data(), cell->type});
    isNull = object == nullptr;
    if (object == nullptr) return nullptr;
    const ClassEntry* actual = bridge.registry().exactClass(object, *member.owner);
    // An object whose class is not registered is trusted to be what the script's types say.
    if (actual != nullptr && !actual->inheritsFrom(*member.owner)) return nullptr;
    return object;
}

bool callOnObject(TPSExec& exec, TPSExternalProcRec& proc, TPSStack& stack, const NativeBinding& binding,
                  std::int64_t objectIndex, std::size_t count, bool hasResult) {
    const ClassMember& member = memberOf(proc);
    if (stack.count() < count + 1 + (hasResult ? 1 : 0)) return false;
    return guardedMemberCall(exec, [&] {
        bool isNull = false;
        void* object = memberObject(bridgeOf(proc), member, stack.at(objectIndex), isNull);
        // Never called on null: the Call instruction records CouldNotCallProc.
        if (object == nullptr && !(isNull && member.callableOnNull)) return false;
        CellFrame frame(exec, stack, objectIndex - 1, count, hasResult);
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
    CellFrame frame(exec, stack, hasResult ? -2 : -1, signature.params.size(), hasResult);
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
    CellFrame frame(exec, stack, hasResult ? -2 : -1, signature.params.size(), hasResult);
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
        CellFrame frame(exec, stack, -3, count, true);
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
    const HostBridge& bridge = bridgeOf(proc);
    const ClassEntry* target = bridge.registry().findClass(type->exportName);
    if (target == nullptr) return false;
    void* object = readObjectValue(ValueRef{objectCell->data(), objectCell->type});
    if (object != nullptr) {
        const ClassEntry* actual = bridge.registry().exactClass(object, *target);
        if (actual == nullptr || !actual->inheritsFrom(*target)) return false;
    }
    writeObjectValue(ValueRef{result->data(), result->type}, object);
    return true;
}

}  // namespace kx::script
