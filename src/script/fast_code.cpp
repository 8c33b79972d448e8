// Decoding procedures into their pre-decoded form. The walk follows the code from its start
// instruction by instruction; it stops at the first byte it cannot read as an instruction, so
// anything after that (and any jump into the middle of an instruction) stays with the byte
// interpreter.
#include "script/fast_code.h"

#include "script/exec.h"
#include "script/opcodes.h"
#include "script/script_string.h"
#include "script/value_access.h"

namespace kx::script {
namespace {

class Decoder {
  public:
    Decoder(const TPSExec& exec, const TPSInternalProcRec& proc, FastCode& out)
        : exec_(exec), code_(proc.code.data()), size_(static_cast<uint32_t>(proc.code.size())), out_(out) {}

    void run() {
        out_.at.assign(size_, -1);
        while (pos_ < size_) {
            FastInstr instr;
            instr.start = pos_;
            bool supported = true;
            if (!instruction(instr, supported)) return;
            instr.next = pos_;
            if (supported) {
                instr.special = special(instr);
                out_.at[instr.start] = static_cast<int32_t>(out_.instrs.size());
                out_.instrs.push_back(instr);
            }
        }
        link();
    }

    // Each decoded instruction learns which decoded instruction follows it and where its jump
    // lands, so that the interpreter can go from one to the next without the byte position.
    void link() {
        auto indexAt = [&](uint32_t position) { return position < size_ ? out_.at[position] : -1; };
        for (FastInstr& instr : out_.instrs) {
            instr.nextIndex = indexAt(instr.next);
            instr.nextFollows = instr.nextIndex == indexAt(instr.start) + 1;
            switch (static_cast<Opcode>(instr.opcode)) {
                case Opcode::Goto:
                case Opcode::FlagGoto:
                case Opcode::CondGoto:
                case Opcode::CondNotGoto:
                    instr.targetIndex = indexAt(instr.target);
                    break;
                default:
                    break;
            }
        }
        for (FastInstr& instr : out_.instrs) {
            if (instr.nextIndex < 0) continue;
            const FastInstr& next = out_.instrs[static_cast<std::size_t>(instr.nextIndex)];
            if (instr.special == FastSpecial::CompareS32 && next.special == FastSpecial::CondU8 &&
                next.a.bytes == instr.a.bytes) {
                instr.special = FastSpecial::CompareS32Cond;
            } else if (instr.special == FastSpecial::Inc32 && next.special == FastSpecial::Jump) {
                instr.special = FastSpecial::Inc32Jump;
            }
        }
    }

  private:
    bool need(uint32_t n) const { return size_ - pos_ >= n; }
    bool u8(uint8_t& v) {
        if (!need(1)) return false;
        v = code_[pos_++];
        return true;
    }
    bool u32(uint32_t& v) {
        if (!need(4)) return false;
        v = load<uint32_t>(code_ + pos_);
        pos_ += 4;
        return true;
    }

    FastVar var(uint32_t ref, bool& supported) const {
        FastVar v;
        if (ref < kFirstStackRef) {
            v.isGlobal = true;
            v.cell = exec_.global(ref);
            if (!v.cell) supported = false;
        } else {
            v.rel = ref - kStackBaseRef;
        }
        return v;
    }

    // Reads one variable operand; false when the bytes end or the operand cannot be read.
    bool operand(FastOperand& o, bool& supported) {
        uint8_t kind = 0;
        uint32_t ref = 0;
        if (!u8(kind) || !u32(ref)) return false;
        switch (static_cast<OperandKind>(kind)) {
            case OperandKind::Var:
                o.var = var(ref, supported);
                if (!o.var.isGlobal) {
                    o.mode = FastMode::Stack;
                } else if (o.var.cell && o.var.cell->type->baseType != BaseType::Pointer) {
                    // Globals never move nor change type once loaded.
                    o.mode = FastMode::Direct;
                    o.bytes = o.var.cell->data();
                    o.type = o.var.cell->type;
                } else {
                    o.mode = FastMode::Global;
                }
                return true;
            case OperandKind::Const:
                return constant(o, ref, supported);
            case OperandKind::VarConstIndex:
                o.mode = FastMode::ConstIndex;
                o.var = var(ref, supported);
                return u32(o.index);
            case OperandKind::VarVarIndex: {
                uint32_t indexRef = 0;
                o.mode = FastMode::VarIndex;
                o.var = var(ref, supported);
                if (!u32(indexRef)) return false;
                o.indexVar = var(indexRef, supported);
                return true;
            }
        }
        return false;
    }

