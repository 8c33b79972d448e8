// The host registry: every name the host offers to scripts, in one table per subsystem.
//
// A subsystem registers its natives with their script name, the C++ entry and the Pascal
// declaration; marshalling comes from the C++ signature (marshal.h):
//
//     void registerMath(kx::script::Registry& reg) {
//         reg.record<TVec3f>("TVEC3F", "record X, Y, Z: Single; end;");
//         reg.function("VECTORCROSS", VectorCross, "function VectorCross(const A, B: TVec3f): TVec3f;");
//         reg.function("VECTORNORMALIZE", VectorNormalize, "procedure VectorNormalize(var V: TVec3f);");
//     }
//     reg.method("SWAPBUFFERS", &TFormFramework::SwapBuffers, &framework, "procedure SwapBuffers;");
//     reg.type("TNOTIFYEVENT", "procedure(Sender: TObject) of object;");
//     reg.constant("GL_QUADS", 7);                       // Integer
//     reg.constant("GL_ALL_ATTRIB_BITS", 0xFFFFFu, "Cardinal");
//
// Classes register with their parent, which must be registered first (so the hierarchy is known),
// and return a builder for their members; each member remembers the class that registered it:
//
//     reg.cls<TPhysBody, TObj>("TPHYSBODY")
//         .constructor<TPhysWorld*>("CREATE", "constructor Create(World: TPhysWorld);")
//         .method("SETPOSITION", &TPhysBody::SetPosition, "procedure SetPosition(const P: TVec3f);")
//         .nullSafeMethod("FREE", &TObject::Free, "procedure Free;")   // also called on null
//         .virtualMethod("RESET", &TPhysBody::Reset, "procedure Reset;")
//         .property("MASS", &TPhysBody::GetMass, &TPhysBody::SetMass, "property Mass: Single read write;")
//         .property("JOINTS", &TPhysBody::GetJoint, nullptr, "property Joints[I: Integer]: TPhysJoint read;")
//         .eventProperty("ONMOVE", &TPhysBody::GetOnMove, &TPhysBody::SetOnMove,
//                        "property OnMove: TNotifyEvent read write;");
//
// Every registered class derives from core::TObject: scripts hold references to its objects, and
// the bridge turns them back into objects only while they live (a freed object is a script
// error, never a crash). Class members take a member function pointer or a function whose first
// parameter is the object (T*). A member is never called on a null object (the call fails with
// "Could not call proc") unless it was registered with nullSafeMethod, nor on a freed object or
// one outside the member's class and its descendants. Constructors run for the class the script
// names, through that class's own registration of the constructor name (so every class scripts
// create registers its constructor; without one the call fails rather than create an ancestor).
// Property readers take the index values and return the value; writers take the index values and
// then the new value.
//
// Registration never fails loudly: a declaration that does not parse or a name registered twice
// (the first registration stays) is recorded in problems(); declarationProblems() (declaration
// check) also compares every declaration with its C++ signature, and each subsystem's tests
// expect it to be empty.
//
// The compiler, the imports printer and the bridge read the registry through the read API at the
// end of the class (functions, records, types, constants, classes and their members). A script
// imports a member under the class that registered it ("class:TSTRINGS|ADD|", ClassMember::owner):
// the same member named under a derived class does not resolve.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <variant>
#include <vector>

#include "script/bridge/declaration.h"
#include "script/bridge/marshal.h"
#include "script/exec.h"

namespace kx::script {

// The kinds of class member, numbered as the class registry numbers them.
enum class MemberKind : std::uint8_t {
    Method = 0,
    VirtualMethod = 1,
    Property = 3,
    Constructor = 4,
    VirtualConstructor = 5,
    EventProperty = 6,
};

struct ClassEntry;

struct FunctionEntry {
    std::string name;  // upper case
    RoutineDecl decl;
    NativeBinding binding;
    // A native written directly against the call stack (the built-ins): its handler and Data1.
    // Such an entry has no C++ signature to check.
    TPSProcHandler rawHandler = nullptr;
    void* rawData = nullptr;
};

struct ClassMember {
    MemberKind kind = MemberKind::Method;
    std::string name;  // upper case
    RoutineDecl decl;
    NativeBinding call;   // methods and constructors; the read accessor of a property
    NativeBinding write;  // the write accessor of a property (no thunk when read-only)
    const ClassEntry* owner = nullptr;
    bool callableOnNull = false;  // FREE: a call on a null object does nothing instead of failing

    bool isConstructor() const {
        return kind == MemberKind::Constructor || kind == MemberKind::VirtualConstructor;
    }
    bool canRead() const { return static_cast<bool>(call.thunk); }
    bool canWrite() const { return static_cast<bool>(write.thunk); }
};

struct ClassEntry {
    std::string name;  // upper case
    const ClassEntry* parent = nullptr;
    const std::type_info* cppType = nullptr;
    // Whether an object belongs to this class or a class derived from it (registered or not).
    bool (*isInstance)(const core::TObject& object) = nullptr;
    std::deque<ClassMember> members;  // registration order; lookups go newest first

