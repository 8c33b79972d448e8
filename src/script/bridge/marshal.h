// Marshalling derived from C++ signatures.
//
// One Arg<T> trait per script-visible C++ type says what the value is (NativeType), how it is
// read from a NativeFrame slot into local storage, how the storage is passed to the C++ callee,
// and how a value is written back (by-reference parameters, results). bindCallable() turns any
// function, member function or captureless lambda into a NativeBinding: its signature and a
// thunk that decodes the arguments left to right, calls, and writes back.
//
// Supported C++ parameter and result types:
//   integers of every width, bool, char, enumerations, float / double / long double,
//   std::string (8-bit script string), const char* (PChar), trivially copyable structs (records,
//   static arrays and sets over 4 bytes, copied so packed script layouts never alias C++ objects),
//   pointers to classes derived from core::TObject (object references), std::span<const T> and std::vector<T>
//   (open arrays; of TaggedItem for `array of const`), ProcedureValue and Callback<R(A...)>
//   (procedure values), Variant.
// A parameter `T&` is a var parameter: the value is read, the callee changes the local copy, and
// the copy is written back. `const T&` is a value (const) parameter.
#pragma once

#include <algorithm>
#include <concepts>
#include <cstring>
#include <functional>
#include <span>
#include <string>
#include <tuple>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "script/bridge/native_frame.h"
#include "script/errors.h"

