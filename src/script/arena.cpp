// The low-memory arena: one region reserved once with MAP_32BIT (below 2 GB), carved into
// blocks by a bump pointer and recycled through segregated free lists. Blocks never move; the
// region is never unmapped. Pages of large freed blocks are handed back to the system.
//
// A block keeps its place and class size for good once carved, so two side tables can tell which
// block an address lies in: for every page, the block that covers the page's first byte (a walk
// over the headers from there finds the block), and one bit per 16 bytes of the region saying
// whether a block starting there is handed out.
#include "script/arena.h"

#include <sys/mman.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "script/errors.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KX_ARENA_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define KX_ARENA_ASAN 1
#endif
#ifdef KX_ARENA_ASAN
#include <sanitizer/asan_interface.h>
#define KX_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define KX_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define KX_POISON(p, n) ((void)(p), (void)(n))
#define KX_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace kx::script {
namespace {

constexpr std::size_t kHeaderSize = 16;
constexpr std::size_t kSmallStep = 16;
constexpr std::size_t kSmallLimit = 1024;  // classes 16, 32, ... 1024
constexpr std::size_t kSmallClasses = kSmallLimit / kSmallStep;
constexpr std::size_t kLargeClasses = 31 - 10;  // 2048 ... 2^30
constexpr std::size_t kReleasePagesFrom = 64 * 1024;
constexpr uintptr_t kLowLimit = uintptr_t{1} << 31;

struct BlockHeader {
    uint64_t size;  // class size of the block (payload bytes)
    uint64_t next;  // free-list link while free
};

constexpr std::size_t kPageSize = 4096;

struct Region {
    uint8_t* base = nullptr;
    std::size_t size = 0;
    std::size_t used = 0;
    std::size_t inUse = 0;
    std::array<BlockHeader*, kSmallClasses + kLargeClasses> freeLists{};
    uint32_t* pageFirstBlock = nullptr;  // per page: offset + 1 of the block covering its first byte
    uint64_t* liveBlocks = nullptr;      // per 16 bytes: a block handed out starts here
};

// Zero-filled memory that costs nothing until it is written.
void* reserveTable(std::size_t bytes) {
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
}

uint8_t* reserveLow(std::size_t size) {
    void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_32BIT, -1, 0);
    if (p != MAP_FAILED && reinterpret_cast<uintptr_t>(p) + size <= kLowLimit)
        return static_cast<uint8_t*>(p);
    if (p != MAP_FAILED) munmap(p, size);
    // Without MAP_32BIT support, try fixed hints in the low range without replacing mappings.
    for (uintptr_t hint = 0x10000000; hint + size <= kLowLimit; hint += 0x10000000) {
        p = mmap(reinterpret_cast<void*>(hint), size, PROT_READ | PROT_WRITE,
                 MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_FIXED_NOREPLACE, -1, 0);
        if (p != MAP_FAILED && reinterpret_cast<uintptr_t>(p) == hint) return static_cast<uint8_t*>(p);
        if (p != MAP_FAILED) munmap(p, size);
    }
    return nullptr;
}

Region& region() {
    static Region r = [] {
        Region fresh;
        for (std::size_t size = std::size_t{1} << 30; size >= (std::size_t{64} << 20); size /= 2) {
            fresh.base = reserveLow(size);
            if (fresh.base) {
                fresh.size = size;
                break;
            }
        }
        if (fresh.base) {
            fresh.pageFirstBlock = static_cast<uint32_t*>(reserveTable(fresh.size / kPageSize * sizeof(uint32_t)));
            fresh.liveBlocks = static_cast<uint64_t*>(reserveTable(fresh.size / kHeaderSize / 8));
        }
        if (!fresh.base || !fresh.pageFirstBlock || !fresh.liveBlocks) {
            std::fputs("script engine: cannot reserve script memory below 2 GB of the address space\n",
                       stderr);
            std::abort();
        }
        KX_POISON(fresh.base, fresh.size);
        return fresh;
    }();
    return r;
}

std::size_t classIndex(std::size_t size, std::size_t& classSize) {
    if (size <= kSmallLimit) {
        std::size_t index = size == 0 ? 0 : (size - 1) / kSmallStep;
        classSize = (index + 1) * kSmallStep;
        return index;
    }
    std::size_t bits = 11;
    while ((std::size_t{1} << bits) < size)
        ++bits;
    classSize = std::size_t{1} << bits;
    return kSmallClasses + (bits - 11);
}

