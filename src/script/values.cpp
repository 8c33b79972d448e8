// Initialise, finalise, copy, assign and convert script values; dynamic arrays; heap values.
#include "script/values.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "script/arena.h"
#include "script/errors.h"
#include "script/script_string.h"
#include "script/variant.h"

namespace kx::script {
namespace {

// The header is 8 bytes, so the elements start at block + 8 and the two fields sit at elements - 8
// and elements - 4. This constant, both accessors below and arrayWordLength must change together.
constexpr std::size_t kArrayHeader = 8;  // s32 count, u32 length before the elements

// The reference count of a block. A negative count marks a block that is never counted or freed
// here: releaseArrayWord and addRefArrayWord both leave it alone. The argument must not be null.
int32_t& arrayCount(void* elements) {
    return *reinterpret_cast<int32_t*>(static_cast<uint8_t*>(elements) - 8);
}
uint32_t& arrayLengthField(void* elements) {
    return *reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(elements) - 4);
}

// Returns the address of the first element, not of the block, with a count of 1 that belongs to
// the caller. The elements are zeroed, which is the initial value of every type, so they can be
// assigned to or finalised at once.
void* allocateArrayBlock(uint32_t length, uint32_t elementSize) {
    // The product is taken in 64 bits so that the limit check sees the true size. In 32 bits a
    // length of 0x20000000 with 8-byte elements would wrap to 0 and pass.
    uint64_t bytes = uint64_t{length} * elementSize;
    if (bytes > kMaxValueSize) throw EOutOfMemory();
    auto* block = static_cast<uint8_t*>(arenaAllocateZeroed(kArrayHeader + static_cast<std::size_t>(bytes)));
    void* elements = block + kArrayHeader;
    arrayCount(elements) = 1;
    arrayLengthField(elements) = length;
    return elements;
}

// Gives up one reference. The elements are finalised and the block freed only when the count goes
// from 1 to 0. The caller's word still holds the old address afterwards, so it must be overwritten
// or cleared.
void releaseArrayWord(void* elements, const TPSTypeRec* elementType) {
    if (!elements || arrayCount(elements) < 0) return;
    if (--arrayCount(elements) != 0) return;
    if (elementType->needsFinalise) {
        uint32_t length = arrayLengthField(elements);
        for (uint32_t i = 0; i < length; ++i) {
            finaliseValue(static_cast<uint8_t*>(elements) + std::size_t{i} * elementType->realSize,
                          elementType);
        }
    }
    // The arena knows the block by its start, so the header size is taken off again before
    // freeing.
    arenaFree(static_cast<uint8_t*>(elements) - kArrayHeader);
}

void addRefArrayWord(void* elements) {
    if (elements && arrayCount(elements) >= 0) ++arrayCount(elements);
}

const TPSTypeRec* elementOf(const TPSTypeRec* type) {
    return static_cast<const TPSTypeRec_Array*>(type)->elementType;
}

// One-character NUL-terminated texts in the arena, for PChar values made from a Char.
const char* charText(uint8_t c) {
    // Built on first use and kept from then on, so the addresses handed out do not depend on the
    // life of the Char they came from. Each character takes two bytes: 'A' (65) is at offset 130,
    // and its terminator at 131 is already zero from the allocation.
    static char* table = [] {
        auto* t = static_cast<char*>(arenaAllocateZeroed(512));
        for (int i = 0; i < 256; ++i)
            t[2 * i] = static_cast<char>(i);
        return t;
    }();
    return table + 2 * c;
}

// Copies one Pointer value by ownership. A source that doesn't own its target is copied as a plain
// alias. A source that owns it gives dest its own deep copy, so that two pointers never both free
// one target. A target dest owned before is destroyed first.
bool copyPointer(void* dest, const void* source) {
    // Without this test, copying an owning pointer onto itself would destroy the target before it
    // is copied.
    if (dest == source) return true;
    bool destOwns = pointerOwns(dest);
    bool sourceOwns = pointerOwns(source);
    void* target = pointerTarget(source);
    const TPSTypeRec* type = pointerType(source);
    if (!destOwns && !sourceOwns) {
        setPointerRaw(dest, target, type, false);
        return true;
    }
    if (destOwns && pointerTarget(dest)) destroyHeapValue(pointerTarget(dest), pointerType(dest));
    // Cleared before the copy is attempted, so a failure below leaves dest null and not pointing
    // at the destroyed target.
    setPointerRaw(dest, nullptr, nullptr, false);
    if (!target || !type) return true;
    if (!sourceOwns) {
        setPointerRaw(dest, target, type, false);
        return true;
    }
    // The new value is all zero bytes, which copyValues needs because it releases whatever the
    // destination holds. For the same reason a half-finished copy can be finalised as a whole when
    // copyValues fails.
    void* copy = createHeapValue(type);
    if (!copyValues(copy, target, 1, type)) {
        destroyHeapValue(copy, type);
        return false;
    }
    setPointerRaw(dest, copy, type, true);
    return true;
}

// Element types are matched by the identity of their type records, not by structure. An array
// source ends up sharing its block with dest, while a static array source has its elements copied
// into a block of dest's own.
bool assignArray(void* dest, const TPSTypeRec* destType, const void* source, const TPSTypeRec* sourceType) {
    const TPSTypeRec* element = elementOf(destType);
    if (sourceType == destType ||
        (sourceType->baseType == BaseType::Array && elementOf(sourceType) == element)) {
        return copyValues(dest, source, 1, destType);
    }
    if (sourceType->baseType == BaseType::StaticArray && elementOf(sourceType) == element) {
        uint32_t count = static_cast<const TPSTypeRec_StaticArray*>(sourceType)->size;
        // Besides setting the size, this leaves dest as the only holder of its block, so the copy
        // below can't change another variable that shared the old one. A count of 0 leaves a null
        // word, hence the test before copying.
        setArrayLength(dest, destType, count);
        return count == 0 || copyValues(arrayElements(dest), source, count, element);
    }
    return false;
}

// Stores an address and copies no text. For a String source the result points into that string's
// own characters, so it is only good while they stay in place. Source types not listed give false,
// but a variant that holds no string raises.
bool assignPChar(void* dest, const void* source, const TPSTypeRec* sourceType) {
    switch (sourceType->baseType) {
        case BaseType::String:
            storePointer(dest, stringChars(source));
            return true;
        case BaseType::PChar:
            storePointer(dest, loadPointer(source));
            return true;
        case BaseType::Char:
            storePointer(dest, charText(load<uint8_t>(source)));
            return true;
        case BaseType::Variant: {
            // Points into the variant's own string block, valid while the variant keeps it.
            Variant v = Variant::fromCell(source);
            // The local variant only tests the kind. The address is taken from the source cell,
            // since v is gone when the function returns.
            if (!v.isString()) raiseTypeMismatch();
            storePointer(dest, stringChars(byteAt(source, 8)));
            return true;
        }
        default:
            return false;
    }
}

}  // namespace

