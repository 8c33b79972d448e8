// Operations over script values: initialise, finalise, deep copy, assignment with conversion,
// conversion to a variant, the typed readers and writers native code uses, dynamic arrays and
// heap values. Every function takes the address of the value bytes and its type record.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "script/types.h"
#include "script/value_access.h"

namespace kx::script {

class Variant;

void initialiseValue(void* address, const TPSTypeRec* type);
void finaliseValue(void* address, const TPSTypeRec* type);
// Deep copy of count consecutive values of one type; false when the type cannot be copied.
bool copyValues(void* dest, const void* source, uint32_t count, const TPSTypeRec* type);
// dest := source with the conversions of the assignment table. False when the destination
// type accepts nothing of the source's kind (the caller records TypeMismatch); the readers
// may raise EScriptError("Type Mismatch") for a source they refuse.
bool assignValue(void* dest, const TPSTypeRec* destType, const void* source, const TPSTypeRec* sourceType);
// False when the type has no variant form.
bool toVariant(const void* source, const TPSTypeRec* type, Variant& out);

// Pointer values.
inline void* pointerTarget(const void* value) {
    return loadPointer(byteAt(value, kPointerTargetOffset));
}
inline const TPSTypeRec* pointerType(const void* value) {
    return static_cast<const TPSTypeRec*>(loadPointer(byteAt(value, kPointerTypeOffset)));
}
inline bool pointerOwns(const void* value) {
    return load<uint32_t>(byteAt(value, kPointerOwnsOffset)) != 0;
}
// Sets a pointer without releasing what it held.
inline void setPointerRaw(void* value, void* target, const TPSTypeRec* type, bool owns) {
    storePointer(byteAt(value, kPointerTargetOffset), target);
    storePointer(byteAt(value, kPointerTypeOffset), type);
    store<uint32_t>(byteAt(value, kPointerOwnsOffset), owns ? 1u : 0u);
}
// Follows a Pointer value to its target (once); raises EScriptError("Type Mismatch") on a null
// target or missing type. Non-pointers come back unchanged.
void followPointer(const void*& address, const TPSTypeRec*& type);

// An integer value of any width (U8 to S32, S64, Char) widened by its signedness; false for
// other types.
inline bool widenInteger(const void* data, BaseType type, int64_t& value) {
    switch (type) {
        case BaseType::U8:
        case BaseType::Char:
            value = load<uint8_t>(data);
            return true;
        case BaseType::S8:
            value = load<int8_t>(data);
            return true;
        case BaseType::U16:
            value = load<uint16_t>(data);
            return true;
        case BaseType::S16:
            value = load<int16_t>(data);
            return true;
        case BaseType::U32:
            value = load<uint32_t>(data);
            return true;
        case BaseType::S32:
            value = load<int32_t>(data);
            return true;
        case BaseType::S64:
            value = load<int64_t>(data);
            return true;
        default:
            return false;
    }
}

// Typed readers; each follows a Pointer source first and raises EScriptError("Type Mismatch")
// for a source type it does not accept.
uint32_t readU32(const void* source, const TPSTypeRec* type);
int32_t readS32(const void* source, const TPSTypeRec* type);
int64_t readS64(const void* source, const TPSTypeRec* type);
long double readReal(const void* source, const TPSTypeRec* type);
int64_t readCurrency(const void* source, const TPSTypeRec* type);
std::string readString(const void* source, const TPSTypeRec* type);

// Typed writers; each follows a Pointer destination and answers false for a type it does not
// accept.
bool writeS32(void* dest, const TPSTypeRec* type, int32_t value);
bool writeS64(void* dest, const TPSTypeRec* type, int64_t value);
bool writeReal(void* dest, const TPSTypeRec* type, long double value);
bool writeString(void* dest, const TPSTypeRec* type, std::string_view value);

// Dynamic arrays. The value is one word: the address of the first element or null. The block
// holds a signed 32-bit count 8 bytes and the 32-bit length 4 bytes before the elements.
// Both raise EScriptError("Invalid array") when the type is not a dynamic array.
uint32_t arrayLength(const void* value, const TPSTypeRec* type);
void setArrayLength(void* value, const TPSTypeRec* type, uint32_t length);
inline uint8_t* arrayElements(const void* value) {
    return static_cast<uint8_t*>(loadPointer(value));
}
// Length of a raw array word (0 for null).
inline uint32_t arrayWordLength(const void* elements) {
    return elements ? load<uint32_t>(static_cast<const uint8_t*>(elements) - 4) : 0;
}

// Round a real to the nearest integer the way currency conversions do (half to even).
int64_t roundToInt64(long double value);

// Bare heap values (value bytes only, in the arena); destroying finalises and frees.
void* createHeapValue(const TPSTypeRec* type);
void destroyHeapValue(void* value, const TPSTypeRec* type);

// A typed heap value owning its bytes; used for attribute values and by the bridge.
class TPSHeapValue {
  public:
    TPSHeapValue() = default;
    explicit TPSHeapValue(const TPSTypeRec* type) : type_(type), data_(createHeapValue(type)) {}
    TPSHeapValue(TPSHeapValue&& other) noexcept : type_(other.type_), data_(other.data_) {
        other.data_ = nullptr;
    }
    TPSHeapValue& operator=(TPSHeapValue&& other) noexcept;
    TPSHeapValue(const TPSHeapValue&) = delete;
    TPSHeapValue& operator=(const TPSHeapValue&) = delete;
    ~TPSHeapValue() { reset(); }
    void reset();
    const TPSTypeRec* type() const { return type_; }
    void* data() const { return data_; }

  private:
    const TPSTypeRec* type_ = nullptr;
    void* data_ = nullptr;
};

}  // namespace kx::script
