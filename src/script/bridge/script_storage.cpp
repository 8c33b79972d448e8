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

// An executer and its globals sorted by address. The globals stay where they are from the load
// on, so the index is rebuilt only when they are other cells (another script was loaded); every
// entry a look-up uses is checked against the stack again as well.
struct Owner {
    TPSExec* exec;
    std::vector<std::pair<const std::uint8_t*, std::uint32_t>> globals;  // cell address, index
    const TPSCell* first = nullptr;
    const TPSCell* last = nullptr;

    bool indexMatches() const {
        TPSStack& stack = exec->globals();
        return globals.size() == stack.count() && (globals.empty() || (stack.item(0) == first && stack.top() == last));
    }
    void rebuildIndex() {
        TPSStack& stack = exec->globals();
        globals.clear();
        for (std::uint32_t i = 0; i < stack.count(); ++i)
            globals.emplace_back(reinterpret_cast<const std::uint8_t*>(stack.item(i)), i);
        std::sort(globals.begin(), globals.end());
        first = stack.item(0);
        last = stack.top();
    }
    bool entryHolds(const std::pair<const std::uint8_t*, std::uint32_t>& entry) const {
        return reinterpret_cast<const std::uint8_t*>(exec->globals().item(entry.second)) == entry.first;
    }
};

std::vector<Owner>& storageOwners() {
    static std::vector<Owner> owners;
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

// The same for the globals, through the owner's index: a binary search instead of a walk, since a
// script may have thousands of them and every OpenGL pointer is looked up.
std::int64_t bytesInGlobals(Owner& owner, const std::uint8_t* address, const std::uint8_t* blockBegin,
                            const std::uint8_t* blockEnd, bool& inStack) {
    if (!owner.indexMatches()) owner.rebuildIndex();
    const auto& cells = owner.globals;
    const auto firstInBlock = std::lower_bound(cells.begin(), cells.end(), std::pair{blockBegin, std::uint32_t{0}});
    if (firstInBlock == cells.end() || firstInBlock->first >= blockEnd) return -1;
    inStack = true;
    auto holder = std::upper_bound(cells.begin(), cells.end(), std::pair{address, UINT32_MAX});
    if (holder == cells.begin()) return -1;
    --holder;
    if (!owner.entryHolds(*firstInBlock) || !owner.entryHolds(*holder)) {
        owner.rebuildIndex();
        return bytesInGlobals(owner, address, blockBegin, blockEnd, inStack);
    }
    const TPSCell* cell = owner.exec->globals().item(holder->second);
    const std::uint8_t* data = cell->data();
    if (address < data || address >= data + cell->type->realSize) return -1;
    const auto offset = static_cast<std::uint32_t>(address - data);
    return plainRunEnd(cell->type, offset) - offset;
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
    for (Owner& owner : storageOwners()) {
        std::int64_t bytes = bytesInGlobals(owner, at, begin, end, inStack);
        if (bytes < 0) bytes = bytesInCells(owner.exec->stack(), at, begin, end, inStack);
        if (bytes >= 0) return static_cast<std::size_t>(bytes);
    }
    // Inside a stack chunk but in no cell: a cell header or the unused part.
    return inStack ? 0 : static_cast<std::size_t>(end - at);
}

void addStorageOwner(TPSExec& exec) {
    storageOwners().push_back(Owner{&exec, {}});
}

void removeStorageOwner(TPSExec& exec) {
    auto& owners = storageOwners();
    owners.erase(std::find_if(owners.begin(), owners.end(), [&](const Owner& owner) { return owner.exec == &exec; }));
}

}  // namespace kx::script
