// TPSStack over arena chunks. The last cell always lies in the current chunk; a cell that does
// not fit moves on to the next chunk, so no cell ever moves.
#include "script/stack.h"

#include "script/arena.h"
#include "script/errors.h"
#include "script/script_string.h"
#include "script/values.h"

namespace kx::script {
namespace {

// Keeps typed cells in a list of arena chunks and hands out addresses that stay fixed until the
// cell is popped. Small pushes and simple pops run inline in the header and move only free_ and
// items_; pushSlow and popSlow deal with chunk changes, finalising and the byte limit. In between,
// the current chunk's used field may be stale, so the slow paths call storeUsed before working on
// the chunk table and loadCurrent after changing it. The accessors find a cell with at and convert
// through its type record.
constexpr std::size_t kChunkSize = 64 * 1024;

std::size_t cellSize(const TPSTypeRec* type) {
    // Rounding to a multiple of 8 keeps the cell starts aligned: a 10-byte Extended gives 8 + 10 =
    // 18, rounded up to 24. The inline push repeats this sum, so the two must agree.
    return (sizeof(TPSCell) + type->realSize + 7) & ~std::size_t{7};
}

[[noreturn]] void writerMismatch() {
    throw EScriptError("Type mismatch");
}

}  // namespace

TPSStack::~TPSStack() {
    // Cells are finalised while their chunks still exist. One spare chunk can remain above the
    // first, which the next step frees.
    clear();
    releaseChunksAbove(0);
    if (!chunks_.empty()) arenaFree(chunks_[0].base);
    chunks_.clear();
}

TPSCell* TPSStack::pushSlow(const TPSTypeRec* type) {
    std::size_t size = cellSize(type);
    // Checked before anything changes, so a refused push leaves the stack as it was. Only bytes
    // taken by cells count, not the unused ends of chunks.
    if (bytesUsed() + size > byteLimit_) throw EOutOfMemory();
    storeUsed();
    if (chunks_.empty()) {
        std::size_t chunk = size > kChunkSize ? size : kChunkSize;
        chunks_.push_back({static_cast<uint8_t*>(arenaAllocate(chunk)), chunk, 0});
        current_ = 0;
    }
    Chunk* chunk = &chunks_[current_];
    if (chunk->size - chunk->used < size) {
        std::size_t next = current_ + 1;
        // A spare chunk left by popSlow may be too small for this cell; freeing it lets the next
        // step allocate one that fits.
        if (next < chunks_.size() && chunks_[next].size < size) releaseChunksAbove(current_);
        if (next >= chunks_.size()) {
            std::size_t bytes = size > kChunkSize ? size : kChunkSize;
            chunks_.push_back({static_cast<uint8_t*>(arenaAllocate(bytes)), bytes, 0});
        }
        belowUsed_ += chunks_[current_].used;
        current_ = next;
        // Fetched again because current_ has moved on and push_back may have reallocated the
        // table.
        chunk = &chunks_[current_];
    }
    auto* cell = reinterpret_cast<TPSCell*>(chunk->base + chunk->used);
    items_.push_back(cell);
    chunk->used += size;
    loadCurrent();
    cell->type = type;
    initialiseValue(cell->data(), type);
    return cell;
}

void TPSStack::popSlow() {
    if (items_.empty()) return;
    TPSCell* cell = items_.back();
    auto* start = reinterpret_cast<uint8_t*>(cell);
    // A string at the chunk's base takes the long way below, since removing it empties the chunk.
    // Here fastEnd_ needs no update: free_ and the bytes used fall by the same amount.
    if (cell->type->baseType == BaseType::String && start != currentBase_) {
        // A string (a parameter, most often) only gives its block back.
        stringRelease(cell->data());
        items_.pop_back();
        free_ = start;
        return;
    }
    storeUsed();
    items_.pop_back();
    const TPSTypeRec* type = cell->type;
    if (type->needsFinalise) finaliseValue(cell->data(), type);
    Chunk& chunk = chunks_[current_];
    chunk.used = static_cast<std::size_t>(reinterpret_cast<uint8_t*>(cell) - chunk.base);
    if (chunk.used == 0 && current_ > 0) {
        // Keep one spare chunk above the current one; give the rest back.
        releaseChunksAbove(current_);
        // The emptied chunk becomes the spare, so pushes and pops around a chunk boundary do not
        // allocate each time. The lower chunk's bytes leave belowUsed_ because free_ accounts for
        // them again.
        --current_;
        belowUsed_ -= chunks_[current_].used;
    }
    loadCurrent();
}

void TPSStack::loadCurrent() {
    if (chunks_.empty()) {
        // With all three null, the test free_ < fastEnd_ fails and the first push goes to
        // pushSlow.
        currentBase_ = free_ = fastEnd_ = nullptr;
        return;
    }
    const Chunk& chunk = chunks_[current_];
    currentBase_ = chunk.base;
    free_ = chunk.base + chunk.used;
    updateFastEnd();
}

void TPSStack::updateFastEnd() {
    if (chunks_.empty()) return;
    const Chunk& chunk = chunks_[current_];
    std::size_t room = chunk.size - static_cast<std::size_t>(free_ - chunk.base);
    std::size_t used = bytesUsed();
    // The comparison guards the unsigned subtraction, as setByteLimit can set a limit below what
    // is already used.
    std::size_t budget = byteLimit_ > used ? byteLimit_ - used : 0;
    // With 48 bytes left, the end becomes free_ + 17: a 16-byte cell passes, moves free_ by 16,
    // and one more push passes with exactly the 32 bytes it clears.
    std::size_t fast = room < budget ? room : budget;
    // Fast pushes and pops move free_ and the bytes used together, so the end stays right until a
    // slow path runs. No fast push at all (free_ never lies below its chunk's base) when less
    // than one fast cell fits.
    fastEnd_ = fast >= kFastCellSize ? free_ + (fast - kFastCellSize) + 1 : currentBase_;
}

void TPSStack::clear() {
    popTo(0);
}

void TPSStack::releaseChunksAbove(std::size_t index) {
    // Nothing is finalised here, so the chunks above index must hold no live cells.
    while (chunks_.size() > index + 1) {
        arenaFree(chunks_.back().base);
        chunks_.pop_back();
    }
}

TPSCell* TPSStack::at(int64_t index) const {
    int64_t count = static_cast<int64_t>(items_.size());
    // With 3 cells, -1 becomes 2 and -3 becomes 0, while -4 becomes -1 and fails the range check.
    if (index < 0) index += count;
    if (index < 0 || index >= count) return nullptr;
    return items_[static_cast<std::size_t>(index)];
}

int32_t TPSStack::getInt(int64_t index) const {
    TPSCell* cell = at(index);
    if (!cell) raiseTypeMismatch();
    return readS32(cell->data(), cell->type);
}

uint32_t TPSStack::getUInt(int64_t index) const {
    TPSCell* cell = at(index);
    if (!cell) raiseTypeMismatch();
    return readU32(cell->data(), cell->type);
}

int64_t TPSStack::getInt64(int64_t index) const {
    TPSCell* cell = at(index);
    if (!cell) raiseTypeMismatch();
    return readS64(cell->data(), cell->type);
}

long double TPSStack::getReal(int64_t index) const {
    TPSCell* cell = at(index);
    if (!cell) raiseTypeMismatch();
    return readReal(cell->data(), cell->type);
}

std::string TPSStack::getString(int64_t index) const {
    TPSCell* cell = at(index);
    if (!cell) raiseTypeMismatch();
    return readString(cell->data(), cell->type);
}

uint32_t TPSStack::getStringLength(int64_t index) const {
    TPSCell* cell = at(index);
    if (!cell) raiseTypeMismatch();
    const void* data = cell->data();
    const TPSTypeRec* type = cell->type;
    followPointer(data, type);
    // Only a String can answer from its block header; other types have to be converted to text
    // first.
    if (type->baseType == BaseType::String) return stringLength(data);
    return static_cast<uint32_t>(readString(data, type).size());
}

void TPSStack::setInt(int64_t index, int32_t value) {
    TPSCell* cell = at(index);
    // One error covers both a missing cell and a write function that reports failure, as in the
    // other setters.
    if (!cell || !writeS32(cell->data(), cell->type, value)) writerMismatch();
}

void TPSStack::setInt64(int64_t index, int64_t value) {
    TPSCell* cell = at(index);
    if (!cell || !writeS64(cell->data(), cell->type, value)) writerMismatch();
}

void TPSStack::setReal(int64_t index, long double value) {
    TPSCell* cell = at(index);
    if (!cell || !writeReal(cell->data(), cell->type, value)) writerMismatch();
}

void TPSStack::setString(int64_t index, std::string_view value) {
    TPSCell* cell = at(index);
    if (!cell || !writeString(cell->data(), cell->type, value)) writerMismatch();
}

}  // namespace kx::script
