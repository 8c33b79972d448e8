// Pascal text of every registration.
#include "script/bridge/imports_printer.h"

#include <cstdio>
#include <map>

namespace kx::script {
namespace {

// Wraps the text in single quotes and doubles each quote inside it, so it's becomes 'it''s' and an
// empty text becomes ''.
std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("''") : std::string(1, c);
    return out + "'";
}

// Tries the integer, then the real; whatever remains must be a string, since std::get throws
// std::bad_variant_access for any other alternative.
std::string constantValue(const ConstantEntry& constant) {
    if (const auto* number = std::get_if<std::int64_t>(&constant.value)) return std::to_string(*number);
    if (const auto* real = std::get_if<long double>(&constant.value)) {
        char text[64];
        // 21 significant digits are enough to read an 80-bit extended back unchanged, and the L
        // modifier must stay because the argument is a long double.
        std::snprintf(text, sizeof text, "%.21Lg", *real);
        return text;
    }
    return quoted(std::get<std::string>(constant.value));
}

void printClass(std::string& out, const ClassEntry& cls) {
    // A class without a parent gets no parentheses.
    out += "  " + cls.name + " = class" + (cls.parent ? "(" + cls.parent->name + ")" : std::string()) + "\n";
    for (const ClassMember& member : cls.members) {
        out += "    " + formatRoutine(member.decl) + ";";
        if (member.kind == MemberKind::VirtualMethod || member.kind == MemberKind::VirtualConstructor)
            out += " virtual;";
        out += "\n";
    }
    out += "  end;\n";
}

}  // namespace

std::string formatImports(const Registry& registry) {
    std::string out = "{ The natives the host registers, as a script sees them. }\n\ntype\n";
    // Classes first as forward declarations: procedure types and records may name them.
    for (const ClassEntry& cls : registry.classes())
        out += "  " + cls.name + " = class;\n";
    // Records and other types in the order they were registered, so each is declared before use.
    std::map<std::size_t, std::string> namedTypes;
    // Types and records sit in separate lists but share one sequence numbering; the map's key
    // order merges them, so types 0 and 2 and record 1 print as 0, 1, 2. An equal number would
    // overwrite the earlier text.
    for (const TypeEntry& type : registry.types())
        namedTypes[type.sequence] = "  " + type.name + " = " + formatTypeDecl(type.decl) + ";\n";
    for (const RecordEntry& record : registry.records())
        namedTypes[record.sequence] = "  " + record.name + " = " + formatTypeDecl(record.decl) + ";\n";
    for (const auto& [sequence, text] : namedTypes)
        out += text;
    for (const ClassEntry& cls : registry.classes())
        printClass(out, cls);
    // Skipped when empty, so no bare const heading is printed.
    if (!registry.constants().empty()) {
        out += "\nconst\n";
        for (const ConstantEntry& constant : registry.constants())
            out += "  " + constant.name + ": " + constant.type.name + " = " + constantValue(constant) + ";\n";
    }
    out += "\n";
    for (const FunctionEntry& function : registry.functions()) {
        out += formatRoutine(function.decl) + ";";
        // The note appears only when the upper-cased declared name differs from the registered
        // one: VectorCross under VECTORCROSS gets none.
        if (upperName(function.decl.name) != function.name) out += " { imported as " + function.name + " }";
        out += "\n";
    }
    return out;
}

}  // namespace kx::script
