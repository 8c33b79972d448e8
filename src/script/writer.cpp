// The compiled-script writer: tables first, code after the variable table, code offsets
// patched once the tables' size is known.
#include "script/writer.h"

#include <cstring>
#include <stdexcept>

#include "script/value_access.h"

namespace kx::script {
namespace {

// Turns types, procedures, variables and instructions into the bytes of a compiled script. A
// CodeWriter collects the instructions of one procedure, with jumps aimed at labels, and finish()
// resolves them into relative offsets. The resulting bytes go to a ScriptWriter, whose add methods
// return the indexes by which entries refer to each other. build() then writes out everything
// collected so far. Both kinds of offset are handled alike: a zero field is written first and
// patched once its target is known.
void putU8(Bytes& out, uint8_t v) {
    out.push_back(v);
}
// Shifting puts the low byte first whatever the host's byte order: 0x11223344 is written as 44 33
// 22 11.
void putU32(Bytes& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
// resize + memcpy rather than insert: GCC 12 at -O3 warns falsely on vector insert here.
void putBytes(Bytes& out, const void* data, std::size_t size) {
    // An empty vector may return a null data pointer, which memcpy must not get even for zero
    // bytes.
    if (size == 0) return;
    std::size_t at = out.size();
    out.resize(at + size);
    std::memcpy(out.data() + at, data, size);
}
void putBytes(Bytes& out, const Bytes& more) {
    putBytes(out, more.data(), more.size());
}
// The length goes in front and no terminator follows, so text may contain any byte.
void putText(Bytes& out, std::string_view text) {
    putU32(out, static_cast<uint32_t>(text.size()));
    putBytes(out, text.data(), text.size());
}
// Overwrites four bytes that were reserved earlier, without a bounds check. The field at this
// position must already exist.
void patchU32(Bytes& out, std::size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out[at + static_cast<std::size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

// Narrows the value to the width of the base type, 4 or 8 bytes, and writes other bases as
// Extended. The bytes are the host's own representation, not shifted out like the integers.
Bytes realBytes(long double value, BaseType base) {
    Bytes data;
    if (base == BaseType::Single) {
        auto f = static_cast<float>(value);
        putBytes(data, &f, 4);
    } else if (base == BaseType::Double) {
        auto d = static_cast<double>(value);
        putBytes(data, &d, 8);
    } else {
        putBytes(data, &value, kExtendedSize);
    }
    return data;
}

}  // namespace

// ---- attribute values ----

AttributeValue AttributeValue::ofInt(uint32_t type, int64_t value, uint32_t width) {
    AttributeValue v{type, {}};
    // Low byte first and cut to width, so -2 in two bytes is FE FF. width must not exceed 8,
    // because the shift would then reach the size of the value.
    for (uint32_t i = 0; i < width; ++i)
        v.data.push_back(static_cast<uint8_t>(static_cast<uint64_t>(value) >> (8 * i)));
    return v;
}

AttributeValue AttributeValue::ofReal(uint32_t type, long double value, BaseType base) {
    return {type, realBytes(value, base)};
}

AttributeValue AttributeValue::ofString(uint32_t type, std::string_view text) {
    AttributeValue v{type, {}};
    // String data carries its own length, unlike the integer and real values.
    putText(v.data, text);
    return v;
}

// ---- operands ----

CodeOperand CodeOperand::var(uint32_t ref) {
    // An operand is a kind byte plus its payload, which for a variable is just the reference.
    // raw() puts the two together for each factory here.
    Bytes b;
    putU32(b, ref);
    return raw(static_cast<uint8_t>(OperandKind::Var), std::move(b));
}

// The type index precedes the data. The data has no length of its own, so its size must be the one
// a reader expects for that type.
CodeOperand CodeOperand::constantBytes(uint32_t type, Bytes data) {
    Bytes b;
    putU32(b, type);
    putBytes(b, data);
    return raw(static_cast<uint8_t>(OperandKind::Const), std::move(b));
}

CodeOperand CodeOperand::constantSingle(uint32_t type, float value) {
    return constantBytes(type, realBytes(value, BaseType::Single));
}
CodeOperand CodeOperand::constantDouble(uint32_t type, double value) {
    return constantBytes(type, realBytes(value, BaseType::Double));
}
CodeOperand CodeOperand::constantExtended(uint32_t type, long double value) {
    return constantBytes(type, realBytes(value, BaseType::Extended));
}

CodeOperand CodeOperand::constantString(uint32_t type, std::string_view text) {
    Bytes data;
    putText(data, text);
    return constantBytes(type, std::move(data));
}

// Here the second number is the index itself, whereas varIndex() stores a reference to the
// variable that holds the index.
CodeOperand CodeOperand::constIndex(uint32_t ref, uint32_t index) {
    Bytes b;
    putU32(b, ref);
    putU32(b, index);
    return raw(static_cast<uint8_t>(OperandKind::VarConstIndex), std::move(b));
}

CodeOperand CodeOperand::varIndex(uint32_t ref, uint32_t indexRef) {
    Bytes b;
    putU32(b, ref);
    putU32(b, indexRef);
    return raw(static_cast<uint8_t>(OperandKind::VarVarIndex), std::move(b));
}

CodeOperand CodeOperand::raw(uint8_t kind, Bytes rest) {
    CodeOperand o;
    o.kind_ = kind;
    o.bytes_ = std::move(rest);
    return o;
}

// Writes straight to the output and not through opcode(), so an operand after a label field leaves
// the instruction open.
void CodeOperand::appendTo(Bytes& out) const {
    out.push_back(kind_);
    putBytes(out, bytes_);
}

// ---- code ----

CodeWriter::Label CodeWriter::newLabel() {
    // A label is an index into labels_, and 0xFFFFFFFF marks it as not bound yet. Jumps may
    // therefore name a label before its place is known.
    labels_.push_back(0xFFFFFFFF);
    return static_cast<Label>(labels_.size() - 1);
}

// Takes the current position, so it has to be called just before the target instruction is
// written. Binding again moves the label for earlier jumps too, as they are resolved only in
// finish().
void CodeWriter::bind(Label label) {
    labels_.at(label) = position();
}

void CodeWriter::u32(uint32_t v) {
    putU32(code_, v);
}

// Reserves four bytes for the offset and notes their position, which must be taken before the zero
// is written.
void CodeWriter::labelRef(Label label) {
    // The offset is relative to the end of the whole instruction, known when the next
    // instruction starts (opcode(), raw()) or the code ends (finish()).
    fixups_.push_back({position(), 0, label});
    // Keeps an index and not a pointer, since fixups_ can move its entries as it grows.
    openFixups_.push_back(static_cast<uint32_t>(fixups_.size() - 1));
    u32(0);
}

// Fixes the end of the previous instruction for its label fields, which must happen before the new
// byte is added. A conditional jump at 0 with a variable operand takes 1 + 4 + 5 bytes and so ends
// at 10. With its label at 25 the stored offset is 15.
void CodeWriter::opcode(uint8_t op) {
    for (uint32_t index : openFixups_)
        fixups_[index].from = position();
    openFixups_.clear();
    code_.push_back(op);
}

// Counts as the start of a new instruction, even with no bytes. Operand bytes of a jump must not
// be added this way, as its offsets would then be measured from too early a point.
void CodeWriter::raw(const Bytes& bytes) {
    for (uint32_t index : openFixups_)
        fixups_[index].from = position();
    openFixups_.clear();
    putBytes(code_, bytes);
}

// Sends each instruction below through opcode(), so that waiting label fields are closed before
// new bytes arrive.
#define KX_OP(name) opcode(static_cast<uint8_t>(Opcode::name))

void CodeWriter::assign(const CodeOperand& dest, const CodeOperand& source) {
    KX_OP(Assign);
    operand(dest);
    operand(source);
}
void CodeWriter::calc(CalcOp op, const CodeOperand& dest, const CodeOperand& source) {
    calcRaw(static_cast<uint8_t>(op), dest, source);
}
void CodeWriter::calcRaw(uint8_t op, const CodeOperand& dest, const CodeOperand& source) {
    KX_OP(Calc);
    // Pushed directly because it belongs to the instruction already begun. opcode() would treat it
    // as the start of another.
    code_.push_back(op);
    operand(dest);
    operand(source);
}
void CodeWriter::push(const CodeOperand& source) {
    KX_OP(Push);
    operand(source);
}
void CodeWriter::pushVar(const CodeOperand& var) {
    KX_OP(PushVar);
    operand(var);
}
void CodeWriter::pop() {
    KX_OP(Pop);
}
void CodeWriter::call(uint32_t procNo) {
    KX_OP(Call);
    u32(procNo);
}
// Nothing follows the label field, so a jump at 0 ends at 5. Aimed at its own start it stores -5,
// which is FB FF FF FF.
void CodeWriter::jump(Label target) {
    KX_OP(Goto);
    labelRef(target);
}
void CodeWriter::condGoto(Label target, const CodeOperand& condition) {
    KX_OP(CondGoto);
    // The offset field comes before the condition, yet it counts from behind the condition. That
    // is why the field stays open after labelRef() returns.
    labelRef(target);
    operand(condition);
}
void CodeWriter::condNotGoto(Label target, const CodeOperand& condition) {
    KX_OP(CondNotGoto);
    labelRef(target);
    operand(condition);
}
void CodeWriter::ret() {
    KX_OP(Ret);
}
void CodeWriter::pushType(uint32_t type) {
    KX_OP(PushType);
    u32(type);
}
void CodeWriter::compare(CompareOp op, const CodeOperand& dest, const CodeOperand& left,
                         const CodeOperand& right) {
    compareRaw(static_cast<uint8_t>(op), dest, left, right);
}
// Takes the operator as a plain byte, which also admits values without a CompareOp name. The
// destination is written ahead of the two compared operands.
void CodeWriter::compareRaw(uint8_t op, const CodeOperand& dest, const CodeOperand& left,
                            const CodeOperand& right) {
    KX_OP(Compare);
    code_.push_back(op);
    operand(dest);
    operand(left);
    operand(right);
}
void CodeWriter::callVar(const CodeOperand& procPtr) {
    KX_OP(CallVar);
    operand(procPtr);
}
void CodeWriter::setPtr(const CodeOperand& dest, const CodeOperand& source) {
    KX_OP(SetPtr);
    operand(dest);
    operand(source);
}
void CodeWriter::boolNot(const CodeOperand& var) {
    KX_OP(BoolNot);
    operand(var);
}
void CodeWriter::neg(const CodeOperand& var) {
    KX_OP(Neg);
    operand(var);
}
void CodeWriter::setFlag(const CodeOperand& var, bool invert) {
    KX_OP(SetFlag);
    operand(var);
    code_.push_back(invert ? 1 : 0);
}
void CodeWriter::flagGoto(Label target) {
    KX_OP(FlagGoto);
    labelRef(target);
}
// The four fields share one end, the position after the last of them. With the instruction at 0
// that is 17, so a label at 30 is stored as 13 in whichever field names it.
void CodeWriter::pushEH(Label finallyAt, Label exceptAt, Label secondFinallyAt, Label endAt) {
    KX_OP(PushEH);
    for (Label label : {finallyAt, exceptAt, secondFinallyAt, endAt}) {
        // An absent handler is written as a fixed marker and gets no fixup, so finish() leaves it
        // alone.
        if (label == kNoLabel) {
            u32(0xFFFFFFFF);
        } else {
            labelRef(label);
        }
    }
}
void CodeWriter::popEH(uint8_t block) {
    KX_OP(PopEH);
    code_.push_back(block);
}
void CodeWriter::intNot(const CodeOperand& var) {
    KX_OP(IntNot);
    operand(var);
}
void CodeWriter::setPtrToCopy(const CodeOperand& dest, const CodeOperand& source) {
    KX_OP(SetPtrToCopy);
    operand(dest);
    operand(source);
}
void CodeWriter::inc(const CodeOperand& var) {
    KX_OP(Inc);
    operand(var);
}
void CodeWriter::dec(const CodeOperand& var) {
    KX_OP(Dec);
    operand(var);
}
void CodeWriter::nop() {
    KX_OP(Nop);
}

#undef KX_OP

// Patches a copy, so the writer stays as it was and can take more code before a later call.
Bytes CodeWriter::finish() const {
    Bytes code = code_;
    for (const Fixup& f : fixups_) {
        uint32_t from = f.from;
        bool open = false;
        // Fields of the final instruction have had no opcode after them, so their recorded end is
        // still a placeholder. They are recognised here by their entry in openFixups_.
        for (uint32_t index : openFixups_)
            open = open || &fixups_[index] == &f;
        if (open) from = position();  // the last instruction ends with the code
        // The size test also stops label numbers that newLabel() never returned, before they are
        // used as an index.
        if (f.label >= labels_.size() || labels_[f.label] == 0xFFFFFFFF) {
            throw std::logic_error("code label used but never bound");
        }
        // Unsigned subtraction wraps for backward targets, which yields the two's complement form
        // of the negative offset.
        patchU32(code, f.at, labels_[f.label] - from);
    }
    return code;
}

// ---- script ----

ScriptWriter::ScriptWriter(uint32_t version) : version_(version) {}

// The other add methods for types end here. The returned index is the type number used by records,
// arrays, variables and operands, and build() writes the types in this same order.
uint32_t ScriptWriter::addRawType(uint8_t code, Bytes data, std::optional<std::string> exportName) {
    types_.push_back({code, std::move(data), std::move(exportName), {}});
    return static_cast<uint32_t>(types_.size() - 1);
}

uint32_t ScriptWriter::addType(BaseType base, std::optional<std::string> exportName) {
    return addRawType(static_cast<uint8_t>(base), {}, std::move(exportName));
}

uint32_t ScriptWriter::addRecordType(const std::vector<uint32_t>& fields,
                                     std::optional<std::string> exportName) {
    Bytes data;
    // The count comes first, then one type index per field in declaration order. The indexes are
    // not checked against the table.
    putU32(data, static_cast<uint32_t>(fields.size()));
    for (uint32_t f : fields)
        putU32(data, f);
    return addRawType(static_cast<uint8_t>(BaseType::Record), std::move(data), std::move(exportName));
}

uint32_t ScriptWriter::addArrayType(uint32_t element, std::optional<std::string> exportName) {
    Bytes data;
    putU32(data, element);
    return addRawType(static_cast<uint8_t>(BaseType::Array), std::move(data), std::move(exportName));
}

uint32_t ScriptWriter::addStaticArrayType(uint32_t element, uint32_t count,
                                          std::optional<std::string> exportName) {
    Bytes data;
    putU32(data, element);
    putU32(data, count);
    return addRawType(static_cast<uint8_t>(BaseType::StaticArray), std::move(data), std::move(exportName));
}

uint32_t ScriptWriter::addSetType(uint32_t bits, std::optional<std::string> exportName) {
    Bytes data;
    putU32(data, bits);
    return addRawType(static_cast<uint8_t>(BaseType::Set), std::move(data), std::move(exportName));
}

uint32_t ScriptWriter::addClassType(std::string_view className, std::optional<std::string> exportName) {
    Bytes data;
    putText(data, className);
    return addRawType(static_cast<uint8_t>(BaseType::Class), std::move(data), std::move(exportName));
}

// The declaration is stored with its length in front, as it is a byte string without an end mark.
uint32_t ScriptWriter::addProcPtrType(const Bytes& declaration, std::optional<std::string> exportName) {
    Bytes data;
    putU32(data, static_cast<uint32_t>(declaration.size()));
    putBytes(data, declaration);
    return addRawType(static_cast<uint8_t>(BaseType::ProcPtr), std::move(data), std::move(exportName));
}

// An unknown type index throws std::out_of_range. Whether the attributes are written at all
// depends on the version, see build().
void ScriptWriter::addTypeAttribute(uint32_t type, Attribute attribute) {
    types_.at(type).attributes.push_back(std::move(attribute));
}

// The code is taken as finished bytes, usually from CodeWriter::finish(). exportDecl is written
// only when there is also an export name.
uint32_t ScriptWriter::addProc(Bytes code, std::optional<std::string> exportName, std::string exportDecl) {
    procs_.push_back(
        {false, std::move(code), std::move(exportName), std::move(exportDecl), {}, std::nullopt, {}});
    return static_cast<uint32_t>(procs_.size() - 1);
}

uint32_t ScriptWriter::addImport(std::string_view name, std::optional<Bytes> declaration) {
    // The table stores this length in a single byte, so a longer name could not be represented.
    if (name.size() > 255) throw std::length_error("import name longer than 255 bytes");
    procs_.push_back({true, {}, std::nullopt, {}, std::string(name), std::move(declaration), {}});
    return static_cast<uint32_t>(procs_.size() - 1);
}

void ScriptWriter::addProcAttribute(uint32_t proc, Attribute attribute) {
    procs_.at(proc).attributes.push_back(std::move(attribute));
}

// Lets a procedure be added with empty code first, so that its number is known to the calls in its
// own or other code. The code can then be filled in before build().
void ScriptWriter::setProcCode(uint32_t proc, Bytes code) {
    procs_.at(proc).code = std::move(code);
}

uint32_t ScriptWriter::addVariable(uint32_t type, std::optional<std::string> exportName) {
    vars_.push_back({type, std::move(exportName)});
    return static_cast<uint32_t>(vars_.size() - 1);
}

void ScriptWriter::writeAttributes(Bytes& out, const std::vector<Attribute>& attributes) {
    // Written even for an empty list, as four zero bytes. Procedures avoid that through a flag,
    // types do not.
    putU32(out, static_cast<uint32_t>(attributes.size()));
    for (const Attribute& a : attributes) {
        putText(out, a.name);
        putU32(out, static_cast<uint32_t>(a.values.size()));
        for (const AttributeValue& v : a.values) {
            putU32(out, v.type);
            // No length goes with the value, so a reader has to derive it from the type. An
            // integer value must have been built with the matching width.
            putBytes(out, v.data);
        }
    }
}

// Leaves the writer unchanged, so entries can be added and the script built again. The signature
// and the six numbers after it make a header of 28 bytes.
Bytes ScriptWriter::build() const {
    Bytes out;
    putBytes(out, "IFPS", 4);
    putU32(out, version_);
    putU32(out, static_cast<uint32_t>(types_.size()));
    putU32(out, static_cast<uint32_t>(procs_.size()));
    putU32(out, static_cast<uint32_t>(vars_.size()));
    putU32(out, mainProc_);
    putU32(out, 0);  // import table size, unused
    for (const TypeEntry& t : types_) {
        // The top bit tells that a name follows the type data, so code 0x11 with a name is written
        // as 0x91. Codes themselves must stay below 0x80.
        putU8(out, static_cast<uint8_t>(t.code | (t.exportName ? 0x80 : 0)));
        putBytes(out, t.data);
        if (t.exportName) putText(out, *t.exportName);
        // Versions up to 20 get no attribute list for types, and attributes added to them are left
        // out.
        if (version_ > 20) writeAttributes(out, t.attributes);
    }
    std::vector<std::pair<std::size_t, std::size_t>> codePatches;  // (offset field, proc index)
    for (std::size_t i = 0; i < procs_.size(); ++i) {
        const ProcEntry& p = procs_[i];
        uint8_t flags = 0;
        if (p.external) flags |= 1;
        // The same bit means two things: an import that brings a declaration, or a script
        // procedure that is exported. An import with a declaration has flags 3, and 7 if it has
        // attributes as well.
        if ((p.external && p.importDecl) || (!p.external && p.exportName)) flags |= 2;
        if (!p.attributes.empty()) flags |= 4;
        putU8(out, flags);
        if (p.external) {
            putU8(out, static_cast<uint8_t>(p.importName.size()));
            putBytes(out, p.importName.data(), p.importName.size());
            if (p.importDecl) {
                putU32(out, static_cast<uint32_t>(p.importDecl->size()));
                putBytes(out, *p.importDecl);
            }
        } else {
            // Remembers where the offset field starts, so this must come before the placeholder is
            // written.
            codePatches.emplace_back(out.size(), i);
            putU32(out, 0);
            putU32(out, static_cast<uint32_t>(p.code.size()));
            if (p.exportName) {
                putText(out, *p.exportName);
                putText(out, p.exportDecl);
            }
        }
        // Must match flag 4 above, as a reader learns only from the flag that a list follows. The
        // script version plays no part here.
        if (!p.attributes.empty()) writeAttributes(out, p.attributes);
    }
    for (const VarEntry& v : vars_) {
        putU32(out, v.type);
        putU8(out, v.exportName ? 1 : 0);
        if (v.exportName) putText(out, *v.exportName);
    }
    for (const auto& [at, index] : codePatches) {
        // The offset counts from the start of the output and is taken just before the code is
        // appended. If the tables end at 100 and the first procedure has 12 bytes, the offsets are
        // 100 and 112.
        patchU32(out, at, static_cast<uint32_t>(out.size()));
        putBytes(out, procs_[index].code);
    }
    return out;
}

// Lists the result type and then each parameter, with "!" for by reference and "@" for by value.
// Result 3 with type 5 by value and type 7 by reference gives "3 @5 !7".
std::string ScriptWriter::exportDeclaration(int64_t resultType,
                                            const std::vector<std::pair<bool, uint32_t>>& params) {
    std::string text = std::to_string(resultType);
    for (const auto& [byRef, type] : params)
        text += std::string(byRef ? " !" : " @") + std::to_string(type);
    return text;
}

// The first byte tells whether there is a result, then each parameter has one byte, 1 for by
// reference. A function with one value and one reference parameter gives 01 00 01.
Bytes ScriptWriter::importDeclaration(bool hasResult, const std::vector<bool>& byRef) {
    Bytes decl;
    decl.push_back(hasResult ? 1 : 0);
    for (bool r : byRef)
        decl.push_back(r ? 1 : 0);
    return decl;
}

}  // namespace kx::script