    // This class's own member of that upper-case name (newest first), or null.
    const ClassMember* ownMember(std::string_view name) const;
    // The member found on this class or, failing that, on its ancestors nearest first.
    const ClassMember* findMember(std::string_view name) const;
    bool inheritsFrom(const ClassEntry& other) const;  // true for the class itself too
};

struct RecordEntry {
    std::string name;  // upper case
    TypeDecl decl;
    std::size_t size = 0;
    const std::type_info* cppType = nullptr;
    std::size_t sequence = 0;  // registration order among records and types
};

// A named type that is not a record: alias, enumeration, set, static array, procedure type.
struct TypeEntry {
    std::string name;  // upper case
    TypeDecl decl;
    std::size_t sequence = 0;  // registration order among records and types
};

struct ConstantEntry {
    std::string name;  // upper case
    TypeRef type;
    std::variant<std::int64_t, long double, std::string> value;
};

template <typename T>
class ClassBuilder;

// The engine's names for the class registry: a class (TPSRuntimeClass) and one of its members
// of any kind (TClassItem); the registry of classes (TPSRuntimeClassImporter) is part of the
// host registry below, beside the functions, records, types and constants.
using TPSRuntimeClass = ClassEntry;
using TClassItem = ClassMember;
class Registry;
using TPSRuntimeClassImporter = Registry;

class Registry {
  public:
    Registry() = default;
    Registry(const Registry&) = delete;
    Registry& operator=(const Registry&) = delete;

    template <typename F>
    Registry& function(std::string_view name, F fn, std::string_view declaration) {
        addFunction(name, bindFunction(fn), declaration);
        return *this;
    }

    template <typename F, typename C>
    Registry& method(std::string_view name, F member, C* object, std::string_view declaration) {
        addFunction(name, bindMethod(member, object), declaration);
        return *this;
    }

    // A handler that reads the call stack itself (the built-in procedures, Data1 = data).
    Registry& native(std::string_view name, TPSProcHandler handler, void* data, std::string_view declaration);

    template <typename T>
    Registry& record(std::string_view name, std::string_view declaration) {
        static_assert(ScriptRecord<T>, "a record is a plain trivially copyable struct");
        addRecord(name, declaration, sizeof(T), typeid(T));
        return *this;
    }

    Registry& type(std::string_view name, std::string_view declaration);

    template <typename T>
    Registry& constant(std::string_view name, T value, std::string_view typeName = {}) {
        if constexpr (std::is_same_v<T, bool>) {
            addConstant(name, std::int64_t{value}, typeName.empty() ? "Boolean" : typeName);
        } else if constexpr (std::is_integral_v<T> || std::is_enum_v<T>) {
            const auto number = static_cast<std::int64_t>(value);
            addConstant(name, number, typeName.empty() ? defaultIntegerType(number) : typeName);
        } else if constexpr (std::is_floating_point_v<T>) {
            addConstant(name, static_cast<long double>(value), typeName.empty() ? "Double" : typeName);
        } else {
            addConstant(name, std::string(value), typeName.empty() ? "String" : typeName);
        }
        return *this;
    }

    // A class without a registered parent (Parent = void) or derived from one.
    template <typename T, typename Parent = void>
    ClassBuilder<T> cls(std::string_view name);

    // ---- read API -----------------------------------------------------------------------
    const std::deque<FunctionEntry>& functions() const { return functions_; }
    const std::deque<RecordEntry>& records() const { return records_; }
    const std::deque<TypeEntry>& types() const { return types_; }
    const std::deque<ConstantEntry>& constants() const { return constants_; }
    const std::deque<ClassEntry>& classes() const { return classes_; }

    // Lookups take any letter case.
    const FunctionEntry* findFunction(std::string_view name) const;
    const RecordEntry* findRecord(std::string_view name) const;
    const TypeEntry* findType(std::string_view name) const;
    const ConstantEntry* findConstant(std::string_view name) const;
    const ClassEntry* findClass(std::string_view name) const;
    const ClassEntry* findClass(const std::type_info& cppType) const;

    // Registration problems: declarations that do not parse, names registered twice.
    const std::vector<std::string>& problems() const { return problems_; }

  private:
    template <typename T>
    friend class ClassBuilder;

    void addFunction(std::string_view name, NativeBinding binding, std::string_view declaration,
                     TPSProcHandler rawHandler = nullptr, void* rawData = nullptr);
    void addRecord(std::string_view name, std::string_view declaration, std::size_t size,
                   const std::type_info& cppType);
    void addConstant(std::string_view name, std::variant<std::int64_t, long double, std::string> value,
                     std::string_view typeName);
    static std::string_view defaultIntegerType(std::int64_t value);
    ClassEntry* addClass(std::string_view name, const std::type_info& cppType,
                         const std::type_info* parentType, bool (*isInstance)(const core::TObject&));
    void addMember(ClassEntry& entry, MemberKind kind, std::string_view name, NativeBinding call,
                   NativeBinding write, std::string_view declaration);
    // Records the problem and returns false when the name is taken in that table.
    bool claimName(std::unordered_map<std::string, std::size_t>& index, const std::string& name,
                   std::size_t position, std::string_view what);