void followPointer(const void*& address, const TPSTypeRec*& type) {
    if (type->baseType != BaseType::Pointer) return;
    const void* target = pointerTarget(address);
    const TPSTypeRec* targetType = pointerType(address);
    // Checked before either argument is changed, so the caller's address and type stay a matching
    // pair when this raises.
    if (!target || !targetType) raiseTypeMismatch();
    address = target;
    type = targetType;
}

// Overwrites the bytes without releasing anything. Use it on raw memory only; a value that may
// hold a string, array or owned target has to go through finaliseValue first.
void initialiseValue(void* address, const TPSTypeRec* type) {
    // Every initial value is all zero bytes: null references, an empty variant, zero numbers.
    std::memset(address, 0, type->realSize);
}

// Releases what a value holds, going down into records and static arrays. Arrays and pointers are
// set to null afterwards, so finalising them twice does no harm. Plain types keep their bytes, and
// the storage itself is never freed here.
void finaliseValue(void* address, const TPSTypeRec* type) {
    switch (type->baseType) {
        case BaseType::String:
            stringRelease(address);
            break;
        case BaseType::Array:
            releaseArrayWord(loadPointer(address), elementOf(type));
            storePointer(address, nullptr);
            break;
        case BaseType::Pointer:
            // Only an owning pointer destroys its target. An alias is just cleared, because its
            // target belongs to something else.
            if (pointerOwns(address) && pointerTarget(address)) {
                destroyHeapValue(pointerTarget(address), pointerType(address));
            }
            setPointerRaw(address, nullptr, nullptr, false);
            break;
        case BaseType::Variant:
            Variant::clearCell(address);
            break;
        case BaseType::Record: {
            const auto* record = static_cast<const TPSTypeRec_Record*>(type);
            for (std::size_t i = 0; i < record->fieldTypes.size(); ++i) {
                const TPSTypeRec* field = record->fieldTypes[i];
                // Types without needsFinalise are skipped, so the flag must be set on a record or
                // static array type whenever something inside it holds a reference. The callers
                // that free arrays and heap values rely on the same flag.
                if (field->needsFinalise) finaliseValue(byteAt(address, record->fieldOffsets[i]), field);
            }
            break;
        }
        case BaseType::StaticArray: {
            const auto* array = static_cast<const TPSTypeRec_StaticArray*>(type);
            const TPSTypeRec* element = array->elementType;
            if (!element->needsFinalise) break;
            for (uint32_t i = 0; i < array->size; ++i) {
                finaliseValue(byteAt(address, std::size_t{i} * element->realSize), element);
            }
            break;
        }
        default:
            break;
    }
}

