// Declaration against signature: what each Pascal type name accepts on the C++ side.
#include "script/bridge/declaration_check.h"

#include <map>
#include <optional>

#include "script/types.h"

namespace kx::script {
namespace {

// Compares the Pascal declarations held in a registry with the C++ signatures bound to them and
// returns the disagreements as text. declarationProblems builds a Checker, whose run() walks
// records, functions, class members and constants and gathers its findings in problems_. Routines,
// constructors and property accessors pass through checkParams, which hands a type pair to
// mismatch; that resolves the Pascal name among scalars, records, classes and named types, in that
// order. An empty string from mismatch or namedMismatch means the types fit. Layout questions go
// to packedSize, which adds up sizes without alignment padding.
struct ScalarInfo {
    ValueKind kind;
    std::size_t size;  // bytes inside a packed script record
};

// Keys are upper case because lookups come through TypeRef::key(). Several names may share one
// kind: INTEGER and LONGINT both expect a 4-byte Int32, and TDATETIME is checked exactly like
// DOUBLE.
const std::map<std::string, ScalarInfo>& scalarTypes() {
    static const std::map<std::string, ScalarInfo> table = {
        {"BYTE", {ValueKind::UInt8, 1}},
        {"SHORTINT", {ValueKind::Int8, 1}},
        {"WORD", {ValueKind::UInt16, 2}},
        {"SMALLINT", {ValueKind::Int16, 2}},
        {"INTEGER", {ValueKind::Int32, 4}},
        {"LONGINT", {ValueKind::Int32, 4}},
        {"CARDINAL", {ValueKind::UInt32, 4}},
        {"LONGWORD", {ValueKind::UInt32, 4}},
        {"DWORD", {ValueKind::UInt32, 4}},
        {"INT64", {ValueKind::Int64, 8}},
        {"BOOLEAN", {ValueKind::Bool, 1}},
        {"CHAR", {ValueKind::Char, 1}},
        {"SINGLE", {ValueKind::Single, 4}},
        {"DOUBLE", {ValueKind::Double, 8}},
        {"TDATETIME", {ValueKind::Double, 8}},
        {"EXTENDED", {ValueKind::Extended, 10}},
        {"STRING", {ValueKind::String, kWordSize}},
        {"ANSISTRING", {ValueKind::String, kWordSize}},
        {"PCHAR", {ValueKind::PChar, kWordSize}},
        {"VARIANT", {ValueKind::Variant, kVariantSize}},
    };
    return table;
}

// Relies on the order of the ValueKind enumerators: everything from Char to UInt64 must be an
// integer kind. Bool and Enum lie outside that range, so callers that accept enums test for them
// separately.
bool isIntegerKind(ValueKind kind) {
    return kind >= ValueKind::Char && kind <= ValueKind::UInt64;
}

// Holds the state of one pass over a registry. The const methods only answer questions about
// types, while the check methods append to problems_ and carry on, so one run can report many
// disagreements.
class Checker {
  public:
    explicit Checker(const Registry& registry) : registry_(registry) {}

    std::vector<std::string> run();

  private:
    // Findings read "place: reason", for example "function F parameter A: C++ int64 for INTEGER".
    // Tests compare these strings, so their wording and order are visible to callers.
    void problem(const std::string& where, const std::string& what) {
        problems_.push_back(where + ": " + what);
    }
    // Empty when the C++ type can stand for the declared type.
    std::string mismatch(const TypeRef& declared, const NativeType& native, bool isResult) const;
    std::string namedMismatch(const std::string& key, const NativeType& native, bool isResult,
                              int depth) const;
    // Bytes of a value of the type inside a packed record; nullopt when unknown.
    std::optional<std::size_t> packedSize(const TypeRef& type, int depth = 0) const;
    std::optional<std::size_t> setBytes(const TypeRef& element) const;

    void checkParams(const std::string& where, const std::vector<ParamDecl>& declared,
                     const std::vector<NativeType>& native);
    void checkRoutine(const std::string& where, const RoutineDecl& decl, const NativeSignature& sig);
    void checkProperty(const std::string& where, const ClassMember& member);
    void checkConstructor(const std::string& where, const ClassEntry& cls, const ClassMember& member);
    void checkName(const std::string& where, const std::string& registered, const std::string& declared);
    void checkRecord(const RecordEntry& record);

