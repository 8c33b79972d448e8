// Sizes of the base types and the compute-size operation of the type records.
#include "script/types.h"

#include <algorithm>

#include "script/name_hash.h"
#include "script/script_string.h"
#include "script/values.h"

namespace kx::script {

// Works out how many bytes a value takes, whether it needs finalising and how deep it nests, and
// manages the values attached as attributes. Plain sizes come from the cases below; array and
// record types build on the results of their element or field types, so those must be computed
// first. Array and record sizes past the limit are pinned just above kMaxValueSize. Attribute
// values are raw owned pointers, so the move operations and the destructor make sure that each has
// one owner.
uint32_t baseTypeSize(BaseType type) {
    switch (type) {
        case BaseType::ReturnAddress:
            return kReturnAddressSize;
        case BaseType::U8:
        case BaseType::S8:
        case BaseType::Char:
            return 1;
        case BaseType::U16:
        case BaseType::S16:
            return 2;
        case BaseType::U32:
        case BaseType::S32:
        case BaseType::Single:
            return 4;
        case BaseType::Double:
        case BaseType::S64:
        case BaseType::Currency:
            return 8;
        case BaseType::Extended:
            return 10;
        case BaseType::String:
        case BaseType::Array:
        case BaseType::PChar:
        case BaseType::Class:
            return kWordSize;
        case BaseType::Pointer:
            return kPointerSize;
        case BaseType::ProcPtr:
            return kProcPtrSize;
        case BaseType::Variant:
            return kVariantSize;
        case BaseType::Record:
        case BaseType::StaticArray:
        case BaseType::Set:
            return 0;
    }
    return 0;
}

// The gaps are 0, which is ReturnAddress, and 15, 19 and 20, which BaseType does not define.
bool isLoadableBaseType(uint8_t code) {
    return (code >= 1 && code <= 14) || (code >= 16 && code <= 18) || (code >= 21 && code <= 25);
}

// Records and static arrays are not listed because their own computeSize derives the answer from
// their parts.
static bool ownsResources(BaseType type) {
    return type == BaseType::String || type == BaseType::Array || type == BaseType::Variant ||
           type == BaseType::Pointer;
}

void TPSTypeRec::computeSize() {
    realSize = baseTypeSize(baseType);
    needsFinalise = ownsResources(baseType);
}

void TPSTypeRec_Array::computeSize() {
    // The value is just a reference word, whatever the element size, and it needs finalising even
    // when the elements are plain.
    realSize = kWordSize;
    needsFinalise = true;
    nestingDepth = elementType->nestingDepth + 1;
}

void TPSTypeRec_StaticArray::computeSize() {
    // Multiplied in 64 bits: 8 bytes times 0x20000000 elements would wrap to 0 in 32 bits, but
    // here it exceeds the limit and is stored as kMaxValueSize + 1.
    uint64_t total = uint64_t{elementType->realSize} * size;
    realSize =
        total > kMaxValueSize ? static_cast<uint32_t>(kMaxValueSize + 1) : static_cast<uint32_t>(total);
    needsFinalise = elementType->needsFinalise && size > 0;
    nestingDepth = elementType->nestingDepth + 1;
}

void TPSTypeRec_Set::computeSize() {
    // Rounds up to whole bytes: 9 bits give 16 / 8 = 2.
    byteSize = (bitSize + 7) / 8;
    realSize = byteSize;
    needsFinalise = false;
}

void TPSTypeRec_Record::computeSize() {
    uint64_t offset = 0;
    fieldOffsets.clear();
    needsFinalise = false;
    nestingDepth = 0;
    for (const TPSTypeRec* field : fieldTypes) {
        // Fields are packed without padding, so U8, S32 and Double land at 0, 1 and 5 and the
        // record takes 13 bytes. Field addresses may therefore be unaligned.
        fieldOffsets.push_back(static_cast<uint32_t>(std::min<uint64_t>(offset, kMaxValueSize + 1)));
        offset += field->realSize;
        needsFinalise = needsFinalise || field->needsFinalise;
        nestingDepth = std::max(nestingDepth, field->nestingDepth + 1);
    }
    realSize =
        offset > kMaxValueSize ? static_cast<uint32_t>(kMaxValueSize + 1) : static_cast<uint32_t>(offset);
}

std::unique_ptr<TPSTypeRec> makePlainType(BaseType base) {
    auto type = std::make_unique<TPSTypeRec>(base);
    type->computeSize();
    return type;
}

TPSRuntimeAttribute::TPSRuntimeAttribute(TPSRuntimeAttribute&& other) noexcept
    : name(std::move(other.name)), nameHash(other.nameHash), values(std::move(other.values)) {
    // The source must end up empty, since its destructor releases whatever it still lists.
    other.values.clear();
}

TPSRuntimeAttribute& TPSRuntimeAttribute::operator=(TPSRuntimeAttribute&& other) noexcept {
    // Without this test, assigning an object to itself would destroy its own values.
    if (this != &other) {
        releaseValues();
        name = std::move(other.name);
        nameHash = other.nameHash;
        values = std::move(other.values);
        other.values.clear();
    }
    return *this;
}

TPSRuntimeAttribute::~TPSRuntimeAttribute() {
    releaseValues();
}

void TPSRuntimeAttribute::releaseValues() {
    for (auto& v : values) {
        // The value goes before the text block, because a PChar value points into that block.
        destroyHeapValue(v.data, v.type);
        stringReleaseWord(v.text);
    }
    values.clear();
}

const TPSRuntimeAttribute* TPSRuntimeAttributes::find(const std::string& name) const {
    std::string upper = upperName(name);
    uint32_t hash = nameHash(upper);
    for (const auto& a : items) {
        // The hash rules out most entries cheaply, and the name comparison settles collisions.
        // Stored names must be upper-case to match.
        if (a.nameHash == hash && a.name == upper) return &a;
    }
    return nullptr;
}

}  // namespace kx::script