// The destination must already hold valid values, if only zeroed ones, because strings, arrays,
// variants and pointers there are replaced and not just overwritten. Dynamic arrays are shared by
// raising their count; their elements are not duplicated. On false, the values and fields before
// the failing one have already been copied.
bool copyValues(void* dest, const void* source, uint32_t count, const TPSTypeRec* type) {
    std::size_t size = type->realSize;
    switch (type->baseType) {
        case BaseType::U8:
        case BaseType::S8:
        case BaseType::U16:
        case BaseType::S16:
        case BaseType::U32:
        case BaseType::S32:
        case BaseType::Single:
        case BaseType::Double:
        case BaseType::Extended:
        case BaseType::S64:
        case BaseType::Char:
        case BaseType::Currency:
        case BaseType::PChar:
        case BaseType::Class:
        case BaseType::ProcPtr:
        case BaseType::Set:
            // These types are copied as plain bytes, all count values at once. PChar and Class
            // values are bare addresses, so both copies refer to the same thing. memmove allows
            // the two ranges to overlap.
            std::memmove(dest, source, size * count);
            return true;
        case BaseType::String:
            for (uint32_t i = 0; i < count; ++i)
                stringCopy(byteAt(dest, i * size), byteAt(source, i * size));
            return true;
        case BaseType::Array:
            for (uint32_t i = 0; i < count; ++i) {
                void* word = loadPointer(byteAt(source, i * size));
                // The reference is added before the old one is released. If both words name the
                // same block with a count of 1, it goes 1, 2, 1; in the opposite order it would
                // reach 0 and be freed while still in use.
                addRefArrayWord(word);
                releaseArrayWord(loadPointer(byteAt(dest, i * size)), elementOf(type));
                storePointer(byteAt(dest, i * size), word);
            }
            return true;
        case BaseType::Variant:
            for (uint32_t i = 0; i < count; ++i) {
                Variant::toCell(byteAt(dest, i * size), Variant::fromCell(byteAt(source, i * size)));
            }
            return true;
        case BaseType::Pointer:
            for (uint32_t i = 0; i < count; ++i) {
                if (!copyPointer(byteAt(dest, i * size), byteAt(source, i * size))) return false;
            }
            return true;
        case BaseType::Record: {
            // A record with nothing to release can be moved as one piece. Otherwise each field is
            // copied by its own type: with a 12-byte record and a field at offset 4, that field of
            // record 1 is at 1 * 12 + 4 = 16.
            if (!type->needsFinalise) {
                std::memmove(dest, source, size * count);
                return true;
            }
            const auto* record = static_cast<const TPSTypeRec_Record*>(type);
            for (uint32_t i = 0; i < count; ++i) {
                for (std::size_t f = 0; f < record->fieldTypes.size(); ++f) {
                    std::size_t offset = i * size + record->fieldOffsets[f];
                    if (!copyValues(byteAt(dest, offset), byteAt(source, offset), 1, record->fieldTypes[f])) {
                        return false;
                    }
                }
            }
            return true;
        }
        case BaseType::StaticArray: {
            const auto* array = static_cast<const TPSTypeRec_StaticArray*>(type);
            for (uint32_t i = 0; i < count; ++i) {
                // The inner array is passed on as a run of array->size values, so a static array
                // of a plain type is still moved in one step.
                if (!copyValues(byteAt(dest, i * size), byteAt(source, i * size), array->size,
                                array->elementType)) {
                    return false;
                }
            }
            return true;
        }
        default:
            return false;
    }
}

