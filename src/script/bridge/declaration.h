// Pascal declarations of host registrations, parsed into a structured form.
//
// Every native is registered with the Pascal text a script author would write for it
// ("function VectorCross(const A, B: TVec3f): TVec3f;"). The parser turns that text into
// RoutineDecl / TypeDecl so that the binding layer can check it against the C++ signature,
// the imports printer can print it back and the compiler can resolve host names from it.
// Identifiers keep the case they were written in; `key` fields hold the upper-case form that
// every lookup uses.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "script/name_hash.h"

namespace kx::script {

// Raised for text the parser does not understand; the message names the column.
class DeclarationError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A reference to a type by name; `array of T` sets openArray (T is "CONST" for `array of const`).
// The name is empty for an untyped var or const parameter ("var Value").
struct TypeRef {
    std::string name;
    bool openArray = false;

    std::string key() const { return upperName(name); }
    bool operator==(const TypeRef&) const = default;
};

enum class ParamMode { Value, Const, Var, Out };

struct ParamDecl {
    std::string name;
    ParamMode mode = ParamMode::Value;
    TypeRef type;

    bool byReference() const { return mode == ParamMode::Var || mode == ParamMode::Out; }
};

enum class RoutineKind { Procedure, Function, Constructor, Property };

// A procedure, function, constructor or property header. For a property, `params` are the
// index parameters and `result` is the property type.
struct RoutineDecl {
    RoutineKind kind = RoutineKind::Procedure;
    std::string name;
    std::vector<ParamDecl> params;
    std::optional<TypeRef> result;
    bool readable = false;  // properties only
    bool writable = false;  // properties only
    bool ofObject = false;  // procedure types only: "of object"
};

struct FieldDecl {
    std::string name;
    TypeRef type;
};

enum class TypeForm { Alias, Record, Set, Enumeration, StaticArray, DynamicArray, Procedure, Class };

// The right-hand side of a type declaration.
struct TypeDecl {
    TypeForm form = TypeForm::Alias;
    TypeRef target;                        // alias target, set or array element type
    std::vector<FieldDecl> fields;         // records
    std::vector<std::string> enumNames;    // enumerations
    std::int64_t low = 0, high = -1;       // static arrays: index bounds
    std::optional<RoutineDecl> procedure;  // procedure types
};

// "function F(const A: T; var B: U): R;" and the procedure, constructor and property forms
// ("property Strings[Index: Integer]: string read write;"). The trailing ";" is optional.
RoutineDecl parseRoutine(std::string_view text);

// "record X, Y: Single; end", "set of TFoo", "(a, b)", "array[0..3] of Single",
// "array of Integer", "procedure(Sender: TObject) of object", or a plain type name.
TypeDecl parseTypeDecl(std::string_view text);

// Canonical Pascal text of a parsed declaration (what `kx imports` prints).
std::string formatRoutine(const RoutineDecl& decl);
std::string formatTypeDecl(const TypeDecl& decl);
std::string formatTypeRef(const TypeRef& type);

}  // namespace kx::script
