// Builds compiled script files: types, procedures (internal and imported), global variables,
// exports, code with labels and operands, and attribute blocks, for any format version 12 to 22.
// The compiler emits through it and the tests build programs and malformed files with it.
//
//     ScriptWriter w;
//     uint32_t s32 = w.addType(BaseType::S32);
//     uint32_t g = w.addVariable(s32, "COUNTER");
//     CodeWriter code;
//     code.calc(CalcOp::Add, CodeOperand::var(g), CodeOperand::constant(s32, int32_t{1}));
//     code.ret();
//     w.setMainProc(w.addProc(code.finish()));
//     std::vector<uint8_t> bytes = w.build();
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "script/arith.h"
#include "script/opcodes.h"
#include "script/types.h"

namespace kx::script {

using Bytes = std::vector<uint8_t>;

// One value of an attribute: a type number and its data bytes in file form (see
// AttributeValue::of for the common kinds).
struct AttributeValue {
    uint32_t type = 0;
    Bytes data;
    static AttributeValue ofInt(uint32_t type, int64_t value, uint32_t width);
    static AttributeValue ofReal(uint32_t type, long double value, BaseType base);
    static AttributeValue ofString(uint32_t type, std::string_view text);
};

struct Attribute {
    std::string name;
    std::vector<AttributeValue> values;
};

// A variable operand of an instruction.
class CodeOperand {
  public:
    // Variable references: global n, local n (1 is the first local), parameter n (1 is the
    // item pushed last before the call: a function's result pointer, else the first parameter).
    static uint32_t globalRef(uint32_t n) { return n; }
    static uint32_t localRef(uint32_t n) { return kStackBaseRef + n; }
    static uint32_t paramRef(uint32_t n) { return kStackBaseRef - n; }

    static CodeOperand var(uint32_t ref);
    static CodeOperand global(uint32_t n) { return var(globalRef(n)); }
    static CodeOperand local(uint32_t n) { return var(localRef(n)); }
    static CodeOperand param(uint32_t n) { return var(paramRef(n)); }
    // A constant of type number `type` whose bytes are given as in the file.
    static CodeOperand constantBytes(uint32_t type, Bytes data);
    // Integer constants: the value is written in the width of the C++ type.
    template <typename Int>
    static CodeOperand constant(uint32_t type, Int value) {
        Bytes data(sizeof(Int));
        for (std::size_t i = 0; i < sizeof(Int); ++i) {
            data[i] = static_cast<uint8_t>(static_cast<uint64_t>(value) >> (8 * i));
        }
        return constantBytes(type, std::move(data));
    }
    static CodeOperand constantSingle(uint32_t type, float value);
    static CodeOperand constantDouble(uint32_t type, double value);
    static CodeOperand constantExtended(uint32_t type, long double value);
    // String and PChar constants (u32 length, then the bytes).
    static CodeOperand constantString(uint32_t type, std::string_view text);
    // Element or field `index` of a variable.
    static CodeOperand constIndex(uint32_t ref, uint32_t index);
    // Element of a variable indexed by the value of another variable.
    static CodeOperand varIndex(uint32_t ref, uint32_t indexRef);
    // A raw operand with any kind byte (for malformed code).
    static CodeOperand raw(uint8_t kind, Bytes rest);

    void appendTo(Bytes& out) const;

  private:
    uint8_t kind_ = 0;
    Bytes bytes_;  // everything after the kind byte
};

// Code of one procedure. Labels may be used before they are bound; finish() patches them.
class CodeWriter {
  public:
    using Label = uint32_t;
    static constexpr Label kNoLabel = 0xFFFFFFFF;

    Label newLabel();
    void bind(Label label);
    uint32_t position() const { return static_cast<uint32_t>(code_.size()); }

    void assign(const CodeOperand& dest, const CodeOperand& source);
    void calc(CalcOp op, const CodeOperand& dest, const CodeOperand& source);
    void calcRaw(uint8_t op, const CodeOperand& dest, const CodeOperand& source);
    void push(const CodeOperand& source);
    void pushVar(const CodeOperand& var);
    void pop();
    void call(uint32_t procNo);
    void jump(Label target);
    void condGoto(Label target, const CodeOperand& condition);
    void condNotGoto(Label target, const CodeOperand& condition);
    void ret();
    void pushType(uint32_t type);
    void compare(CompareOp op, const CodeOperand& dest, const CodeOperand& left, const CodeOperand& right);
    void compareRaw(uint8_t op, const CodeOperand& dest, const CodeOperand& left, const CodeOperand& right);
    void callVar(const CodeOperand& procPtr);
    void setPtr(const CodeOperand& dest, const CodeOperand& source);
    void boolNot(const CodeOperand& var);
    void neg(const CodeOperand& var);
    void setFlag(const CodeOperand& var, bool invert);
    void flagGoto(Label target);
    // Any label may be kNoLabel (absent).
    void pushEH(Label finallyAt, Label exceptAt, Label secondFinallyAt, Label endAt);
    void popEH(uint8_t block);
    void intNot(const CodeOperand& var);
    void setPtrToCopy(const CodeOperand& dest, const CodeOperand& source);
    void inc(const CodeOperand& var);
    void dec(const CodeOperand& var);
    void nop();
    void opcode(uint8_t op);
    void raw(const Bytes& bytes);

