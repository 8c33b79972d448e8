// Base type codes and the run-time type records that every script value is read through.
// Numbers, characters, sets and records of those keep their packed 32-bit-era layouts byte for
// byte; reference words (strings, arrays, classes, addresses) take the machine's pointer width.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kx::script {

enum class BaseType : uint8_t {
    ReturnAddress = 0,
    U8 = 1,
    S8 = 2,
    U16 = 3,
    S16 = 4,
    U32 = 5,
    S32 = 6,
    Single = 7,
    Double = 8,
    Extended = 9,
    String = 10,
    Record = 11,
    Array = 12,
    Pointer = 13,
    PChar = 14,
    Variant = 16,
    S64 = 17,
    Char = 18,
    ProcPtr = 21,
    StaticArray = 22,
    Set = 23,
    Currency = 24,
    Class = 25,
};

constexpr uint32_t kWordSize = sizeof(void*);

// Byte layout of a Pointer value: target address, target type record, ownership flag (u32).
constexpr uint32_t kPointerTargetOffset = 0;
constexpr uint32_t kPointerTypeOffset = kWordSize;
constexpr uint32_t kPointerOwnsOffset = 2 * kWordSize;
constexpr uint32_t kPointerSize = 2 * kWordSize + 4;

// Byte layout of a ProcPtr value: procedure number (u32), object word, code word.
constexpr uint32_t kProcPtrNumberOffset = 0;
constexpr uint32_t kProcPtrObjectOffset = 4;
constexpr uint32_t kProcPtrCodeOffset = 4 + kWordSize;
constexpr uint32_t kProcPtrSize = 4 + 2 * kWordSize;

// A return cell: calling procedure record, code position (u32), stack base (u32).
constexpr uint32_t kReturnAddressSize = kWordSize + 8;

constexpr uint32_t kVariantSize = 16;

// The largest value the engine creates; larger types are refused when loaded.
constexpr uint64_t kMaxValueSize = 0x10000000;

// Size of a plain base type; 0 for the structured ones (their records compute it) and for
// codes that are not types.
uint32_t baseTypeSize(BaseType type);
// True for codes the loader accepts in a type entry: 1-14, 16-18, 21-25.
bool isLoadableBaseType(uint8_t code);
// U8, S8, U16, S16, U32, S32: the types a condition, an index or a flag may have.
inline bool isOrdinal32(BaseType type) {
    return type >= BaseType::U8 && type <= BaseType::S32;
}

struct TPSTypeRec;

// One value of an attribute: a type and a bare heap value of it, owned.
struct TPSRuntimeAttributeValue {
    const TPSTypeRec* type = nullptr;
    void* data = nullptr;
    void* text = nullptr;  // String block that a PChar value points into, owned
};

struct TPSRuntimeAttribute {
    std::string name;
    uint32_t nameHash = 0;
    std::vector<TPSRuntimeAttributeValue> values;

    TPSRuntimeAttribute() = default;
    TPSRuntimeAttribute(const TPSRuntimeAttribute&) = delete;
    TPSRuntimeAttribute& operator=(const TPSRuntimeAttribute&) = delete;
    TPSRuntimeAttribute(TPSRuntimeAttribute&& other) noexcept;
    TPSRuntimeAttribute& operator=(TPSRuntimeAttribute&& other) noexcept;
    ~TPSRuntimeAttribute();
    void releaseValues();
};

struct TPSRuntimeAttributes {
    std::vector<TPSRuntimeAttribute> items;
    // The first attribute of that name (upper-cased), or null.
    const TPSRuntimeAttribute* find(const std::string& name) const;
};

struct TPSTypeRec {
    explicit TPSTypeRec(BaseType base) : baseType(base) {}
    virtual ~TPSTypeRec() = default;
    TPSTypeRec(const TPSTypeRec&) = delete;
    TPSTypeRec& operator=(const TPSTypeRec&) = delete;

    // Sets realSize (and, for structured types, what depends on their parts).
    virtual void computeSize();

    uint32_t exportNameHash = 0;
    std::string exportName;
    BaseType baseType;
    TPSRuntimeAttributes attributes;
    uint32_t realSize = 0;
    // True when Finalise has work to do (strings, arrays, variants, owning pointers inside).
    bool needsFinalise = false;
    // How deep records and arrays nest inside this type (0 for plain types).
    uint32_t nestingDepth = 0;
};

struct TPSTypeRec_ProcPtr : TPSTypeRec {
    TPSTypeRec_ProcPtr() : TPSTypeRec(BaseType::ProcPtr) {}
    std::string paramInfo;  // the procedure type's declaration bytes
};

struct TPSTypeRec_Class : TPSTypeRec {
    TPSTypeRec_Class() : TPSTypeRec(BaseType::Class) {}
    std::string className;
};

struct TPSTypeRec_Array : TPSTypeRec {
    explicit TPSTypeRec_Array(const TPSTypeRec* element, BaseType base = BaseType::Array)
        : TPSTypeRec(base), elementType(element) {}
    void computeSize() override;
    const TPSTypeRec* elementType;
};

struct TPSTypeRec_StaticArray : TPSTypeRec_Array {
    TPSTypeRec_StaticArray(const TPSTypeRec* element, uint32_t count)
        : TPSTypeRec_Array(element, BaseType::StaticArray), size(count) {}
    void computeSize() override;
    uint32_t size;  // element count
};

struct TPSTypeRec_Set : TPSTypeRec {
    explicit TPSTypeRec_Set(uint32_t bits) : TPSTypeRec(BaseType::Set), bitSize(bits) {}
    void computeSize() override;
    uint32_t bitSize;
    uint32_t byteSize = 0;
};

struct TPSTypeRec_Record : TPSTypeRec {
    TPSTypeRec_Record() : TPSTypeRec(BaseType::Record) {}
    void computeSize() override;
    std::vector<const TPSTypeRec*> fieldTypes;
    std::vector<uint32_t> fieldOffsets;  // filled by computeSize
};

// A fresh record for a base type (the structured kinds get their subclass, still empty).
std::unique_ptr<TPSTypeRec> makePlainType(BaseType base);

}  // namespace kx::script