// Dispatches on the destination type and leaves the choice of accepted sources to the readers.
// Only the source pointer is followed here: a destination of type Pointer falls to the default and
// gives false.
bool assignValue(void* dest, const TPSTypeRec* destType, const void* source, const TPSTypeRec* sourceType) {
    followPointer(source, sourceType);
    switch (destType->baseType) {
        case BaseType::U8:
        case BaseType::Char:
            // Narrow integers keep the low bits and are not range checked: 300 becomes 44, and an
            // S32 of -1 becomes 255.
            store<uint8_t>(dest, static_cast<uint8_t>(readU32(source, sourceType)));
            return true;
        case BaseType::U16:
            store<uint16_t>(dest, static_cast<uint16_t>(readU32(source, sourceType)));
            return true;
        case BaseType::S8:
            // Narrowing to a signed type also keeps the low bits, so 200 is stored as -56.
            store<int8_t>(dest, static_cast<int8_t>(readS32(source, sourceType)));
            return true;
        case BaseType::S16:
            store<int16_t>(dest, static_cast<int16_t>(readS32(source, sourceType)));
            return true;
        case BaseType::U32:
            store<uint32_t>(dest, readU32(source, sourceType));
            return true;
        case BaseType::S32:
            store<int32_t>(dest, readS32(source, sourceType));
            return true;
        case BaseType::Single:
            store<float>(dest, static_cast<float>(readReal(source, sourceType)));
            return true;
        case BaseType::Double:
            store<double>(dest, static_cast<double>(readReal(source, sourceType)));
            return true;
        case BaseType::Extended:
            storeExtended(dest, readReal(source, sourceType));
            return true;
        case BaseType::String:
            // Two strings are handed straight to stringCopy. Other sources are first turned into a
            // std::string by readString, which raises for numbers, so a number is never formatted
            // as text here.
            if (sourceType->baseType == BaseType::String) {
                stringCopy(dest, source);
            } else {
                stringAssign(dest, readString(source, sourceType));
            }
            return true;
        case BaseType::PChar:
            return assignPChar(dest, source, sourceType);
        case BaseType::S64:
            store<int64_t>(dest, readS64(source, sourceType));
            return true;
        case BaseType::Currency:
            store<int64_t>(dest, readCurrency(source, sourceType));
            return true;
        case BaseType::Variant: {
            Variant v;
            // The variant is built in a local first, so dest keeps its old value if the source has
            // no variant form.
            if (!toVariant(source, sourceType, v)) return false;
            Variant::moveToCell(dest, std::move(v));
            return true;
        }
        case BaseType::Record:
        case BaseType::StaticArray:
        case BaseType::Set:
            // Structured values need the very same type record. Two records with equal layouts but
            // separate type records do not match.
            return sourceType == destType && copyValues(dest, source, 1, destType);
        case BaseType::Array:
            return assignArray(dest, destType, source, sourceType);
        case BaseType::ProcPtr:
            // A U32 source replaces only the procedure number and leaves the other bytes of the
            // value as they were, unlike writeS32, which zeroes them first.
            if (sourceType->baseType == BaseType::U32) {
                store<uint32_t>(byteAt(dest, kProcPtrNumberOffset), load<uint32_t>(source));
                return true;
            }
            if (sourceType->baseType == BaseType::ProcPtr) {
                std::memmove(dest, source, kProcPtrSize);
                return true;
            }
            return false;
        case BaseType::Class:
            if (sourceType->baseType != BaseType::Class) return false;
            storePointer(dest, loadPointer(source));
            return true;
        default:
            return false;
    }
}

