// Reading and writing one script value as the C++ side sees it (an integer, a real, a string,
// an object, the bytes of a record, a procedure, a variant). The native frame of a call and the
// arguments of a script procedure run as a callback both go through these, so a value crosses
// the bridge the same way in both directions. Every function follows a Pointer value first and
// raises "Type Mismatch" for a script type that cannot hold the value.
//
// A Class value holds the object's reference (core::ObjectRef, pointer-sized like the cell), not
// its address: reading it gives the live object, and a reference to a freed object raises
// "Object already freed", so no freed object ever reaches native code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "script/bridge/native_frame.h"
#include "script/types.h"
#include "script/variant.h"

namespace kx::script {

class TPSExec;

struct ValueRef {
    void* data = nullptr;
    const TPSTypeRec* type = nullptr;
};

// Follows a Pointer value to its target; a null target raises "Type Mismatch".
ValueRef followed(ValueRef value);

std::int64_t readIntValue(ValueRef value);
long double readRealValue(ValueRef value);
std::string readStringValue(ValueRef value);
core::TObject* readObjectValue(ValueRef value);
void readBytesValue(ValueRef value, void* out, std::size_t size);
// A ProcPtr (or the U32 number of a script procedure): the script procedure's record, or the
// native procedure its words name; null when neither exists.
ProcedureValue readProcedureValue(TPSExec& exec, ValueRef value);
Variant readVariantValue(ValueRef value);
// An element of an `array of const`: a Pointer value read by what it references.
TaggedItem readTaggedValue(ValueRef value);

void writeIntValue(ValueRef value, std::int64_t number);
void writeRealValue(ValueRef value, long double number);
void writeStringValue(ValueRef value, const std::string& text);
void writeObjectValue(ValueRef value, core::TObject* object);
void writeBytesValue(ValueRef value, const void* data, std::size_t size);
void writeProcedureValue(ValueRef value, const ProcedureValue& procedure);
void writeVariantValue(ValueRef value, const Variant& variant);
// Writes the item back into what the Pointer value references; null and PChar items stay.
void writeTaggedValue(ValueRef value, const TaggedItem& item);

// The word of a Class value, and the object it names: null for nil, an error for a freed one.
core::ObjectRef loadObjectRef(const void* data);
void storeObjectRef(void* data, core::ObjectRef ref);
core::TObject* liveObjectOf(core::ObjectRef ref);
[[noreturn]] void raiseFreedObject();

// Element `index` of a dynamic or static array value; "Out Of Range" past the end.
ValueRef arrayElement(ValueRef array, std::size_t index);
std::size_t arrayValueLength(ValueRef array);

// C++ storage described by a NativeType (a callback argument) into a script value and back.
// Loading a procedure needs the executer to find the ScriptProcedure of a procedure number.
void storeNative(const NativeType& type, const void* storage, ValueRef value);
void loadNative(TPSExec& exec, const NativeType& type, void* storage, ValueRef value);

}  // namespace kx::script
