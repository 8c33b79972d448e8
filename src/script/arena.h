// Script-owned storage: value stacks, heap values, string and array blocks. It lives in one
// non-moving region reserved in the low 2 GB of the address space, so any address a script
// obtains fits a 32-bit integer (the OpenGL script interface hands such addresses to GL).
#pragma once

#include <cstddef>
#include <cstdint>

namespace kx::script {

// Blocks are aligned to 16 bytes. Allocation raises EOutOfMemory when the region is full;
// reserving the region fails with a clear message on stderr and aborts, because no script
// can run without it.
void* arenaAllocate(std::size_t size);
// Zero-filled allocation.
void* arenaAllocateZeroed(std::size_t size);
void arenaFree(void* block);
// Keeps the first min(old, new) bytes; may move the block.
void* arenaReallocate(void* block, std::size_t size);
// Usable size of a block.
std::size_t arenaBlockSize(const void* block);
// True when the address lies inside the region.
bool arenaContains(const void* address);
// The block handed out and not yet freed that holds the address in its payload: its start and
// usable size. False for an address in a block header, in a freed block or outside the region.
bool arenaBlockAt(const void* address, void*& payload, std::size_t& size);
// Bytes handed out and not yet freed (for tests and leak checks).
std::size_t arenaBytesInUse();

// Address as the 32-bit integer a script sees; every arena address fits.
inline uint32_t scriptAddress(const void* address) {
    return static_cast<uint32_t>(reinterpret_cast<std::uintptr_t>(address));
}

}  // namespace kx::script