    std::deque<FunctionEntry> functions_;
    std::deque<RecordEntry> records_;
    std::deque<TypeEntry> types_;
    std::deque<ConstantEntry> constants_;
    std::deque<ClassEntry> classes_;
    std::unordered_map<std::string, std::size_t> functionIndex_, recordIndex_, typeIndex_, constantIndex_,
        classIndex_;
    std::unordered_map<std::type_index, std::size_t> classByType_;
    std::vector<std::string> problems_;
    std::size_t typeSequence_ = 0;
};

// Members of one registered class; every call returns the builder for chaining.
template <typename T>
class ClassBuilder {
  public:
    ClassBuilder(Registry& registry, ClassEntry* entry) : registry_(registry), entry_(entry) {}

    template <typename F>
    ClassBuilder& method(std::string_view name, F fn, std::string_view declaration) {
        return member(MemberKind::Method, name, bindMember<T>(fn), {}, declaration);
    }
    // A method that may be called on null (the C++ entry receives a null object), like FREE.
    template <typename F>
    ClassBuilder& nullSafeMethod(std::string_view name, F fn, std::string_view declaration) {
        const std::size_t before = entry_->members.size();
        member(MemberKind::Method, name, bindMember<T>(fn), {}, declaration);
        if (entry_->members.size() > before) entry_->members.back().callableOnNull = true;
        return *this;
    }
    // A C++ virtual function: the call dispatches on the object's actual class.
    template <typename F>
    ClassBuilder& virtualMethod(std::string_view name, F fn, std::string_view declaration) {
        return member(MemberKind::VirtualMethod, name, bindMember<T>(fn), {}, declaration);
    }
    // new T(A...); the script frees the object with FREE.
    template <typename... A>
    ClassBuilder& constructor(std::string_view name, std::string_view declaration) {
        return member(MemberKind::Constructor, name, bindFunction(&construct<A...>), {}, declaration);
    }
    // A constructor that derived classes implement again: a script creating a derived class
    // through it gets an object of that class (its own registration of the same name).
    template <typename... A>
    ClassBuilder& virtualConstructor(std::string_view name, std::string_view declaration) {
        return member(MemberKind::VirtualConstructor, name, bindFunction(&construct<A...>), {}, declaration);
    }
    // A constructor written as a function that returns a new T, for one that needs more than the
    // script's arguments (a lambda capturing the asset reader).
    template <typename F>
    ClassBuilder& factory(std::string_view name, F fn, std::string_view declaration) {
        return member(MemberKind::Constructor, name, bindFunction(fn), {}, declaration);
    }
    // Reader and writer may be nullptr for a write-only or read-only property.
    template <typename G, typename S>
    ClassBuilder& property(std::string_view name, G getter, S setter, std::string_view declaration) {
        return member(MemberKind::Property, name, accessor(getter), accessor(setter), declaration);
    }
    // A property whose value is a procedure (ProcedureValue or Callback<...>).
    template <typename G, typename S>
    ClassBuilder& eventProperty(std::string_view name, G getter, S setter, std::string_view declaration) {
        return member(MemberKind::EventProperty, name, accessor(getter), accessor(setter), declaration);
    }

    const ClassEntry& entry() const { return *entry_; }

  private:
    template <typename... A>
    static T* construct(A... args) {
        return new T(args...);
    }
    template <typename F>
    static NativeBinding accessor(F fn) {
        if constexpr (std::is_null_pointer_v<F>)
            return {};
        else
            return bindMember<T>(fn);
    }
    ClassBuilder& member(MemberKind kind, std::string_view name, NativeBinding call, NativeBinding write,
                         std::string_view declaration) {
        registry_.addMember(*entry_, kind, name, std::move(call), std::move(write), declaration);
        return *this;
    }

    Registry& registry_;
    ClassEntry* entry_;
};

template <typename T, typename Parent>
ClassBuilder<T> Registry::cls(std::string_view name) {
    static_assert(std::is_base_of_v<core::TObject, T>, "registered classes derive from core::TObject");
    const std::type_info* parentType = nullptr;
    if constexpr (!std::is_void_v<Parent>) {
        static_assert(std::is_base_of_v<Parent, T>, "the parent must be a base class");
        parentType = &typeid(Parent);
    }
    auto isInstance = [](const core::TObject& object) {
        if constexpr (std::is_same_v<T, core::TObject>)
            return true;
        else
            return dynamic_cast<const T*>(&object) != nullptr;
    };
    return ClassBuilder<T>(*this, addClass(name, typeid(T), parentType, isInstance));
}

}  // namespace kx::script