bool toVariant(const void* source, const TPSTypeRec* type, Variant& out) {
    // A missing type means no value, and it has to be handled before followPointer reads the type
    // record.
    if (!type) {
        out = Variant::null();
        return true;
    }
    followPointer(source, type);
    switch (type->baseType) {
        case BaseType::U8:
            // Booleans are stored as U8, so only the export name tells them from numbers. The
            // comparison is exact, in upper case. TDATETIME is told from an ordinary Double the
            // same way below.
            out = type->exportName == "BOOLEAN" ? Variant::fromBool(load<uint8_t>(source) != 0)
                                                : Variant::fromInt(load<uint8_t>(source));
            return true;
        case BaseType::S8:
        case BaseType::U16:
        case BaseType::S16:
        case BaseType::U32:
        case BaseType::S32:
            out = Variant::fromInt(readS32(source, type));
            return true;
        case BaseType::Single:
            out = Variant::fromDouble(load<float>(source));
            return true;
        case BaseType::Extended:
            out = Variant::fromDouble(static_cast<double>(loadExtended(source)));
            return true;
        case BaseType::Double:
            out = type->exportName == "TDATETIME" ? Variant::fromDate(load<double>(source))
                                                  : Variant::fromDouble(load<double>(source));
            return true;
        case BaseType::String:
        case BaseType::PChar:
        case BaseType::Char:
            out = Variant::fromString(readString(source, type));
            return true;
        case BaseType::Variant:
            out = Variant::fromCell(source);
            return true;
        case BaseType::Array:
        case BaseType::StaticArray: {
            // Both array kinds are read through TPSTypeRec_Array, and differ only in where the
            // elements start and where the count is kept. A null dynamic array has length 0, so
            // the loop never touches the null address and the result is an empty variant array.
            const TPSTypeRec* element = elementOf(type);
            const uint8_t* elements = type->baseType == BaseType::Array ? arrayElements(source)
                                                                        : static_cast<const uint8_t*>(source);
            uint32_t count = type->baseType == BaseType::Array
                                 ? arrayWordLength(elements)
                                 : static_cast<const TPSTypeRec_StaticArray*>(type)->size;
            Variant array = Variant::makeArray(0, count);
            for (uint32_t i = 0; i < count; ++i) {
                // Each element is converted in place inside the new array, and nested arrays
                // recurse. One element without a variant form fails the whole conversion, and out
                // is then left unchanged.
                if (!toVariant(elements + std::size_t{i} * element->realSize, element, array.element(i)))
                    return false;
            }
            out = std::move(array);
            return true;
        }
        default:
            return false;
    }
}

// ---- readers ----

uint32_t readU32(const void* source, const TPSTypeRec* type) {
    followPointer(source, type);
    // Integers keep their low 32 bits (after widening by their own signedness).
    if (int64_t value = 0; widenInteger(source, type->baseType, value)) return static_cast<uint32_t>(value);
    if (type->baseType != BaseType::Variant) raiseTypeMismatch();
    Variant v = Variant::fromCell(source);
    // A variant string is accepted only when it is exactly one character long, and gives that
    // character's code: "A" reads as 65. This is what lets such a variant be assigned to a Char.
    if (v.isString()) {
        std::string text = v.toString();
        if (text.size() != 1) raiseTypeMismatch();
        return static_cast<uint8_t>(text[0]);
    }
    return static_cast<uint32_t>(v.toInt());
}

int32_t readS32(const void* source, const TPSTypeRec* type) {
    followPointer(source, type);
    // Variants are converted here and not through readU32, so the one-character rule there does
    // not apply to signed reads.
    if (type->baseType == BaseType::Variant) return Variant::fromCell(source).toInt();
    return static_cast<int32_t>(readU32(source, type));
}