    bool constant(FastOperand& o, uint32_t typeNo, bool& supported) {
        const TPSTypeRec* type = exec_.type(typeNo);
        if (!type) return false;
        o.mode = FastMode::Direct;
        o.isConst = true;
        o.type = type;
        switch (type->baseType) {
            case BaseType::String: {
                uint32_t length = 0;
                if (!u32(length) || !need(length)) return false;
                std::string_view text(reinterpret_cast<const char*>(code_ + pos_), length);
                pos_ += length;
                out_.strings.push_back(text.empty() ? nullptr : stringNewConstant(text));
                o.bytes = reinterpret_cast<uint8_t*>(&out_.strings.back());
                return true;
            }
            case BaseType::PChar: {
                uint32_t length = 0;
                if (!u32(length) || !need(length)) return false;
                pos_ += length;
                supported = false;
                return true;
            }
            case BaseType::ProcPtr:
                supported = false;  // its value is wider than its bytes in the code
                return need(4) && (pos_ += 4, true);
            case BaseType::U8:
            case BaseType::S8:
            case BaseType::Char:
            case BaseType::U16:
            case BaseType::S16:
            case BaseType::U32:
            case BaseType::S32:
            case BaseType::Single:
            case BaseType::Double:
            case BaseType::S64:
            case BaseType::Extended:
            case BaseType::Set:
                if (!need(type->realSize)) return false;
                o.bytes = const_cast<uint8_t*>(code_ + pos_);  // read only: constants are never written
                pos_ += type->realSize;
                return true;
            default:
                return false;
        }
    }

    bool jump(FastInstr& instr) {
        uint32_t offset = 0;
        if (!u32(offset)) return false;
        instr.target = offset;  // made absolute once the instruction's end is known
        return true;
    }

    // Reads one instruction; `supported` tells whether the fast path takes it.
    bool instruction(FastInstr& instr, bool& supported) {
        if (!u8(instr.opcode)) return false;
        switch (static_cast<Opcode>(instr.opcode)) {
            case Opcode::Assign:
                if (!operand(instr.a, supported) || !operand(instr.b, supported)) return false;
                supported = supported && !instr.a.isConst;
                return true;
            case Opcode::Calc:
            case Opcode::Compare: {
                bool isCalc = instr.opcode == static_cast<uint8_t>(Opcode::Calc);
                if (!u8(instr.op) || !operand(instr.a, supported) || !operand(instr.b, supported))
                    return false;
                if (!isCalc && !operand(instr.c, supported)) return false;
                supported = supported && !instr.a.isConst;
                return true;
            }
            case Opcode::Push:
                return operand(instr.a, supported);
            case Opcode::PushVar:
                if (!operand(instr.a, supported)) return false;
                supported = supported && !instr.a.isConst;
                return true;
            case Opcode::Pop:
            case Opcode::Ret:
            case Opcode::Nop:
                return true;
            case Opcode::Call:
                if (!u32(instr.target)) return false;
                supported = instr.target < exec_.procCount();
                return true;
            case Opcode::PushType:
                if (!u32(instr.target)) return false;
                supported = instr.target < exec_.typeCount();
                if (supported) instr.a.type = exec_.type(instr.target);  // types stay put once loaded
                return true;
            case Opcode::Goto:
            case Opcode::FlagGoto:
                if (!jump(instr)) return false;
                instr.target += pos_;
                return true;
            case Opcode::CondGoto:
            case Opcode::CondNotGoto:
                if (!jump(instr) || !operand(instr.a, supported)) return false;
                instr.target += pos_;
                return true;
            case Opcode::SetFlag:
                if (!operand(instr.a, supported) || !u8(instr.op)) return false;
                return true;
            case Opcode::Inc:
            case Opcode::Dec:
                if (!operand(instr.a, supported)) return false;
                supported = supported && !instr.a.isConst;
                return true;
            case Opcode::CallVar:
            case Opcode::BoolNot:
            case Opcode::Neg:
            case Opcode::IntNot:
                supported = false;
                return operand(instr.a, supported);
            case Opcode::SetPtr:
            case Opcode::SetPtrToCopy:
                supported = false;
                return operand(instr.a, supported) && operand(instr.b, supported);
            case Opcode::PushEH:
                supported = false;
                return need(16) && (pos_ += 16, true);
            case Opcode::PopEH: {
                uint8_t block = 0;
                supported = false;
                return u8(block);
            }
        }
        return false;  // not an instruction: the walk ends here
    }