namespace kx::script {

template <typename T>
struct Arg;  // a C++ type without a specialisation cannot be registered

// ---- scalars ---------------------------------------------------------------------------

template <typename T>
constexpr ValueKind integerKind() {
    if constexpr (std::is_same_v<T, char>)
        return ValueKind::Char;
    else if constexpr (sizeof(T) == 1)
        return std::is_signed_v<T> ? ValueKind::Int8 : ValueKind::UInt8;
    else if constexpr (sizeof(T) == 2)
        return std::is_signed_v<T> ? ValueKind::Int16 : ValueKind::UInt16;
    else if constexpr (sizeof(T) == 4)
        return std::is_signed_v<T> ? ValueKind::Int32 : ValueKind::UInt32;
    else
        return std::is_signed_v<T> ? ValueKind::Int64 : ValueKind::UInt64;
}

// Storage of a trait is the value itself unless the trait says otherwise.
template <typename T>
struct PlainStorage {
    using Storage = T;
    static T& pass(T& value) { return value; }
};

template <typename T>
requires(std::is_integral_v<T> && !std::is_same_v<T, bool>) struct Arg<T> : PlainStorage<T> {
    static NativeType type() { return {integerKind<T>(), false, sizeof(T)}; }
    static T read(NativeFrame& frame, Slot slot) { return static_cast<T>(frame.readInt(slot)); }
    static void write(NativeFrame& frame, Slot slot, T value) {
        frame.writeInt(slot, static_cast<std::int64_t>(value));
    }
};

template <>
struct Arg<bool> : PlainStorage<bool> {
    static NativeType type() { return {ValueKind::Bool, false, 1}; }
    static bool read(NativeFrame& frame, Slot slot) { return frame.readInt(slot) != 0; }
    static void write(NativeFrame& frame, Slot slot, bool value) { frame.writeInt(slot, value ? 1 : 0); }
};

template <typename T>
requires std::is_enum_v<T>
struct Arg<T> : PlainStorage<T> {
    static NativeType type() { return {ValueKind::Enum, false, sizeof(T), &typeid(T)}; }
    static T read(NativeFrame& frame, Slot slot) { return static_cast<T>(frame.readInt(slot)); }
    static void write(NativeFrame& frame, Slot slot, T value) {
        frame.writeInt(slot, static_cast<std::int64_t>(value));
    }
};

template <typename T>
requires std::is_floating_point_v<T>
struct Arg<T> : PlainStorage<T> {
    static NativeType type() {
        const ValueKind kind = std::is_same_v<T, float>    ? ValueKind::Single
                               : std::is_same_v<T, double> ? ValueKind::Double
                                                           : ValueKind::Extended;
        return {kind, false, sizeof(T)};
    }
    static T read(NativeFrame& frame, Slot slot) { return static_cast<T>(frame.readReal(slot)); }
    static void write(NativeFrame& frame, Slot slot, T value) {
        frame.writeReal(slot, static_cast<long double>(value));
    }
};

// ---- strings ---------------------------------------------------------------------------

template <>
struct Arg<std::string> : PlainStorage<std::string> {
    static NativeType type() { return {ValueKind::String}; }
    static std::string read(NativeFrame& frame, Slot slot) { return frame.readString(slot); }
    static void write(NativeFrame& frame, Slot slot, const std::string& value) {
        frame.writeString(slot, value);
    }
};

// PChar: the callee sees NUL-terminated characters that live for the call; a returned text is
// copied into a new script string at once.
template <>
struct Arg<const char*> {
    using Storage = std::string;
    static NativeType type() { return {ValueKind::PChar}; }
    static std::string read(NativeFrame& frame, Slot slot) { return frame.readString(slot); }
    static const char* pass(const std::string& value) { return value.c_str(); }
    static void write(NativeFrame& frame, Slot slot, const char* value) {
        frame.writeString(slot, value != nullptr ? value : "");
    }
};

// ---- object references -----------------------------------------------------------------

// Scripts hold objects as references (core::ObjectRef), never as addresses: the frame turns a
// reference back into a live object or raises an error for a freed one, and the cast to T is
// checked, so a native never receives a freed object or one of another class.
template <typename T>
struct ObjectPointer {
    using Object = std::remove_const_t<T>;
    static core::TObject* load(const void* storage) {
        T* object = nullptr;
        std::memcpy(&object, storage, sizeof object);
        return const_cast<Object*>(object);
    }
    static bool store(void* storage, core::TObject* object) {
        T* typed = object == nullptr ? nullptr : dynamic_cast<Object*>(object);
        if (object != nullptr && typed == nullptr) return false;
        std::memcpy(storage, &typed, sizeof typed);
        return true;
    }
    static constexpr ObjectAccess access{&load, &store};
};

template <typename T>
requires std::is_base_of_v<core::TObject, T>
struct Arg<T*> : PlainStorage<T*> {
    static NativeType type() {
        NativeType t{ValueKind::Object, false, sizeof(void*), &typeid(std::remove_const_t<T>)};
        t.objects = &ObjectPointer<T>::access;
        return t;
    }
    static T* read(NativeFrame& frame, Slot slot) {
        core::TObject* object = frame.readObject(slot);
        T* typed = nullptr;
        if (!ObjectPointer<T>::store(&typed, object)) raiseTypeMismatch();
        return typed;
    }
    static void write(NativeFrame& frame, Slot slot, T* value) {
        frame.writeObject(slot, ObjectPointer<T>::load(&value));
    }
};

// ---- records: plain structs copied by value --------------------------------------------

template <typename T>
concept ScriptRecord = std::is_class_v<T> && std::is_trivially_copyable_v<T> &&
    std::is_default_constructible_v<T> && !std::is_polymorphic_v<T>;

template <typename T>
requires ScriptRecord<T>
struct Arg<T> : PlainStorage<T> {
    static NativeType type() { return {ValueKind::Record, false, sizeof(T), &typeid(T)}; }
    static T read(NativeFrame& frame, Slot slot) {
        T value{};
        frame.readBytes(slot, &value, sizeof(T));
        return value;
    }
    static void write(NativeFrame& frame, Slot slot, const T& value) {
        frame.writeBytes(slot, &value, sizeof(T));
    }
};

// ---- open arrays -----------------------------------------------------------------------

template <typename E>
struct OpenArrayArg {
    using Storage = std::vector<E>;
    static NativeType type() {
        NativeType t{ValueKind::OpenArray};
        const NativeType element = Arg<E>::type();
        t.elementKind = element.kind;
        t.elementType = element.cppType;
        t.size = element.size;
        return t;
    }
    static std::vector<E> read(NativeFrame& frame, Slot slot) {
        std::vector<E> items;
        const std::size_t count = frame.arrayLength(slot);
        items.reserve(count);
        for (std::size_t i = 0; i < count; ++i)
            items.push_back(Arg<E>::read(frame, Slot{slot.param, static_cast<int>(i)}));
        return items;
    }
    // After a by-reference call the elements go back; the script array keeps its length.
    static void write(NativeFrame& frame, Slot slot, const std::vector<E>& items) {
        const std::size_t count = std::min(frame.arrayLength(slot), items.size());
        for (std::size_t i = 0; i < count; ++i)
            Arg<E>::write(frame, Slot{slot.param, static_cast<int>(i)}, items[i]);
    }
};

template <typename E>
struct Arg<std::span<const E>> : OpenArrayArg<E> {
    static std::span<const E> pass(const std::vector<E>& items) { return items; }
};

template <typename E>
struct Arg<std::vector<E>> : OpenArrayArg<E> {
    static std::vector<E>& pass(std::vector<E>& items) { return items; }
};

// ---- the address of a var argument ----------------------------------------------------

// Declared as a var parameter of T; the callee gets the address of the script's own variable.
template <typename T>
struct VarAddress {
    T* address = nullptr;
};

template <typename T>
struct Arg<VarAddress<T>> : PlainStorage<VarAddress<T>> {
    static NativeType type() { return Arg<T>::type(); }
    static VarAddress<T> read(NativeFrame& frame, Slot slot) {
        return {static_cast<T*>(frame.variableAddress(slot))};
    }
    static void write(NativeFrame&, Slot, const VarAddress<T>&) {}
};

// ---- procedure values ------------------------------------------------------------------

template <>
struct Arg<ProcedureValue> : PlainStorage<ProcedureValue> {
    static NativeType type() { return {ValueKind::Procedure}; }
    static ProcedureValue read(NativeFrame& frame, Slot slot) { return frame.readProcedure(slot); }
    static void write(NativeFrame& frame, Slot slot, const ProcedureValue& value) {
        frame.writeProcedure(slot, value);
    }
};

template <>
struct Arg<Variant> : PlainStorage<Variant> {
    static NativeType type() { return {ValueKind::Variant}; }
    static Variant read(NativeFrame& frame, Slot slot) { return frame.readVariant(slot); }
    static void write(NativeFrame& frame, Slot slot, const Variant& value) {
        frame.writeVariant(slot, value);
    }
};

// A C++ parameter `T&` (not const) is a var parameter.
template <typename T>
constexpr bool isByReference = std::is_lvalue_reference_v<T> && !std::is_const_v<std::remove_reference_t<T>>;

template <>
struct Arg<TaggedItem> : PlainStorage<TaggedItem> {
    static NativeType type() { return {ValueKind::Tagged}; }
    static TaggedItem read(NativeFrame& frame, Slot slot) { return frame.readTagged(slot); }
    static void write(NativeFrame& frame, Slot slot, const TaggedItem& item) {
        frame.writeTagged(slot, item);
    }
};

template <typename T>
NativeType nativeTypeOf() {
    NativeType t = Arg<std::remove_cvref_t<T>>::type();
    t.byReference = isByReference<T>;
    return t;
}

template <typename T>
NativeType resultTypeOf() {
    if constexpr (std::is_void_v<T>)
        return NativeType{};
    else
        return Arg<std::remove_cvref_t<T>>::type();
}

// A script procedure as a typed C++ callable: Callback<void(TObject*)> or
// Callback<void(std::uint16_t&)>. Calling an unassigned callback does nothing (and returns a
// value-initialised result). Errors inside the procedure arrive as exceptions.
template <typename Signature>
class Callback;

template <typename R, typename... A>
class Callback<R(A...)> {
  public:
    Callback() = default;
    explicit Callback(ProcedureValue value) : value_(value) {}