int64_t readS64(const void* source, const TPSTypeRec* type) {
    followPointer(source, type);
    int64_t value = 0;
    // Integer types only: variants, reals and Currency raise a mismatch here, although readReal
    // accepts them.
    if (!widenInteger(source, type->baseType, value)) raiseTypeMismatch();
    return value;
}

long double readReal(const void* source, const TPSTypeRec* type) {
    followPointer(source, type);
    switch (type->baseType) {
        case BaseType::U8:
            return load<uint8_t>(source);
        case BaseType::S8:
            return load<int8_t>(source);
        case BaseType::U16:
            return load<uint16_t>(source);
        case BaseType::S16:
            return load<int16_t>(source);
        case BaseType::U32:
            return load<uint32_t>(source);
        case BaseType::S32:
            return load<int32_t>(source);
        case BaseType::S64:
            return static_cast<long double>(load<int64_t>(source));
        case BaseType::Single:
            return load<float>(source);
        case BaseType::Double:
            return load<double>(source);
        case BaseType::Extended:
            return loadExtended(source);
        case BaseType::Currency:
            // Currency is a 64-bit integer counting ten-thousandths, so a stored 12500 reads as
            // 1.25.
            return static_cast<long double>(load<int64_t>(source)) / 10000.0L;
        case BaseType::Variant:
            return Variant::fromCell(source).toDouble();
        default:
            raiseTypeMismatch();
    }
}

// Returns the scaled integer, not the amount: an S32 of 3 gives 30000. Types without a case of
// their own go through readReal, which also decides what is refused.
int64_t readCurrency(const void* source, const TPSTypeRec* type) {
    followPointer(source, type);
    switch (type->baseType) {
        case BaseType::Currency:
            return load<int64_t>(source);
        case BaseType::Variant:
            return Variant::fromCell(source).toCurrency();
        case BaseType::S64:
            // Multiplied as unsigned because signed overflow is undefined in C++; an amount too
            // large wraps around. Staying in integers also avoids a trip through floating point.
            return static_cast<int64_t>(static_cast<uint64_t>(load<int64_t>(source)) * 10000u);
        default:
            return roundToInt64(readReal(source, type) * 10000.0L);
    }
}

// Returns a copy that does not depend on the source. A null PChar reads as an empty string, and a
// Char always gives one character, even when its code is 0. Numbers are refused.
std::string readString(const void* source, const TPSTypeRec* type) {
    followPointer(source, type);
    switch (type->baseType) {
        case BaseType::Char:
            return std::string(1, static_cast<char>(load<uint8_t>(source)));
        case BaseType::String:
            return std::string(stringView(source));
        case BaseType::PChar: {
            const char* chars = static_cast<const char*>(loadPointer(source));
            return chars ? std::string(chars) : std::string();
        }
        case BaseType::Variant:
            return Variant::fromCell(source).toString();
        default:
            raiseTypeMismatch();
    }
}

// ---- writers ----

namespace {

// The writers' counterpart of followPointer: one step to the target, but an unusable pointer gives
// false where the reader's version raises.
bool followDest(void*& dest, const TPSTypeRec*& type) {
    if (type->baseType != BaseType::Pointer) return true;
    void* target = pointerTarget(dest);
    const TPSTypeRec* targetType = pointerType(dest);
    if (!target || !targetType) return false;
    dest = target;
    type = targetType;
    return true;
}

// Returns false without touching dest when the type is not a real, so the writers can try it first
// and go on to their own cases.
bool writeReals(void* dest, BaseType base, long double value) {
    switch (base) {
        case BaseType::Single:
            store<float>(dest, static_cast<float>(value));
            return true;
        case BaseType::Double:
            store<double>(dest, static_cast<double>(value));
            return true;
        case BaseType::Extended:
            storeExtended(dest, value);
            return true;
        default:
            return false;
    }
}

// Keeps the low bits of the value, which serves signed and unsigned types alike in two's
// complement: -1 arrives as 64 one bits and is stored as 255 in a U8 and as -1 in an S8.
bool writeTruncated(void* dest, BaseType base, uint64_t bits) {
    switch (base) {
        case BaseType::U8:
        case BaseType::S8:
        case BaseType::Char:
            store<uint8_t>(dest, static_cast<uint8_t>(bits));
            return true;
        case BaseType::U16:
        case BaseType::S16:
            store<uint16_t>(dest, static_cast<uint16_t>(bits));
            return true;
        case BaseType::U32:
        case BaseType::S32:
            store<uint32_t>(dest, static_cast<uint32_t>(bits));
            return true;
        default:
            return false;
    }
}

}  // namespace