    // The code with every label patched; raises std::logic_error for an unbound label.
    Bytes finish() const;

  private:
    void operand(const CodeOperand& o) { o.appendTo(code_); }
    void u32(uint32_t v);
    void labelRef(Label label);

    struct Fixup {
        uint32_t at;    // where the s32 goes
        uint32_t from;  // the position it is relative to
        Label label;
    };
    Bytes code_;
    std::vector<uint32_t> labels_;  // kNone until bound
    std::vector<Fixup> fixups_;
    std::vector<uint32_t> openFixups_;  // fixups whose "from" is the end of the instruction
};

class ScriptWriter {
  public:
    explicit ScriptWriter(uint32_t version = 22);

    // Types; each answers the new type's number. An export name makes the type exported.
    uint32_t addType(BaseType base, std::optional<std::string> exportName = std::nullopt);
    uint32_t addRecordType(const std::vector<uint32_t>& fields,
                           std::optional<std::string> exportName = std::nullopt);
    uint32_t addArrayType(uint32_t element, std::optional<std::string> exportName = std::nullopt);
    uint32_t addStaticArrayType(uint32_t element, uint32_t count,
                                std::optional<std::string> exportName = std::nullopt);
    uint32_t addSetType(uint32_t bits, std::optional<std::string> exportName = std::nullopt);
    uint32_t addClassType(std::string_view className, std::optional<std::string> exportName = std::nullopt);
    uint32_t addProcPtrType(const Bytes& declaration, std::optional<std::string> exportName = std::nullopt);
    // A type entry with any code byte and data (for malformed files).
    uint32_t addRawType(uint8_t code, Bytes data, std::optional<std::string> exportName = std::nullopt);
    // Attributes of a type (written only when the version is above 20).
    void addTypeAttribute(uint32_t type, Attribute attribute);

    // Internal procedure with its code; exported when a name is given (with its declaration
    // text, such as "-1 @6 !6").
    uint32_t addProc(Bytes code, std::optional<std::string> exportName = std::nullopt,
                     std::string exportDecl = "");
    // Imported procedure: name (upper case, at most 255 bytes) and optional declaration bytes.
    uint32_t addImport(std::string_view name, std::optional<Bytes> declaration = std::nullopt);
    // An import with no name, resolved by a special import handler ("class:..." declarations).
    uint32_t addSpecialImport(std::string_view declaration) {
        return addImport("", Bytes(declaration.begin(), declaration.end()));
    }
    void addProcAttribute(uint32_t proc, Attribute attribute);
    // Replaces the code of an internal procedure (to build a procedure before its callers).
    void setProcCode(uint32_t proc, Bytes code);

    uint32_t addVariable(uint32_t type, std::optional<std::string> exportName = std::nullopt);

    void setMainProc(uint32_t proc) { mainProc_ = proc; }
    uint32_t typeCount() const { return static_cast<uint32_t>(types_.size()); }
    uint32_t procCount() const { return static_cast<uint32_t>(procs_.size()); }
    uint32_t version() const { return version_; }

    Bytes build() const;

    // Declaration helpers. Export declaration text: result type or -1, then " @t" for a value
    // and " !t" for a reference parameter.
    static std::string exportDeclaration(int64_t resultType,
                                         const std::vector<std::pair<bool, uint32_t>>& params);
    // Import declaration bytes: result flag, then one byte per parameter (1 = by reference).
    static Bytes importDeclaration(bool hasResult, const std::vector<bool>& byRef);

  private:
    struct TypeEntry {
        uint8_t code;
        Bytes data;
        std::optional<std::string> exportName;
        std::vector<Attribute> attributes;
    };
    struct ProcEntry {
        bool external;
        Bytes code;
        std::optional<std::string> exportName;
        std::string exportDecl;
        std::string importName;
        std::optional<Bytes> importDecl;
        std::vector<Attribute> attributes;
    };
    struct VarEntry {
        uint32_t type;
        std::optional<std::string> exportName;
    };
    static void writeAttributes(Bytes& out, const std::vector<Attribute>& attributes);

    uint32_t version_;
    uint32_t mainProc_ = 0xFFFFFFFF;
    std::vector<TypeEntry> types_;
    std::vector<ProcEntry> procs_;
    std::vector<VarEntry> vars_;
};

}  // namespace kx::script
