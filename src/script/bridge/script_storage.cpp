// Script storage around an address: the arena block, and inside a stack chunk the cell and the
// plain bytes of its value.
#include "script/bridge/script_storage.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "script/arena.h"
#include "script/exec.h"

namespace kx::script {
namespace {

std::vector<TPSExec*>& storageOwners() {
    static std::vector<TPSExec*> owners;
    return owners;
}

// Whether a value of the type contains a word that the engine follows as an address.
bool holdsAddresses(const TPSTypeRec* type) {
    switch (type->baseType) {
        case BaseType::U8:
        case BaseType::S8:
        case BaseType::U16:
        case BaseType::S16:
        case BaseType::U32:
        case BaseType::S32:
        case BaseType::S64:
        case BaseType::Single:
        case BaseType::Double:
        case BaseType::Extended:
        case BaseType::Currency:
        case BaseType::Char:
        case BaseType::Set:
        // Object references and procedure values are looked up, never followed.
        case BaseType::Class:
        case BaseType::ProcPtr:
            return false;
        case BaseType::Record: {
            const auto* record = static_cast<const TPSTypeRec_Record*>(type);
            return std::any_of(record->fieldTypes.begin(), record->fieldTypes.end(), holdsAddresses);
        }
        case BaseType::StaticArray:
            return holdsAddresses(static_cast<const TPSTypeRec_StaticArray*>(type)->elementType);
        default:
            return true;
    }
}

// The end of the run of plain bytes that holds `offset` in a value of the type; `offset` itself
// when it lies in an address word.
std::uint32_t plainRunEnd(const TPSTypeRec* type, std::uint32_t offset) {
    if (!holdsAddresses(type)) return type->realSize;
    if (type->baseType == BaseType::Record) {
        const auto* record = static_cast<const TPSTypeRec_Record*>(type);
        for (std::size_t i = 0; i < record->fieldTypes.size(); ++i) {
            const std::uint32_t start = record->fieldOffsets[i];
            const std::uint32_t end = start + record->fieldTypes[i]->realSize;
            if (offset >= end) continue;
            // The run goes on into the following fields as long as each is plain from its start.
            const std::uint32_t runEnd = start + plainRunEnd(record->fieldTypes[i], std::max(offset, start) - start);
            if (runEnd < end) return runEnd;
        }
        return type->realSize;
    }
    if (type->baseType == BaseType::StaticArray) {
        const TPSTypeRec* element = static_cast<const TPSTypeRec_StaticArray*>(type)->elementType;
        const std::uint32_t size = element->realSize;
        if (size == 0) return offset;
        const std::uint32_t first = offset / size * size;
        const std::uint32_t runEnd = first + plainRunEnd(element, offset - first);
        // An element holding an address never ends with plain bytes up to its end and its
        // successor starts with them at most up to that word: one more step covers both.
        if (runEnd < first + size || first + size >= type->realSize) return runEnd;
        return first + size + plainRunEnd(element, 0);
    }
    return offset;
}

// The bytes from `address` in the cell of `stack` that holds it, or -1 when no cell does; sets
// `inStack` when one of the stack's cells lies in the block.
std::int64_t bytesInCells(TPSStack& stack, const std::uint8_t* address, const std::uint8_t* blockBegin,
                          const std::uint8_t* blockEnd, bool& inStack) {
    for (std::uint32_t i = 0; i < stack.count(); ++i) {
        TPSCell* cell = stack.item(i);
        const auto* start = reinterpret_cast<const std::uint8_t*>(cell);
        if (start < blockBegin || start >= blockEnd) continue;
        inStack = true;
        const std::uint8_t* data = cell->data();
        if (address >= data && address < data + cell->type->realSize) {
            const auto offset = static_cast<std::uint32_t>(address - data);
            return plainRunEnd(cell->type, offset) - offset;
        }
    }
    return -1;
}

}  // namespace

std::size_t scriptBytesFrom(const void* address) {
    void* payload = nullptr;
    std::size_t size = 0;
    if (!arenaBlockAt(address, payload, size)) return 0;
    const auto* at = static_cast<const std::uint8_t*>(address);
    const auto* begin = static_cast<const std::uint8_t*>(payload);
    const std::uint8_t* end = begin + size;
    bool inStack = false;
    for (TPSExec* exec : storageOwners()) {
        for (TPSStack* stack : {&exec->globals(), &exec->stack()}) {
            const std::int64_t bytes = bytesInCells(*stack, at, begin, end, inStack);
            if (bytes >= 0) return static_cast<std::size_t>(bytes);
        }
    }
    // Inside a stack chunk but in no cell: a cell header or the unused part.
    return inStack ? 0 : static_cast<std::size_t>(end - at);
}

void addStorageOwner(TPSExec& exec) {
    storageOwners().push_back(&exec);
}

void removeStorageOwner(TPSExec& exec) {
    auto& owners = storageOwners();
    owners.erase(std::find(owners.begin(), owners.end(), &exec));
}

}  // namespace kx::script