    const ProcedureValue& value() const { return value_; }
    explicit operator bool() const { return value_.assigned(); }

    R operator()(A... args) const {
        if (!value_.assigned()) {
            if constexpr (std::is_void_v<R>)
                return;
            else
                return R{};
        }
        // Value arguments are copied so the procedure can change its parameters freely.
        std::tuple<std::remove_cvref_t<A>...> copies{args...};
        std::vector<CallbackArg> list;
        list.reserve(sizeof...(A));
        auto add = [&]<std::size_t... I>(std::index_sequence<I...>) {
            (list.push_back(CallbackArg{nativeTypeOf<A>(), argumentStorage<A>(args, std::get<I>(copies))}),
             ...);
        };
        add(std::index_sequence_for<A...>{});
        if constexpr (std::is_void_v<R>) {
            value_.procedure->invoke(list, CallbackArg{});
        } else {
            std::remove_cvref_t<R> result{};
            value_.procedure->invoke(list, CallbackArg{resultTypeOf<R>(), &result});
            return result;
        }
    }

  private:
    template <typename P, typename V>
    static void* argumentStorage(P& original, V& copy) {
        if constexpr (isByReference<P>)
            return const_cast<void*>(static_cast<const void*>(&original));
        else
            return static_cast<void*>(&copy);
    }

