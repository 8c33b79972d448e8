// Script values read and written by C++ kind.
#include "script/bridge/value_io.h"

#include <cstring>
#include <memory>
#include <string>

#include "script/bridge/host_bridge.h"
#include "script/bridge/native_procedure.h"
#include "script/values.h"

namespace kx::script {
namespace {

// A set of up to four bytes, so at most 32 elements, which readIntValue and writeIntValue treat as
// a bit mask. Larger sets are left to readS64 and writeS64 like other types.
bool isSmallSet(const TPSTypeRec* type) {
    return type->baseType == BaseType::Set && type->realSize <= 4;
}

}  // namespace

// Resolves a pointer value to what it refers to. followPointer changes address and type in place,
// on this function's own copy, so the caller's reference stays as it was. A reference without a
// type is refused before the type is looked at. The const_cast lets the write functions store
// through the same result.
ValueRef followed(ValueRef value) {
    if (value.type == nullptr) raiseTypeMismatch();
    const void* data = value.data;
    followPointer(data, value.type);
    return ValueRef{const_cast<void*>(data), value.type};
}

// Follows pointers first, so the set and variant tests see the type of the final target and not of
// the pointer to it.
std::int64_t readIntValue(ValueRef value) {
    value = followed(value);
    if (isSmallSet(value.type)) {
        // Zeroed because a set of one to three bytes fills only the low part: a one-byte set
        // holding 0x05 reads as 5. Being unsigned, a full four-byte set reads as 4294967295 and
        // not as -1.
        std::uint32_t bits = 0;
        std::memcpy(&bits, value.data, value.type->realSize);
        return bits;
    }
    if (value.type->baseType == BaseType::Variant) return Variant::fromCell(value.data).toInt64();
    return readS64(value.data, value.type);
}

long double readRealValue(ValueRef value) {
    return readReal(value.data, value.type);
}

std::string readStringValue(ValueRef value) {
    return readString(value.data, value.type);
}

// loadObjectRef and storeObjectRef move a whole ObjectRef, so with differing sizes they would run
// past the cell's word or leave part of it stale.
static_assert(sizeof(core::ObjectRef) == sizeof(void*), "a Class cell holds one object reference");

core::ObjectRef loadObjectRef(const void* data) {
    return load<core::ObjectRef>(data);
}

void storeObjectRef(void* data, core::ObjectRef ref) {
    store<core::ObjectRef>(data, ref);
}

void raiseFreedObject() {
    throw EScriptError("Object already freed");
}

// Keeps nil and freed objects apart: a zero reference gives nullptr, while a non-zero one with no
// live object raises. A caller may therefore read nullptr as nil.
core::TObject* liveObjectOf(core::ObjectRef ref) {
    if (ref == 0) return nullptr;
    core::TObject* object = core::liveObject(ref);
    if (object == nullptr) raiseFreedObject();
    return object;
}

core::TObject* readObjectValue(ValueRef value) {
    value = followed(value);
    if (value.type->baseType != BaseType::Class) raiseTypeMismatch();
    return liveObjectOf(loadObjectRef(value.data));
}

// A raw copy for records, static arrays and sets. The sizes must be equal because the copy reads
// and fills exactly `size` bytes: a 12-byte record cannot fill a 16-byte destination, nor the
// other way round.
void readBytesValue(ValueRef value, void* out, std::size_t size) {
    value = followed(value);
    const BaseType base = value.type->baseType;
    const bool plain = base == BaseType::Record || base == BaseType::StaticArray || base == BaseType::Set;
    if (!plain || value.type->realSize != size) raiseTypeMismatch();
    std::memcpy(out, value.data, size);
}

// Accepts two forms: a plain U32 holding a procedure number, and a ProcPtr, whose words tell a
// script procedure from a native one.
ProcedureValue readProcedureValue(TPSExec& exec, ValueRef value) {
    value = followed(value);
    if (value.type->baseType == BaseType::U32)
        return ProcedureValue{procedureAsCallback(exec, load<std::uint32_t>(value.data))};
    if (value.type->baseType != BaseType::ProcPtr) raiseTypeMismatch();
    // The number word decides. Non-zero names a procedure of the executer and the other two words
    // are ignored; zero means the object and code words describe the value.
    const auto number = load<std::uint32_t>(byteAt(value.data, kProcPtrNumberOffset));
    if (number != 0) return ProcedureValue{procedureAsCallback(exec, number)};
    return ProcedureValue{NativeProcedure::fromWords(loadPointer(byteAt(value.data, kProcPtrObjectOffset)),
                                                     loadPointer(byteAt(value.data, kProcPtrCodeOffset)))};
}

// A type that toVariant cannot convert makes it return false, which becomes a type mismatch here.
Variant readVariantValue(ValueRef value) {
    value = followed(value);
    Variant result;
    if (!toVariant(value.data, value.type, result)) raiseTypeMismatch();
    return result;
}

// The counterpart of readIntValue, with the same order of cases: small set, variant, then the
// integer types that writeS64 accepts.
void writeIntValue(ValueRef value, std::int64_t number) {
    value = followed(value);
    if (isSmallSet(value.type)) {
        // Bits beyond the set's size are dropped without an error: 0x1FF written to a one-byte set
        // stores 0xFF, since the copy takes the low bytes first.
        const auto bits = static_cast<std::uint32_t>(number);
        std::memcpy(value.data, &bits, value.type->realSize);
        return;
    }
    if (value.type->baseType == BaseType::Variant) {
        Variant::toCell(value.data, Variant::fromInt64(number));
        return;
    }
    if (!writeS64(value.data, value.type, number)) raiseTypeMismatch();
}

void writeRealValue(ValueRef value, long double number) {
    if (!writeReal(value.data, value.type, number)) raiseTypeMismatch();
}

void writeStringValue(ValueRef value, const std::string& text) {
    if (!writeString(value.data, value.type, text)) raiseTypeMismatch();
}

// Stores a reference and not the object's address. That is what lets liveObjectOf notice on a
// later read that the object has been freed.
void writeObjectValue(ValueRef value, core::TObject* object) {
    value = followed(value);
    if (value.type->baseType != BaseType::Class) raiseTypeMismatch();
    storeObjectRef(value.data, core::refOf(object));
}

void writeBytesValue(ValueRef value, const void* data, std::size_t size) {
    value = followed(value);
    const BaseType base = value.type->baseType;
    const bool plain = base == BaseType::Record || base == BaseType::StaticArray || base == BaseType::Set;
    // NOTE: bytes never overwrite a value that owns strings or arrays; that would leak or
    // forge references.
    if (!plain || value.type->realSize != size || value.type->needsFinalise) raiseTypeMismatch();
    std::memcpy(value.data, data, size);
}

// Writes what readProcedureValue reads back: a number alone for a U32, or the three words of a
// ProcPtr.
void writeProcedureValue(ValueRef value, const ProcedureValue& procedure) {
    value = followed(value);
    const std::uint32_t number = procedure.assigned() ? procedure.procedure->procedureNumber() : 0;
    // The cast of a null pointer is null, so an unassigned procedure takes the path of a numbered
    // one and is stored as 0.
    auto* native = dynamic_cast<NativeProcedure*>(procedure.procedure);
    // A native procedure is described by its object and code words, which a U32 has no room for,
    // so it falls through to the ProcPtr test and is refused there.
    if (value.type->baseType == BaseType::U32 && native == nullptr) {
        store<std::uint32_t>(value.data, number);
        return;
    }
    if (value.type->baseType != BaseType::ProcPtr) raiseTypeMismatch();
    // Clears all words first, so that a numbered or unassigned procedure leaves no object or code
    // word of the previous value behind. With number 0 readProcedureValue would take such
    // leftovers for a native procedure.
    std::memset(value.data, 0, kProcPtrSize);
    store<std::uint32_t>(byteAt(value.data, kProcPtrNumberOffset), number);
    if (native != nullptr) {
        storePointer(byteAt(value.data, kProcPtrObjectOffset), native);
        storePointer(byteAt(value.data, kProcPtrCodeOffset), NativeProcedure::codeWord());
    }
}

void writeVariantValue(ValueRef value, const Variant& variant) {
    value = followed(value);
    if (value.type->baseType == BaseType::Variant) {
        Variant::toCell(value.data, variant);
        return;
    }
    // Any other destination converts by the assignment rules, from a variant-typed source.
    static const std::unique_ptr<TPSTypeRec> variantType = [] {
        // Runs once, on the first conversion, and the type is then shared by all later calls. Its
        // size is computed before assignValue gets to see it.
        auto type = makePlainType(BaseType::Variant);
        type->computeSize();
        return type;
    }();
    // A temporary variant cell, zeroed so that toCell never meets indeterminate bytes.
    alignas(8) std::uint8_t cell[kVariantSize] = {};
    Variant::toCell(cell, variant);
    const bool assigned = assignValue(value.data, value.type, cell, variantType.get());
    // The outcome is kept in `assigned` so that the cell is cleared on success and on refusal
    // alike. Raising before this line would skip the clearing.
    Variant::clearCell(cell);
    if (!assigned) raiseTypeMismatch();
}

namespace {

// The value an element of an `array of const` references; data null for a null reference.
ValueRef taggedTarget(ValueRef value) {
    // The value is deliberately not followed here: the pointer cell itself is needed, since it
    // holds both the target's address and the target's type.
    if (value.type == nullptr || value.type->baseType != BaseType::Pointer) raiseTypeMismatch();
    return ValueRef{pointerTarget(value.data), pointerType(value.data)};
}

}  // namespace

// The type of the referenced variable picks the item's kind, and the kind tells which field of the
// item is filled. The types not listed, such as records, sets and variants, are a type mismatch.
TaggedItem readTaggedValue(ValueRef value) {
    const ValueRef target = taggedTarget(value);
    TaggedItem item;
    // A null reference is no error: it yields a default-constructed item.
    if (target.data == nullptr || target.type == nullptr) return item;
    switch (target.type->baseType) {
        case BaseType::U8:
        case BaseType::S8:
        case BaseType::U16:
        case BaseType::S16:
        case BaseType::U32:
        case BaseType::S32:
            item.kind = TaggedItem::Kind::Integer;
            item.integer = readS64(target.data, target.type);
            break;
        case BaseType::Single:
        case BaseType::Double:
        case BaseType::Extended:
            item.kind = TaggedItem::Kind::Real;
            item.real = readReal(target.data, target.type);
            break;
        case BaseType::String:
        case BaseType::PChar:
            item.kind = target.type->baseType == BaseType::String ? TaggedItem::Kind::String
                                                                  : TaggedItem::Kind::PChar;
            item.text = readString(target.data, target.type);
            break;
        case BaseType::S64:
            item.kind = TaggedItem::Kind::Int64;
            item.integer = load<std::int64_t>(target.data);
            break;
        case BaseType::Char:
            item.kind = TaggedItem::Kind::Char;
            // Read as unsigned, so character code 200 stays 200 and does not become -56.
            item.integer = load<std::uint8_t>(target.data);
            break;
        case BaseType::Class:
            item.kind = TaggedItem::Kind::Object;
            // A nil reference gives an item with a null object; a freed object raises.
            item.object = liveObjectOf(loadObjectRef(target.data));
            break;
        default:
            raiseTypeMismatch();
    }
    return item;
}

// Writes an item back into the variable that the element references. The item's kind picks the
// writer, and that writer then checks or converts for the variable's own type. A null reference is
// skipped, as in readTaggedValue.
void writeTaggedValue(ValueRef value, const TaggedItem& item) {
    const ValueRef target = taggedTarget(value);
    if (target.data == nullptr || target.type == nullptr) return;
    switch (item.kind) {
        case TaggedItem::Kind::Integer:
        case TaggedItem::Kind::Int64:
        case TaggedItem::Kind::Char:
            writeIntValue(target, item.integer);
            return;
        case TaggedItem::Kind::Real:
            writeRealValue(target, item.real);
            return;
        case TaggedItem::Kind::String:
            writeStringValue(target, item.text);
            return;
        case TaggedItem::Kind::Object:
            writeObjectValue(target, item.object);
            return;
        case TaggedItem::Kind::Null:
        // Nothing is written back for these two; a PChar variable keeps its value even if the
        // item's text was changed.
        case TaggedItem::Kind::PChar:
            return;
    }
}

// The length of a static array comes from its type, that of a dynamic array from the value itself.
std::size_t arrayValueLength(ValueRef array) {
    array = followed(array);
    if (array.type->baseType == BaseType::StaticArray)
        return static_cast<const TPSTypeRec_StaticArray*>(array.type)->size;
    if (array.type->baseType != BaseType::Array) raiseTypeMismatch();
    return arrayLength(array.data, array.type);
}

// Returns a reference into the array's own storage, not a copy, so writing through it changes the
// array.
ValueRef arrayElement(ValueRef array, std::size_t index) {
    array = followed(array);
    // This call also raises for anything that is not an array, so below this line the type is one
    // of the two array kinds. The index is unsigned: a negative number converted to it becomes
    // huge and is refused, and an empty array refuses every index.
    if (index >= arrayValueLength(array)) throw EScriptError("Out Of Range");
    const auto* arrayType = static_cast<const TPSTypeRec_Array*>(array.type);
    // A static array's elements lie in the value itself, while a dynamic array's value only leads
    // to them.
    std::uint8_t* elements = array.type->baseType == BaseType::StaticArray
                                 ? static_cast<std::uint8_t*>(array.data)
                                 : arrayElements(array.data);
    // Elements are packed at the size of their type: index 3 of an array of four-byte elements
    // lies 12 bytes in.
    return ValueRef{elements + index * arrayType->elementType->realSize, arrayType->elementType};
}

namespace {

template <typename T>
T loadAs(const void* storage) {
    return load<T>(storage);
}

// Widens native storage to 64 bits according to its kind. Signed kinds keep their sign and
// unsigned ones are zero-extended.
std::int64_t loadInteger(const NativeType& type, const void* storage) {
    switch (type.kind) {
        case ValueKind::Bool:
            return loadAs<bool>(storage) ? 1 : 0;
        case ValueKind::Char:
            // Plain char may be signed, so it goes through uint8_t: byte 0xE9 gives 233 and not
            // -23.
            return static_cast<std::uint8_t>(loadAs<char>(storage));
        case ValueKind::Int8:
            return loadAs<std::int8_t>(storage);
        case ValueKind::UInt8:
            return loadAs<std::uint8_t>(storage);
        case ValueKind::Int16:
            return loadAs<std::int16_t>(storage);
        case ValueKind::UInt16:
            return loadAs<std::uint16_t>(storage);
        case ValueKind::Int32:
            return loadAs<std::int32_t>(storage);
        case ValueKind::UInt32:
            return loadAs<std::uint32_t>(storage);
        case ValueKind::Int64:
            return loadAs<std::int64_t>(storage);
        case ValueKind::UInt64:
            // Values above the signed maximum keep their bits and turn negative: 2^64 - 1 becomes
            // -1. The cast in storeInteger turns it back.
            return static_cast<std::int64_t>(loadAs<std::uint64_t>(storage));
        case ValueKind::Enum: {
            // Zeroed because only type.size bytes are copied in, at most eight. A one-byte enum
            // holding 0xFF therefore reads as 255, never as -1.
            std::int64_t number = 0;
            std::memcpy(&number, storage, type.size);  // little-endian: the low bytes
            return number;
        }
        // Reached through storeNative's default for kinds without an integer form, such as
        // OpenArray and Void.
        default:
            raiseTypeMismatch();
    }
}

// The reverse of loadInteger. Narrowing is not range-checked: 300 stored as UInt8 leaves 44.
void storeInteger(const NativeType& type, void* storage, std::int64_t number) {
    switch (type.kind) {
        case ValueKind::Bool:
            // Tests against zero instead of narrowing, so 256 is true although its low byte is 0.
            store<bool>(storage, number != 0);
            return;
        case ValueKind::Char:
            store<char>(storage, static_cast<char>(number));
            return;
        case ValueKind::Int8:
            store(storage, static_cast<std::int8_t>(number));
            return;
        case ValueKind::UInt8:
            store(storage, static_cast<std::uint8_t>(number));
            return;
        case ValueKind::Int16:
            store(storage, static_cast<std::int16_t>(number));
            return;
        case ValueKind::UInt16:
            store(storage, static_cast<std::uint16_t>(number));
            return;
        case ValueKind::Int32:
            store(storage, static_cast<std::int32_t>(number));
            return;
        case ValueKind::UInt32:
            store(storage, static_cast<std::uint32_t>(number));
            return;
        case ValueKind::Int64:
            store(storage, number);
            return;
        case ValueKind::UInt64:
            store(storage, static_cast<std::uint64_t>(number));
            return;
        case ValueKind::Enum:
            // Takes the low bytes of the number, which again relies on little-endian order.
            std::memcpy(storage, &number, type.size);
            return;
        default:
            raiseTypeMismatch();
    }
}

}  // namespace

// Native to script: `storage` must hold a live C++ value of exactly the kind that `type` names,
// since it is reinterpreted without a check. The write functions then test the script side and
// raise on a mismatch.
void storeNative(const NativeType& type, const void* storage, ValueRef value) {
    switch (type.kind) {
        case ValueKind::Single:
            writeRealValue(value, loadAs<float>(storage));
            return;
        case ValueKind::Double:
            writeRealValue(value, loadAs<double>(storage));
            return;
        case ValueKind::Extended:
            writeRealValue(value, loadAs<long double>(storage));
            return;
        case ValueKind::String:
            writeStringValue(value, *static_cast<const std::string*>(storage));
            return;
        case ValueKind::PChar: {
            const char* text = loadAs<const char*>(storage);
            // A null C string becomes an empty script string, since std::string cannot be built
            // from a null pointer.
            writeStringValue(value, text != nullptr ? text : "");
            return;
        }
        case ValueKind::Object:
            writeObjectValue(value, type.objects->load(storage));
            return;
        case ValueKind::Record:
            writeBytesValue(value, storage, type.size);
            return;
        case ValueKind::Variant:
            writeVariantValue(value, *static_cast<const Variant*>(storage));
            return;
        case ValueKind::Procedure: {
            const auto* procedure = static_cast<const ProcedureValue*>(storage);
            writeProcedureValue(value, *procedure);
            return;
        }
        // The integer kinds; loadInteger raises for whatever else ends up here.
        default:
            writeIntValue(value, loadInteger(type, storage));
            return;
    }
}

// Script to native. For String, Variant and Procedure the storage must already hold a constructed
// object, because the result is assigned to it; raw memory would not do.
void loadNative(TPSExec& exec, const NativeType& type, void* storage, ValueRef value) {
    switch (type.kind) {
        case ValueKind::Single:
            store(storage, static_cast<float>(readRealValue(value)));
            return;
        case ValueKind::Double:
            store(storage, static_cast<double>(readRealValue(value)));
            return;
        case ValueKind::Extended:
            store(storage, readRealValue(value));
            return;
        case ValueKind::String:
            *static_cast<std::string*>(storage) = readStringValue(value);
            return;
        case ValueKind::Object:
            // The type's own handler puts the object into the storage and may refuse it, which
            // counts as a type mismatch.
            if (!type.objects->store(storage, readObjectValue(value))) raiseTypeMismatch();
            return;
        case ValueKind::Record:
            readBytesValue(value, storage, type.size);
            return;
        case ValueKind::Variant:
            *static_cast<Variant*>(storage) = readVariantValue(value);
            return;
        // The one kind that needs `exec`, as a procedure number is turned into a callback of that
        // executer.
        case ValueKind::Procedure:
            *static_cast<ProcedureValue*>(storage) = readProcedureValue(exec, value);
            return;
        case ValueKind::PChar:  // a text handed back to native code would outlive its string
        case ValueKind::OpenArray:
        case ValueKind::Void:
            // No break follows, because raiseTypeMismatch does not return.
            raiseTypeMismatch();
        default:
            storeInteger(type, storage, readIntValue(value));
            return;
    }
}

}  // namespace kx::script
