// Handles for the foreign pointers that scripts hold as 32-bit integers.
//
// GLU objects, mapped buffers, pointers read back from GL and physics objects live outside script
// storage, and a 64-bit pointer does not fit a script Integer. Scripts get a handle instead: the top
// bit is set, so a handle never equals a script address (script storage lies in the low 2 GB). A
// handle is translated back only when it is known and of the kind the caller expects; anything else
// is refused and never dereferenced. Serial numbers are not reused, so a released handle stays
// unknown for a long time (until 2^31 handles later).
#pragma once

#include <cstdint>
#include <unordered_map>
#include <utility>

namespace kx::core {

enum class HandleKind : std::uint8_t {
    Quadric,
    Tesselator,
    Nurbs,
    MappedBuffer,  // memory of a mapped buffer object: usable wherever GL reads or writes data
    ArrayPointer,  // a vertex-array pointer read back from GL: only handed back to GL as such
    PhysicsBody,
    PhysicsJoint,
    PhysicsGeometry,
    PhysicsSpace,
};

class HandleTable {
  public:
    using Handle = std::int32_t;

    // True for values in the handle range (whether or not they are known).
    static bool isHandleValue(Handle value) { return (static_cast<std::uint32_t>(value) & 0x80000000u) != 0; }

    // A new handle for `pointer` (the existing one when the pointer already has a handle of that
    // kind, whose tag is then updated); 0 for null. `tag` is the caller's (GL: the buffer name of a
    // mapped buffer).
    Handle add(HandleKind kind, void* pointer, std::uint32_t tag = 0);
    // The pointer of a known handle of that kind, else null.
    void* find(Handle handle, HandleKind kind) const;
    // The handle of a pointer that has one of that kind, else 0.
    Handle handleOf(const void* pointer, HandleKind kind) const;

    void release(Handle handle);
    void releaseKind(HandleKind kind);
    void releaseTagged(HandleKind kind, std::uint32_t tag);

    std::size_t size() const { return entries_.size(); }

  private:
    struct Entry {
        HandleKind kind;
        void* pointer;
        std::uint32_t tag;
    };
    struct PointerKey {
        const void* pointer;
        HandleKind kind;
        bool operator==(const PointerKey&) const = default;
    };
    struct PointerKeyHash {
        std::size_t operator()(const PointerKey& key) const {
            return std::hash<const void*>()(key.pointer) ^ (static_cast<std::size_t>(key.kind) << 1);
        }
    };

    std::uint32_t nextKey();
    template <typename Predicate>
    void releaseIf(Predicate predicate);

    std::unordered_map<std::uint32_t, Entry> entries_;
    std::unordered_map<PointerKey, std::uint32_t, PointerKeyHash> byPointer_;
    std::uint32_t serial_ = 0;
};

}  // namespace kx::core