    ProcedureValue value_;
};

template <typename R, typename... A>
struct Arg<Callback<R(A...)>> : PlainStorage<Callback<R(A...)>> {
    static NativeType type() { return {ValueKind::Procedure}; }
    static Callback<R(A...)> read(NativeFrame& frame, Slot slot) {
        return Callback<R(A...)>(frame.readProcedure(slot));
    }
    static void write(NativeFrame& frame, Slot slot, const Callback<R(A...)>& value) {
        frame.writeProcedure(slot, value.value());
    }
};

// ---- binding ---------------------------------------------------------------------------

// The thunk of a registration: reads the frame, calls, writes back. `self` is the live object of
// a class member call (null for plain functions and for methods bound to a fixed object).
using NativeThunk = std::function<void(NativeFrame& frame, core::TObject* self)>;

struct NativeBinding {
    NativeSignature signature;
    NativeThunk thunk;
};

namespace detail {

template <typename... T>
struct TypeList {};

// Signature of a function pointer, member function pointer or lambda.
template <typename F>
struct CallableTraits : CallableTraits<decltype(&F::operator())> {
    static constexpr bool isMember = false;  // a lambda: its own object is not the script's
};
template <typename R, typename... A>
struct CallableTraits<R (*)(A...)> {
    using Result = R;
    using Params = TypeList<A...>;
    static constexpr bool isMember = false;
};
template <typename R, typename... A>
struct CallableTraits<R (*)(A...) noexcept> : CallableTraits<R (*)(A...)> {};
template <typename C, typename R, typename... A>
struct CallableTraits<R (C::*)(A...)> {
    using Class = C;
    using Result = R;
    using Params = TypeList<A...>;
    static constexpr bool isMember = true;
};
template <typename C, typename R, typename... A>
struct CallableTraits<R (C::*)(A...) const> : CallableTraits<R (C::*)(A...)> {};
template <typename C, typename R, typename... A>
struct CallableTraits<R (C::*)(A...) noexcept> : CallableTraits<R (C::*)(A...)> {};
template <typename C, typename R, typename... A>
struct CallableTraits<R (C::*)(A...) const noexcept> : CallableTraits<R (C::*)(A...)> {};

template <typename R, typename... P, typename Call, std::size_t... I>
void invokeFromFrame(const Call& call, NativeFrame& frame, core::TObject* self, std::index_sequence<I...>) {
    // Braced initialisation reads the arguments strictly left to right.
    std::tuple<typename Arg<std::remove_cvref_t<P>>::Storage...> storage{
        Arg<std::remove_cvref_t<P>>::read(frame, Slot{static_cast<int>(I)})...};
    if constexpr (std::is_void_v<R>) {
        call(self, Arg<std::remove_cvref_t<P>>::pass(std::get<I>(storage))...);
    } else {
        decltype(auto) result = call(self, Arg<std::remove_cvref_t<P>>::pass(std::get<I>(storage))...);
        Arg<std::remove_cvref_t<R>>::write(frame, Slot{Slot::kResult}, result);
    }
    [[maybe_unused]] auto writeBack = [&]<typename Param, typename Stored>(int index, Stored& stored) {
        if constexpr (isByReference<Param>)
            Arg<std::remove_cvref_t<Param>>::write(frame, Slot{index}, stored);
    };
    (writeBack.template operator()<P>(static_cast<int>(I), std::get<I>(storage)), ...);
}

template <typename R, typename... P, typename Call>
NativeBinding makeBinding(Call call, TypeList<P...>) {
    NativeBinding binding;
    binding.signature.result = resultTypeOf<R>();
    binding.signature.params = {nativeTypeOf<P>()...};
    binding.thunk = [call](NativeFrame& frame, core::TObject* self) {
        invokeFromFrame<R, P...>(call, frame, self, std::index_sequence_for<P...>{});
    };
    return binding;
}

template <typename First, typename... Rest>
TypeList<Rest...> dropFirst(TypeList<First, Rest...>);

}  // namespace detail

// A plain function or captureless lambda; every C++ parameter is a script parameter.
template <typename F>
NativeBinding bindFunction(F fn) {
    using Traits = detail::CallableTraits<F>;
    static_assert(!Traits::isMember, "a member function needs an object: use bindMethod");
    return detail::makeBinding<typename Traits::Result>(
        [fn](core::TObject*, auto&&... args) -> decltype(auto) {
            return std::invoke(fn, std::forward<decltype(args)>(args)...);
        },
        typename Traits::Params{});
}

// A member function called on one fixed host object (the framework, the sound manager).
template <typename F, typename C>
NativeBinding bindMethod(F method, C* object) {
    using Traits = detail::CallableTraits<F>;
    static_assert(Traits::isMember, "bindMethod takes a member function pointer");
    return detail::makeBinding<typename Traits::Result>(
        [method, object](core::TObject*, auto&&... args) -> decltype(auto) {
            return std::invoke(method, object, std::forward<decltype(args)>(args)...);
        },
        typename Traits::Params{});
}

// A member of class T called on the object the script names: a member function pointer of T
// (or of a base of T), or a function whose first parameter is T* (or a base pointer). The bridge
// has checked that `self` is a T (ClassEntry::isInstance) or null.
template <typename T, typename F>
NativeBinding bindMember(F fn) {
    using Traits = detail::CallableTraits<F>;
    if constexpr (Traits::isMember) {
        static_assert(std::is_base_of_v<typename Traits::Class, T>, "member of another class");
        return detail::makeBinding<typename Traits::Result>(
            [fn](core::TObject* self, auto&&... args) -> decltype(auto) {
                return std::invoke(fn, static_cast<T*>(self), std::forward<decltype(args)>(args)...);
            },
            typename Traits::Params{});
    } else {
        using Params = decltype(detail::dropFirst(typename Traits::Params{}));
        return detail::makeBinding<typename Traits::Result>(
            [fn](core::TObject* self, auto&&... args) -> decltype(auto) {
                return std::invoke(fn, static_cast<T*>(self), std::forward<decltype(args)>(args)...);
            },
            Params{});
    }
}

}  // namespace kx::script