bool writeS32(void* dest, const TPSTypeRec* type, int32_t value) {
    if (!followDest(dest, type)) return false;
    // The value is sign-extended before its bits are taken. Each helper answers only for its own
    // types, so the switch below needs just the remaining ones.
    if (writeTruncated(dest, type->baseType, static_cast<uint64_t>(int64_t{value}))) return true;
    if (writeReals(dest, type->baseType, value)) return true;
    switch (type->baseType) {
        case BaseType::Variant:
            Variant::moveToCell(dest, Variant::fromInt(value));
            return true;
        case BaseType::S64:
            store<int64_t>(dest, value);
            return true;
        case BaseType::ProcPtr:
            // The whole value is cleared so that nothing from an earlier procedure value stays
            // next to the new number.
            std::memset(dest, 0, kProcPtrSize);
            store<int32_t>(byteAt(dest, kProcPtrNumberOffset), value);
            return true;
        case BaseType::Currency:
            // Widened before scaling, so it cannot overflow: the largest 32-bit value times 10000
            // is about 2.1e13.
            store<int64_t>(dest, int64_t{value} * 10000);
            return true;
        default:
            return false;
    }
}

bool writeS64(void* dest, const TPSTypeRec* type, int64_t value) {
    if (!followDest(dest, type)) return false;
    if (writeTruncated(dest, type->baseType, static_cast<uint64_t>(value))) return true;
    if (writeReals(dest, type->baseType, static_cast<long double>(value))) return true;
    switch (type->baseType) {
        case BaseType::S64:
            store<int64_t>(dest, value);
            return true;
        case BaseType::Currency:
            store<int64_t>(dest, static_cast<int64_t>(static_cast<uint64_t>(value) * 10000u));
            return true;
        default:
            return false;
    }
}

// Takes real, Variant and Currency destinations. Integer types give false, so a real is never
// silently cut to an integer.
bool writeReal(void* dest, const TPSTypeRec* type, long double value) {
    if (!followDest(dest, type)) return false;
    if (writeReals(dest, type->baseType, value)) return true;
    switch (type->baseType) {
        case BaseType::Variant:
            Variant::moveToCell(dest, Variant::fromDouble(static_cast<double>(value)));
            return true;
        case BaseType::Currency:
            // Scaled before rounding, which keeps four decimals: 1.25 is stored as 12500.
            store<int64_t>(dest, roundToInt64(value * 10000.0L));
            return true;
        default:
            return false;
    }
}

bool writeString(void* dest, const TPSTypeRec* type, std::string_view value) {
    if (!followDest(dest, type)) return false;
    switch (type->baseType) {
        case BaseType::String:
            stringAssign(dest, value);
            return true;
        case BaseType::Variant:
            Variant::moveToCell(dest, Variant::fromString(value));
            return true;
        default:
            return false;
    }
}

// ---- dynamic arrays ----

uint32_t arrayLength(const void* value, const TPSTypeRec* type) {
    if (type->baseType != BaseType::Array) throw EScriptError("Invalid array");
    return arrayWordLength(arrayElements(value));
}