    // Held by reference, so the registry must outlive the checker; declarationProblems uses the
    // checker as a temporary within a single call.
    const Registry& registry_;
    std::vector<std::string> problems_;
};

// A set takes one bit per possible element, rounded up to whole bytes: an enumeration of 9 names
// gives (9 + 7) / 8 = 2. BYTE and CHAR have 256 values, hence 32 bytes. Other element types give
// nullopt, which callers must treat as unknown and not as zero.
std::optional<std::size_t> Checker::setBytes(const TypeRef& element) const {
    const std::string key = element.key();
    if (key == "BYTE" || key == "CHAR") return 32;
    if (const TypeEntry* type = registry_.findType(key);
        type != nullptr && type->decl.form == TypeForm::Enumeration) {
        return (type->decl.enumNames.size() + 7) / 8;
    }
    return std::nullopt;
}

// Resolves the name in the same order as namedMismatch and recurses through record fields, aliases
// and array elements. A single unknown part makes the whole size unknown.
std::optional<std::size_t> Checker::packedSize(const TypeRef& type, int depth) const {
    // Open arrays have no fixed size. The depth limit ends the recursion for declarations that
    // refer to themselves, such as an alias loop or a record that contains itself.
    if (type.openArray || depth > 16) return std::nullopt;
    const std::string key = type.key();
    if (auto scalar = scalarTypes().find(key); scalar != scalarTypes().end()) return scalar->second.size;
    if (const RecordEntry* record = registry_.findRecord(key)) {
        std::size_t total = 0;
        // Fields are summed with no padding between them, so a Boolean followed by an Integer
        // counts 1 + 4 = 5 bytes.
        for (const FieldDecl& field : record->decl.fields) {
            const auto size = packedSize(field.type, depth + 1);
            if (!size) return std::nullopt;
            total += *size;
        }
        return total;
    }
    // A class value inside a record is one word, whatever the size of the object itself.
    if (registry_.findClass(key) != nullptr) return kWordSize;
    const TypeEntry* entry = registry_.findType(key);
    if (entry == nullptr) return std::nullopt;
    const TypeDecl& decl = entry->decl;
    switch (decl.form) {
        case TypeForm::Alias:
            return packedSize(decl.target, depth + 1);
        case TypeForm::Enumeration:
            // One byte can number 256 names, 0 to 255; a 257th name moves the enumeration to two
            // bytes.
            return decl.enumNames.size() <= 256 ? 1 : 2;
        case TypeForm::Set:
            return setBytes(decl.target);
        case TypeForm::StaticArray: {
            const auto element = packedSize(decl.target, depth + 1);
            if (!element) return std::nullopt;
            // Both bounds are inclusive: array[0..3] of Single gives 4 * (3 - 0 + 1) = 16 bytes.
            return *element * static_cast<std::size_t>(decl.high - decl.low + 1);
        }
        case TypeForm::DynamicArray:
        case TypeForm::Class:
            return kWordSize;
        case TypeForm::Procedure:
            return kProcPtrSize;
        case TypeForm::Record:
            return std::nullopt;
    }
    return std::nullopt;
}

// Settles the open array question first, since both sides must agree on it, and then leaves the
// comparison of the names to namedMismatch. The by-reference flag plays no part here; checkParams
// compares it.
std::string Checker::mismatch(const TypeRef& declared, const NativeType& native, bool isResult) const {
    if (declared.openArray) {
        if (native.kind != ValueKind::OpenArray) return "an open array needs std::span or std::vector";
        if (declared.key() == "CONST")
            return native.elementKind == ValueKind::Tagged ? "" : "array of const needs TaggedItem elements";
        // Describes one element as if it were a plain parameter, so that `array of T` follows the
        // same rules as T. For an open array, native.size is therefore read as the size of one
        // element.
        NativeType element{native.elementKind, false, native.size, native.elementType};
        return namedMismatch(declared.key(), element, isResult, 0);
    }
    if (native.kind == ValueKind::OpenArray) return "C++ open array for a non-array type";
    return namedMismatch(declared.key(), native, isResult, 0);
}

// Returns the reason for a misfit, or an empty string for a fit. The depth counts alias steps
// only, and isResult turns round the direction of the class test.
std::string Checker::namedMismatch(const std::string& key, const NativeType& native, bool isResult,
                                   int depth) const {
    const std::string got = std::string("C++ ") + valueKindName(native.kind);
    if (auto scalar = scalarTypes().find(key); scalar != scalarTypes().end()) {
        const ValueKind want = scalar->second.kind;
        // Scalars must match in kind, not merely in width: a C++ int32 does not pass for CARDINAL
        // although both take 4 bytes. The one exception is INT64, which also accepts uint64.
        const bool ok = native.kind == want || (want == ValueKind::Int64 && native.kind == ValueKind::UInt64);
        return ok ? "" : got + " for " + key;
    }
    if (const RecordEntry* record = registry_.findRecord(key)) {
        // Equal size is not enough for a record; the C++ type must be the very one the record was
        // registered with.
        if (native.kind == ValueKind::Record && native.cppType == record->cppType) return "";
        return got + " is not the C++ type registered for record " + key;
    }
    if (const ClassEntry* cls = registry_.findClass(key)) {
        if (native.kind != ValueKind::Object) return got + " for class " + key;
        // The C++ side names its class by type, so that class must be registered too before the
        // two can be compared by inheritance.
        const ClassEntry* nativeClass = registry_.findClass(*native.cppType);
        if (nativeClass == nullptr) return "the C++ class for " + key + " is not registered";
        // A parameter may accept a base class; a result must be at least the declared class.
        const bool ok = isResult ? nativeClass->inheritsFrom(*cls) : cls->inheritsFrom(*nativeClass);
        return ok ? "" : "C++ class " + nativeClass->name + " does not fit " + key;
    }
    const TypeEntry* entry = registry_.findType(key);
    if (entry == nullptr) return "unknown type " + key;
    const TypeDecl& decl = entry->decl;
    switch (decl.form) {
        case TypeForm::Alias:
            if (depth > 16) return "alias loop at " + key;
            // An alias is replaced by its target and checked again under the same rules, so errors
            // name the target: for an alias of Integer, the message speaks of INTEGER.
            return namedMismatch(decl.target.key(), native, isResult, depth + 1);
        case TypeForm::Enumeration: {
            const auto size = packedSize(TypeRef{key});
            // The width must match exactly. Three names need 1 byte, so a C++ enum stored in 4
            // bytes is reported, while an enum or integer of 1 byte fits.
            const bool ok =
                (native.kind == ValueKind::Enum || isIntegerKind(native.kind)) && native.size == size;
            return ok ? "" : got + " of " + std::to_string(native.size) + " bytes for enumeration " + key;
        }
        case TypeForm::Set: {
            const auto size = setBytes(decl.target);
            if (!size) return "unknown set element type in " + key;
            // Up to 32 names fit in 4 bytes. A set of 10 names needs 2, so a 2-byte or 4-byte
            // integer fits and a 1-byte one is reported.
            if (*size <= 4) {
                // Small sets travel as an integer bit mask.
                const bool ok = isIntegerKind(native.kind) && native.size >= *size && native.size <= 4;
                return ok ? "" : got + " for set " + key + " (an unsigned integer mask)";
            }
            // Larger sets travel as a C++ struct of exactly the same size, so a set of 40 names
            // needs a struct of 5 bytes and a set of Byte one of 32.
            const bool ok = native.kind == ValueKind::Record && native.size == *size;
            return ok ? "" : got + " for set " + key + " of " + std::to_string(*size) + " bytes";
        }
        case TypeForm::StaticArray: {
            const auto size = packedSize(TypeRef{key});
            // Only the total size is compared, so a 16-byte struct can stand for array[0..3] of
            // Single. An element of unknown size counts as a misfit.
            const bool ok = native.kind == ValueKind::Record && size && native.size == *size;
            return ok ? "" : got + " for static array " + key;
        }
        case TypeForm::Procedure:
            // Only the kind is compared; the parameters of the procedure type are not looked at
            // here.
            return native.kind == ValueKind::Procedure ? "" : got + " for procedure type " + key;
        case TypeForm::DynamicArray:
            return "dynamic array types are not supported (" + key + ")";
        case TypeForm::Class:
            return "class type " + key + " is not a registered class";
        case TypeForm::Record:
            return "record type " + key + " is not registered as a record";
    }
    return "unknown type " + key;
}

// Only the declared name is converted to upper case, so the registered name must already be in
// that form to match.
void Checker::checkName(const std::string& where, const std::string& registered,
                        const std::string& declared) {
    if (upperName(declared) != registered)
        problem(where, "declared as " + declared + " but registered as " + registered);
}

void Checker::checkParams(const std::string& where, const std::vector<ParamDecl>& declared,
                          const std::vector<NativeType>& native) {
    if (declared.size() != native.size()) {
        problem(where, std::to_string(declared.size()) + " declared parameters but the C++ entry takes " +
                           std::to_string(native.size()));
        // With different counts the positions no longer correspond, and the loop below would index
        // past the shorter list.
        return;
    }
    for (std::size_t i = 0; i < declared.size(); ++i) {
        const std::string param = where + " parameter " + declared[i].name;
        // Passing mode and type are tested independently, so one parameter can yield two findings.
        // Const and Value both count as by value here; only Var and Out call for a C++ non-const
        // reference.
        if (declared[i].byReference() != native[i].byReference) {
            problem(param, declared[i].byReference() ? "var/out needs a C++ non-const reference"
                                                     : "a C++ non-const reference needs var or out");
        }
        if (const std::string why = mismatch(declared[i].type, native[i], false); !why.empty())
            problem(param, why);
    }
}

// Whether a value is returned is judged by decl.result and not by the kind, and the result types
// are compared only when both sides have one.
void Checker::checkRoutine(const std::string& where, const RoutineDecl& decl, const NativeSignature& sig) {
    if (decl.kind != RoutineKind::Function && decl.kind != RoutineKind::Procedure) {
        problem(where, "needs a procedure or function declaration");
        return;
    }
    checkParams(where, decl.params, sig.params);
    const bool nativeResult = sig.result.kind != ValueKind::Void;
    if (decl.result.has_value() != nativeResult) {
        problem(where, decl.result ? "declared as a function but the C++ entry returns nothing"
                                   : "declared as a procedure but the C++ entry returns a value");
    } else if (decl.result) {
        if (const std::string why = mismatch(*decl.result, sig.result, true); !why.empty())
            problem(where + " result", why);
    }
}

// An accessor has no declaration of its own, so the property header is rewritten as the routine it
// stands for and given to checkRoutine.
void Checker::checkProperty(const std::string& where, const ClassMember& member) {
    const RoutineDecl& decl = member.decl;
    if (decl.kind != RoutineKind::Property) {
        problem(where, "needs a property declaration");
        return;
    }
    if (decl.readable != member.canRead()) problem(where, "read in the declaration and a reader disagree");
    if (decl.writable != member.canWrite()) problem(where, "write in the declaration and a writer disagree");
    if (member.kind == MemberKind::EventProperty) {
        // Asks whether the property type would accept a bare C++ procedure, which also lets an
        // alias of a procedure type through.
        const NativeType procedure{ValueKind::Procedure};
        if (!mismatch(*decl.result, procedure, false).empty())
            problem(where, "an event property needs a procedure type");
    }
    if (member.canRead()) {
        // "property Strings[Index: Integer]: string" is checked as "function Strings(Index:
        // Integer): string", so the reader takes just the index parameters.
        RoutineDecl reader = decl;
        reader.kind = RoutineKind::Function;
        checkRoutine(where + " reader", reader, member.call.signature);
    }
    if (member.canWrite()) {
        RoutineDecl writer = decl;
        writer.kind = RoutineKind::Procedure;
        // The new value comes after the index parameters: the same property is written as
        // "procedure Strings(Index: Integer; Value: string)". It is passed by value, so a setter
        // that takes a non-const reference is reported.
        writer.params.push_back(ParamDecl{"Value", ParamMode::Value, *decl.result});
        writer.result.reset();
        checkRoutine(where + " writer", writer, member.write.signature);
    }
}

void Checker::checkConstructor(const std::string& where, const ClassEntry& cls, const ClassMember& member) {
    if (member.decl.kind != RoutineKind::Constructor) {
        problem(where, "needs a constructor declaration");
        return;
    }
    checkParams(where, member.decl.params, member.call.signature.params);
    // The type must be exactly the registered one; a constructor that creates a derived class is
    // reported as well.
    if (member.call.signature.result.cppType != cls.cppType)
        problem(where, "the C++ constructor does not create a " + cls.name);
}

void Checker::checkRecord(const RecordEntry& record) {
    const auto size = packedSize(TypeRef{record.name});
    const std::string where = "record " + record.name;
    for (const FieldDecl& field : record.decl.fields) {
        const std::string key = field.type.key();
        if (key == "STRING" || key == "ANSISTRING" || key == "PCHAR" || key == "VARIANT" ||
            registry_.findClass(key) != nullptr) {
            problem(where, "field " + field.name + " is a reference; host records hold plain data");
        }
    }
    // The sum from packedSize has no padding, so the C++ struct must be laid out packed too. A
    // Boolean and an Integer make 5 bytes, whereas a struct with usual alignment has 8 and is
    // reported.
    if (!size)
        problem(where, "a field has an unknown type");
    else if (*size != record.size)
        problem(where, "packed size " + std::to_string(*size) + " but the C++ struct has " +
                           std::to_string(record.size) + " bytes");
}

std::vector<std::string> Checker::run() {
    // Has to come first, because the assignment replaces the whole list; the findings of this run
    // are appended after the registry's own.
    problems_ = registry_.problems();
    for (const RecordEntry& record : registry_.records())
        checkRecord(record);
    for (const FunctionEntry& fn : registry_.functions()) {
        const std::string where = "function " + fn.name;
        // Built-ins with a "!" name are called by the compiler itself, not by their Pascal name.
        checkName(where, fn.name[0] == '!' ? fn.name.substr(1) : fn.name, fn.decl.name);
        // A raw handler is registered without a typed binding to compare with, so only its name is
        // checked.
        if (fn.rawHandler == nullptr) checkRoutine(where, fn.decl, fn.binding.signature);
    }
    for (const ClassEntry& cls : registry_.classes()) {
        for (const ClassMember& member : cls.members) {
            const std::string where = "member " + cls.name + "." + member.name;
            checkName(where, member.name, member.decl.name);
            // The kind decides which shape the declaration must have, and what is neither
            // constructor nor property is checked as an ordinary routine.
            if (member.isConstructor())
                checkConstructor(where, cls, member);
            else if (member.kind == MemberKind::Property || member.kind == MemberKind::EventProperty)
                checkProperty(where, member);
            else
                checkRoutine(where, member.decl, member.call.signature);
        }
    }
    for (const ConstantEntry& constant : registry_.constants()) {
        // A constant has no C++ signature, so the only test is that its type name is a scalar or a
        // registered type.
        const bool known = scalarTypes().count(constant.type.key()) != 0 ||
                           registry_.findType(constant.type.key()) != nullptr;
        if (!known) problem("constant " + constant.name, "unknown type " + constant.type.name);
    }
    return problems_;
}

}  // namespace

// The table is indexed by the enumerator's value without a range check. A new ValueKind needs its
// text at the same position, or later kinds get the wrong name. The callback messages in the host
// bridge use it too.
const char* valueKindName(ValueKind kind) {
    static constexpr const char* kNames[] = {
        "void",   "bool",       "char",        "int8",        "uint8",       "int16",
        "uint16", "int32",      "uint32",      "int64",       "uint64",      "enum",
        "float",  "double",     "long double", "std::string", "const char*", "object pointer",
        "record", "open array", "procedure",   "tagged item", "Variant"};
    return kNames[static_cast<int>(kind)];
}

std::vector<std::string> declarationProblems(const Registry& registry) {
    return Checker(registry).run();
}

}  // namespace kx::script