// Records a block carved at `offset` (of its header) with that class size.
void noteCarved(Region& r, std::size_t offset, std::size_t classSize) {
    const std::size_t end = offset + kHeaderSize + classSize;
    for (std::size_t page = (offset + kPageSize - 1) / kPageSize; page * kPageSize < end; ++page)
        r.pageFirstBlock[page] = static_cast<uint32_t>(offset + 1);
}

void setLive(Region& r, const BlockHeader* header, bool live) {
    const std::size_t slot = static_cast<std::size_t>(reinterpret_cast<const uint8_t*>(header) - r.base) / kHeaderSize;
    const uint64_t bit = uint64_t{1} << (slot % 64);
    if (live)
        r.liveBlocks[slot / 64] |= bit;
    else
        r.liveBlocks[slot / 64] &= ~bit;
}

bool isLive(const Region& r, std::size_t headerOffset) {
    const std::size_t slot = headerOffset / kHeaderSize;
    return (r.liveBlocks[slot / 64] >> (slot % 64)) & 1;
}

}  // namespace

void* arenaAllocate(std::size_t size) {
    Region& r = region();
    if (size > (std::size_t{1} << 30)) throw EOutOfMemory();
    std::size_t classSize = 0;
    std::size_t index = classIndex(size, classSize);
    BlockHeader* block = r.freeLists[index];
    if (block) {
        KX_UNPOISON(block, kHeaderSize);
        r.freeLists[index] = reinterpret_cast<BlockHeader*>(block->next);
    } else {
        if (r.size - r.used < kHeaderSize + classSize) throw EOutOfMemory();
        block = reinterpret_cast<BlockHeader*>(r.base + r.used);
        noteCarved(r, r.used, classSize);
        r.used += kHeaderSize + classSize;
        KX_UNPOISON(block, kHeaderSize);
        block->size = classSize;
    }
    block->next = 0;
    setLive(r, block, true);
    r.inUse += classSize;
    uint8_t* payload = reinterpret_cast<uint8_t*>(block) + kHeaderSize;
    // The whole class size is usable (arenaBlockSize reports it; strings grow into it).
    KX_UNPOISON(payload, classSize);
    return payload;
}

void* arenaAllocateZeroed(std::size_t size) {
    void* p = arenaAllocate(size);
    std::memset(p, 0, size);
    return p;
}

void arenaFree(void* block) {
    if (!block) return;
    Region& r = region();
    auto* header = reinterpret_cast<BlockHeader*>(static_cast<uint8_t*>(block) - kHeaderSize);
    std::size_t classSize = 0;
    std::size_t index = classIndex(header->size, classSize);
    r.inUse -= classSize;
    if (classSize >= kReleasePagesFrom) {
        // Whole pages inside the payload go back to the system; they read as zero later.
        auto first = (reinterpret_cast<uintptr_t>(block) + 4095) & ~uintptr_t{4095};
        auto last = (reinterpret_cast<uintptr_t>(block) + classSize) & ~uintptr_t{4095};
        if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
    }
    header->next = reinterpret_cast<uint64_t>(r.freeLists[index]);
    r.freeLists[index] = header;
    setLive(r, header, false);
    KX_POISON(block, classSize);
}

std::size_t arenaBlockSize(const void* block) {
    auto* header = reinterpret_cast<const BlockHeader*>(static_cast<const uint8_t*>(block) - kHeaderSize);
    return header->size;
}

void* arenaReallocate(void* block, std::size_t size) {
    if (!block) return arenaAllocate(size);
    std::size_t old = arenaBlockSize(block);
    if (size <= old) return block;
    void* fresh = arenaAllocate(size);
    std::memcpy(fresh, block, old);
    arenaFree(block);
    return fresh;
}

bool arenaContains(const void* address) {
    const Region& r = region();
    auto* p = static_cast<const uint8_t*>(address);
    return p >= r.base && p < r.base + r.size;
}

bool arenaBlockAt(const void* address, void*& payload, std::size_t& size) {
    const Region& r = region();
    auto* p = static_cast<const uint8_t*>(address);
    if (p < r.base || p >= r.base + r.used) return false;
    const auto offset = static_cast<std::size_t>(p - r.base);
    for (std::size_t block = r.pageFirstBlock[offset / kPageSize] - 1; block < r.used;) {
        const auto* header = reinterpret_cast<const BlockHeader*>(r.base + block);
        const std::size_t end = block + kHeaderSize + header->size;
        if (offset < end) {
            if (offset < block + kHeaderSize || !isLive(r, block)) return false;
            payload = r.base + block + kHeaderSize;
            size = header->size;
            return true;
        }
        block = end;
    }
    return false;
}

std::size_t arenaBytesInUse() {
    return region().inUse;
}

}  // namespace kx::script