// Resizes in place when this value is the only holder of its block. A shared, uncounted or null
// one gets a new block, which leaves other holders unchanged. Elements kept hold their values and
// added ones are zero. Element addresses taken before the call may no longer be valid.
void setArrayLength(void* value, const TPSTypeRec* type, uint32_t length) {
    if (type->baseType != BaseType::Array) throw EScriptError("Invalid array");
    const TPSTypeRec* element = elementOf(type);
    const std::size_t elementSize = element->realSize;
    void* elements = loadPointer(value);
    uint32_t old = arrayWordLength(elements);
    // Null and empty are the same array, so there is nothing to do.
    if (length == 0 && old == 0) return;
    if (elements && arrayCount(elements) == 1) {
        if (element->needsFinalise) {
            // The elements being cut off must be finalised while they are still in the block. When
            // the array grows, i starts at or past old and the loop does nothing.
            for (uint32_t i = length; i < old; ++i)
                finaliseValue(byteAt(elements, i * elementSize), element);
        }
        if (length == 0) {
            arenaFree(static_cast<uint8_t*>(elements) - kArrayHeader);
            storePointer(value, nullptr);
            return;
        }
        uint64_t bytes = uint64_t{length} * elementSize;
        if (bytes > kMaxValueSize) throw EOutOfMemory();
        auto* block = static_cast<uint8_t*>(arenaReallocate(static_cast<uint8_t*>(elements) - kArrayHeader,
                                                            kArrayHeader + static_cast<std::size_t>(bytes)));
        elements = block + kArrayHeader;
        arrayLengthField(elements) = length;
        // Only the part past the old length is cleared, since reallocation is not relied on to
        // zero it. Growing from 3 to 5 elements of 4 bytes clears bytes 12 to 19. Later
        // assignments would otherwise release garbage as references.
        if (length > old) std::memset(byteAt(elements, old * elementSize), 0, (length - old) * elementSize);
        // The block may have moved, so the word must be written again even though the array is the
        // same one.
        storePointer(value, elements);
        return;
    }
    void* fresh = nullptr;
    if (length > 0) {
        fresh = allocateArrayBlock(length, static_cast<uint32_t>(elementSize));
        uint32_t keep = length < old ? length : old;
        // If the copy fails, only the new block is released. The value still holds its old array
        // at that point, because its word is not changed until the end.
        if (keep > 0 && !copyValues(fresh, elements, keep, element)) {
            releaseArrayWord(fresh, element);
            raiseTypeMismatch();
        }
    }
    // Released only after the copy, which reads from the old block. With a length of 0 this just
    // drops the reference and stores null.
    releaseArrayWord(elements, element);
    storePointer(value, fresh);
}

int64_t roundToInt64(long double value) {
    // Out of range or NaN gives the x87 "integer indefinite" value instead of undefined behaviour.
    long double rounded = std::nearbyintl(value);
    // The test is written as a negated range so that NaN, which fails every comparison, takes this
    // branch too. The upper bound is exclusive because 2^63 itself does not fit. Rounding follows
    // the current mode, by default half to even: 2.5 gives 2 and 3.5 gives 4.
    if (!(rounded >= -9223372036854775808.0L && rounded < 9223372036854775808.0L)) {
        return std::numeric_limits<int64_t>::min();
    }
    return static_cast<int64_t>(rounded);
}

// ---- heap values ----

void* createHeapValue(const TPSTypeRec* type) {
    // Asks for at least one byte, so a type of size 0 still gets a block of its own. The zeroed
    // bytes already form a valid initial value.
    return arenaAllocateZeroed(type->realSize ? type->realSize : 1);
}

// The type must be the one the value was created with, since it decides what is released. With a
// null type the bytes are freed without finalising.
void destroyHeapValue(void* value, const TPSTypeRec* type) {
    if (!value) return;
    if (type && type->needsFinalise) finaliseValue(value, type);
    arenaFree(value);
}

// The old value is destroyed first, while type_ still describes it. Clearing other.data_ hands
// over ownership, so the destructor of other has nothing left to free. The self test keeps a move
// onto itself from destroying the value.
TPSHeapValue& TPSHeapValue::operator=(TPSHeapValue&& other) noexcept {
    if (this != &other) {
        reset();
        type_ = other.type_;
        data_ = other.data_;
        other.data_ = nullptr;
    }
    return *this;
}

// Keeps type_ and drops only the data. Calling it again, or destroying the object afterwards, does
// nothing because data_ is null.
void TPSHeapValue::reset() {
    destroyHeapValue(data_, type_);
    data_ = nullptr;
}

}  // namespace kx::script
