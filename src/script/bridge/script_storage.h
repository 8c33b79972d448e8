// How far native code may read or write from an address a script handed it.
//
// Scripts pass addresses as integers (the Addr... functions, the OpenGL interface), so native code
// that reads or writes through one must first know that the whole extent lies inside one piece of
// script storage. A variable of an executer's globals or call stack ends at its cell, and within
// it at the first word that holds an address (a string, array, pointer or variant word, which a
// foreign write would turn into a wild pointer); a string, dynamic-array or heap-value block ends
// with its arena block. Addresses anywhere else (block headers, freed blocks, the unused part of a
// stack, memory outside the arena) give no storage at all.
#pragma once

#include <cstddef>

namespace kx::script {

class TPSExec;

// Bytes from `address` on that belong to the same piece of script storage; 0 for none. The
// variables searched are those of every executer that has a HostBridge.
std::size_t scriptBytesFrom(const void* address);

// The executers whose variables scriptBytesFrom knows (HostBridge adds and removes its own).
void addStorageOwner(TPSExec& exec);
void removeStorageOwner(TPSExec& exec);

}  // namespace kx::script
