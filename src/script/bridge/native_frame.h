// The view a native call has of its script arguments, and the native view of script procedures.
//
// Registered natives never see stack cells. The bridge wraps the cells of one call in a
// NativeFrame and the marshalling templates (marshal.h) read each declared parameter from it,
// call the C++ function and write back by-reference parameters and the result. Readers raise
// "Type Mismatch" (raiseTypeMismatch) when a cell does not hold what the C++ side expects; the
// engine translates that like every other native exception.
//
// In the other direction a script procedure handed to native code (an event handler, the
// ONCHANGE of a string list) is a ScriptProcedure; Callback<R(A...)> calls it with typed C++
// arguments, and by-reference arguments come back changed. A C++ handler can stand in for a
// script procedure (native_procedure.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <typeinfo>
#include <vector>

#include "core/object.h"
#include "script/variant.h"

namespace kx::script {

// What the C++ side of a parameter or result is. Used for marshalling and for checking
// registrations against their Pascal declarations.
enum class ValueKind : std::uint8_t {
    Void,
    Bool,
    Char,
    Int8,
    UInt8,
    Int16,
    UInt16,
    Int32,
    UInt32,
    Int64,
    UInt64,
    Enum,  // a C++ enumeration; its width is in NativeType::size
    Single,
    Double,
    Extended,
    String,
    PChar,
    Object,     // pointer to an instance of a registered class
    Record,     // plain struct copied by value: records, static arrays, sets over 4 bytes
    OpenArray,  // std::span<const T> / std::vector<T>
    Procedure,  // Callback<...> or ProcedureValue
    Tagged,     // TaggedItem: one element of an `array of const`
    Variant,
};

const char* valueKindName(ValueKind kind);

// How C++ storage of an object pointer (a T* of some class T below core::TObject) converts to
// and from the root: by the C++ type, so a class whose TObject part is not at its start still
// converts right.
struct ObjectAccess {
    core::TObject* (*load)(const void* storage);
    // False when the object is not a T (storage unchanged).
    bool (*store)(void* storage, core::TObject* object);
};

// The C++ type of one parameter or result, derived from the signature.
struct NativeType {
    ValueKind kind = ValueKind::Void;
    bool byReference = false;                 // T& (not const): a var or out parameter
    std::size_t size = 0;                     // bytes of the value (records, enums, sets)
    const std::type_info* cppType = nullptr;  // records, objects, enums
    ValueKind elementKind = ValueKind::Void;  // open arrays
    const std::type_info* elementType = nullptr;
    const ObjectAccess* objects = nullptr;    // objects
};

struct NativeSignature {
    NativeType result;  // kind Void for procedures
    std::vector<NativeType> params;
};

// A procedure native code can call: a script procedure bound to its executer (the bridge keeps
// one per procedure number; natives hold plain pointers to it for as long as the script is
// loaded), or a C++ handler standing in for one (NativeProcedure, procedure number 0).
class ScriptProcedure;

// One argument handed to a script procedure: the C++ storage and what it holds. By-reference
// arguments are written back after the procedure ran.
struct CallbackArg {
    NativeType type;
    void* storage = nullptr;
};

class ScriptProcedure {
  public:
    virtual ~ScriptProcedure() = default;
    virtual std::uint32_t procedureNumber() const = 0;
    // Runs the procedure. `result` describes the result storage (kind Void when none). An error
    // inside the procedure is raised as an exception (EPSException or the script's own object).
    virtual void invoke(std::vector<CallbackArg>& args, CallbackArg result) = 0;
};

// A procedure value as native code stores it (an event handler): the procedure, or null.
struct ProcedureValue {
    ScriptProcedure* procedure = nullptr;

    bool assigned() const { return procedure != nullptr; }
    bool operator==(const ProcedureValue&) const = default;
};

// One element of an `array of const`: what the element references, by kind. A by-reference
// array writes integer, real, string, 64-bit, character and object items back.
struct TaggedItem {
    enum class Kind : std::uint8_t { Null, Integer, Real, String, PChar, Int64, Char, Object };
    Kind kind = Kind::Null;
    std::int64_t integer = 0;  // Integer, Int64, Char (the character code)
    long double real = 0;
    std::string text;  // String, PChar
    core::TObject* object = nullptr;
};

// Addresses one value of a call: a parameter (0-based, declaration order) or the result,
// optionally an element of an open-array parameter.
struct Slot {
    static constexpr int kResult = -1;
    int param = 0;
    int element = -1;
};

class NativeFrame {
  public:
    virtual ~NativeFrame() = default;

    virtual std::size_t paramCount() const = 0;

    virtual std::int64_t readInt(Slot slot) = 0;  // integers, Char, Boolean, enums, small sets
    virtual long double readReal(Slot slot) = 0;
    virtual std::string readString(Slot slot) = 0;
    // A live object or null; a reference to a freed object raises an error.
    virtual core::TObject* readObject(Slot slot) = 0;
    // Copies the bytes of a record, static array or large set; the cell's size must equal size.
    virtual void readBytes(Slot slot, void* out, std::size_t size) = 0;
    virtual ProcedureValue readProcedure(Slot slot) = 0;
    virtual Variant readVariant(Slot slot) = 0;
    virtual TaggedItem readTagged(Slot slot) = 0;
    virtual std::size_t arrayLength(Slot slot) = 0;
    // The storage of a by-reference argument itself (null where the frame has none).
    virtual void* variableAddress(Slot) { return nullptr; }

    virtual void writeInt(Slot slot, std::int64_t value) = 0;
    virtual void writeReal(Slot slot, long double value) = 0;
    virtual void writeString(Slot slot, const std::string& value) = 0;
    virtual void writeObject(Slot slot, core::TObject* object) = 0;
    virtual void writeBytes(Slot slot, const void* data, std::size_t size) = 0;
    virtual void writeProcedure(Slot slot, const ProcedureValue& value) = 0;
    virtual void writeVariant(Slot slot, const Variant& value) = 0;
    virtual void writeTagged(Slot slot, const TaggedItem& item) = 0;
};

}  // namespace kx::script