    static bool direct(const FastOperand& o, BaseType base) {
        return o.mode == FastMode::Direct && o.type->baseType == base;
    }

    // The run-time checked shape of an instruction.
    static FastSpecial checked(const FastInstr& in) {
        switch (static_cast<Opcode>(in.opcode)) {
            case Opcode::Assign:
                return FastSpecial::Assign;
            case Opcode::Calc:
                return FastSpecial::Calc;
            case Opcode::Compare:
                return FastSpecial::Compare;
            case Opcode::CondGoto:
            case Opcode::CondNotGoto:
                return FastSpecial::Cond;
            case Opcode::FlagGoto:
                return FastSpecial::FlagGoto;
            case Opcode::SetFlag:
                return FastSpecial::SetFlag;
            case Opcode::Inc:
            case Opcode::Dec:
                return FastSpecial::Step;
            case Opcode::Push:
                return FastSpecial::Push;
            case Opcode::PushVar:
                return FastSpecial::PushVar;
            case Opcode::Pop:
                return FastSpecial::Pop;
            case Opcode::PushType:
                return FastSpecial::PushType;
            case Opcode::Call:
                return FastSpecial::Call;
            case Opcode::Ret:
                return FastSpecial::Ret;
            case Opcode::Goto:
                return FastSpecial::Jump;
            default:  // Nop: the decoder takes no other opcode
                return FastSpecial::Nop;
        }
    }

    static FastSpecial special(const FastInstr& in) {
        const FastOperand &a = in.a, &b = in.b, &c = in.c;
        switch (static_cast<Opcode>(in.opcode)) {
            case Opcode::Calc: {
                bool words = (direct(a, BaseType::S32) && direct(b, BaseType::S32)) ||
                             (direct(a, BaseType::U32) && direct(b, BaseType::U32));
                static constexpr FastSpecial kWordOps[] = {
                    FastSpecial::Add32, FastSpecial::Sub32, FastSpecial::Mul32, FastSpecial::Calc,
                    FastSpecial::Calc,  FastSpecial::Shl32, FastSpecial::Shr32, FastSpecial::And32,
                    FastSpecial::Or32,  FastSpecial::Xor32};
                if (words && in.op < 10) return kWordOps[in.op];
                static constexpr FastSpecial kRealOps[] = {FastSpecial::AddF64, FastSpecial::SubF64,
                                                           FastSpecial::MulF64, FastSpecial::DivF64};
                if (direct(a, BaseType::Double) && direct(b, BaseType::Double) && in.op < 4)
                    return kRealOps[in.op];
                return checked(in);
            }
            case Opcode::Compare:
                if (a.mode == FastMode::Direct && a.type->realSize == 1 && isOrdinal32(a.type->baseType) &&
                    direct(b, BaseType::S32) && direct(c, BaseType::S32) && in.op <= 5) {
                    return FastSpecial::CompareS32;
                }
                return checked(in);
            case Opcode::CondGoto:
            case Opcode::CondNotGoto:
                return direct(a, BaseType::U8) ? FastSpecial::CondU8 : checked(in);
            case Opcode::Inc:
            case Opcode::Dec:
                if (direct(a, BaseType::S32) || direct(a, BaseType::U32)) {
                    return in.opcode == static_cast<uint8_t>(Opcode::Inc) ? FastSpecial::Inc32
                                                                          : FastSpecial::Dec32;
                }
                return checked(in);
            case Opcode::Assign:
                if (a.mode == FastMode::Direct && b.mode == FastMode::Direct && a.type == b.type &&
                    !a.type->needsFinalise) {
                    if (a.type->realSize == 4) return FastSpecial::Copy4;
                    if (a.type->realSize == 8) return FastSpecial::Copy8;
                }
                return checked(in);
            case Opcode::Goto:
                return FastSpecial::Jump;
            default:
                return checked(in);
        }
    }

    const TPSExec& exec_;
    const uint8_t* code_;
    uint32_t size_;
    uint32_t pos_ = 0;
    FastCode& out_;
};

}  // namespace

FastCode::~FastCode() {
    for (void* word : strings)
        stringFreeConstant(word);
}

std::unique_ptr<FastCode> decodeFastCode(const TPSExec& exec, const TPSInternalProcRec& proc) {
    auto fast = std::make_unique<FastCode>();
    Decoder(exec, proc, *fast).run();
    return fast;
}

}  // namespace kx::script
