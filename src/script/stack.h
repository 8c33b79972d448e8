// TPSStack: the value stack used for global variables, the temporaries of one instruction and
// the call stack. A cell is a type record reference followed by the value bytes, rounded up to
// 8 bytes. Cells never move while they are on the stack (pointers and the bridge hold their
// addresses): storage comes in arena chunks that are never reallocated, only added and freed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "script/types.h"

namespace kx::script {

struct TPSCell {
    const TPSTypeRec* type;
    uint8_t* data() { return reinterpret_cast<uint8_t*>(this) + sizeof(TPSCell); }
    const uint8_t* data() const { return reinterpret_cast<const uint8_t*>(this) + sizeof(TPSCell); }
};
static_assert(sizeof(TPSCell) == 8);

class TPSStack {
  public:
    TPSStack() = default;
    ~TPSStack();
    TPSStack(const TPSStack&) = delete;
    TPSStack& operator=(const TPSStack&) = delete;

    // A new initialised cell of the type on top. Raises EOutOfMemory when the stack would pass
    // its byte limit or the arena is full.
    TPSCell* push(const TPSTypeRec* type) {
        // Common case inline: a small cell with room for the fixed-size clear below, inside
        // both the current chunk and the byte limit.
        std::size_t size = (sizeof(TPSCell) + type->realSize + 7) & ~std::size_t{7};
        if (size <= kFastCellSize && free_ < fastEnd_) {
            auto* cell = reinterpret_cast<TPSCell*>(free_);
            items_.push_back(cell);
            free_ += size;
            cell->type = type;
            std::memset(cell->data(), 0,
                        kFastCellSize - sizeof(TPSCell));  // zero is every type's initial value
            return cell;
        }
        return pushSlow(type);
    }
    // Finalises and removes the top cell (nothing when empty).
    void pop() {
        if (items_.empty()) return;
        TPSCell* cell = items_.back();
        auto* start = reinterpret_cast<uint8_t*>(cell);
        // A Pointer that owns nothing (what PushVar pushes) needs no finalising either.
        bool plain = !cell->type->needsFinalise ||
                     (cell->type->baseType == BaseType::Pointer &&
                      std::memcmp(cell->data() + kPointerOwnsOffset, "\0\0\0\0", 4) == 0);
        if (!plain || start == currentBase_) return popSlow();
        items_.pop_back();
        free_ = start;
    }
    // Pops until count() == newCount (nothing when already at or below).
    void popTo(uint32_t newCount) {
        while (items_.size() > newCount)
            pop();
    }
    void clear();
    uint32_t count() const { return static_cast<uint32_t>(items_.size()); }
    // Cell at index from the bottom, or null when out of range.
    TPSCell* item(uint32_t index) const {
        // Checked against the end address, which spares scaling the size on every look-up
        // (as integers: the address may lie past the end).
        auto slot = reinterpret_cast<uintptr_t>(items_.data()) + uintptr_t{index} * sizeof(TPSCell*);
        return slot < reinterpret_cast<uintptr_t>(items_.data() + items_.size()) ? items_[index] : nullptr;
    }
    TPSCell* top() const { return items_.empty() ? nullptr : items_.back(); }
    // The cells from the bottom; valid until the next push or pop.
    TPSCell* const* cells() const { return items_.data(); }
    // Cell at index, where a negative index counts from the top (-1 is the top); null when
    // out of range.
    TPSCell* at(int64_t index) const;

    // Accessors for native code. Readers raise EScriptError("Type Mismatch") for a cell type
    // they do not accept; writers raise EScriptError("Type mismatch"). Both raise it for a
    // missing cell.
    int32_t getInt(int64_t index) const;
    uint32_t getUInt(int64_t index) const;
    int64_t getInt64(int64_t index) const;
    long double getReal(int64_t index) const;
    std::string getString(int64_t index) const;
    // The length of what getString answers, without copying the text.
    uint32_t getStringLength(int64_t index) const;
    void setInt(int64_t index, int32_t value);
    void setInt64(int64_t index, int64_t value);
    void setReal(int64_t index, long double value);
    void setString(int64_t index, std::string_view value);

    // Upper bound of the stack's storage; default 64 MB.
    void setByteLimit(std::size_t limit) {
        byteLimit_ = limit;
        updateFastEnd();
    }
    std::size_t bytesUsed() const { return belowUsed_ + static_cast<std::size_t>(free_ - currentBase_); }

  private:
    struct Chunk {
        uint8_t* base;
        std::size_t size;
        std::size_t used;
    };
    // The fast push clears this many bytes of a cell, and takes no larger cells.
    static constexpr std::size_t kFastCellSize = 32;
    TPSCell* pushSlow(const TPSTypeRec* type);
    void popSlow();
    void releaseChunksAbove(std::size_t index);
    // The current chunk's used bytes live in free_ between the slow paths: these move them
    // into the chunk table and back, and recompute where the fast push ends.
    void storeUsed() {
        if (!chunks_.empty()) chunks_[current_].used = static_cast<std::size_t>(free_ - currentBase_);
    }
    void loadCurrent();
    void updateFastEnd();

    std::vector<TPSCell*> items_;
    std::vector<Chunk> chunks_;
    std::size_t current_ = 0;
    std::size_t belowUsed_ = 0;  // bytes used in the chunks below the current one
    std::size_t byteLimit_ = 64u << 20;
    uint8_t* currentBase_ = nullptr;  // base of the current chunk
    uint8_t* free_ = nullptr;         // first unused byte of the current chunk
    uint8_t* fastEnd_ = nullptr;      // a fast push needs free_ below this
};

}  // namespace kx::script
