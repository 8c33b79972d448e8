// Decoding procedures into their pre-decoded form. The walk follows the code from its start
// instruction by instruction; it stops at the first bytes it cannot read as an instruction, so
// anything after that (and any jump into the middle of an instruction) stays with the byte
// interpreter.
#include "script/fast_code.h"

#include <cstring>
#include <map>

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
        std::vector<int32_t> at(size_, -1);
        uint32_t stop = size_;
        while (pos_ < size_) {
            FastInstr instr;
            std::array<OperandCode, 3> codes{};
            instr.start = pos_;
            if (!instruction(instr, codes)) {
                stop = instr.start;
                break;
            }
            instr.next = pos_;
            at[instr.start] = static_cast<int32_t>(out_.instrs.size());
            out_.instrs.push_back(instr);
            out_.codes.push_back(codes);
        }
        // Where decoding stopped, the byte interpreter takes over.
        FastInstr end;
        end.op = FastOp::Leave;
        end.start = stop;
        out_.instrs.push_back(end);
        out_.codes.emplace_back();
        link(at);
    }

  private:
    // Jump targets become entries: the instruction there, or a Leave entry for a target that is
    // no instruction start. Entries are final only now, so pointers are taken last.
    void link(const std::vector<int32_t>& at) {
        std::map<uint32_t, std::size_t> leaves;
        std::vector<std::size_t> targets(out_.instrs.size(), SIZE_MAX);
        for (std::size_t i = 0; i < out_.instrs.size(); ++i) {
            const FastInstr& in = out_.instrs[i];
            if (!isJump(in)) continue;
            if (in.target < size_ && at[in.target] >= 0) {
                targets[i] = static_cast<std::size_t>(at[in.target]);
                continue;
            }
            auto [it, added] = leaves.try_emplace(in.target, out_.instrs.size());
            if (added) {
                FastInstr leave;
                leave.op = FastOp::Leave;
                leave.start = in.target;
                out_.instrs.push_back(leave);
                out_.codes.emplace_back();
            }
            targets[i] = it->second;
        }
        for (std::size_t i = 0; i < targets.size(); ++i) {
            if (targets[i] != SIZE_MAX) out_.instrs[i].jump = &out_.instrs[targets[i]];
        }
        // A Pop knows how many Pops follow it (itself included), to pop them at once.
        uint32_t pops = 0;
        for (std::size_t i = out_.instrs.size(); i-- > 0;) {
            FastInstr& in = out_.instrs[i];
            pops = in.op == FastOp::Pop ? pops + 1 : 0;
            if (in.op == FastOp::Pop) in.target = pops;
        }
        out_.at.assign(size_, nullptr);
        for (uint32_t p = 0; p < size_; ++p) {
            if (at[p] >= 0) out_.at[p] = &out_.instrs[static_cast<std::size_t>(at[p])];
        }
    }

    static bool isJump(const FastInstr& in) {
        switch (static_cast<Opcode>(in.opcode)) {
            case Opcode::Goto:
            case Opcode::FlagGoto:
            case Opcode::CondGoto:
            case Opcode::CondNotGoto:
                return true;
            default:
                return false;
        }
    }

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

    // Reads operand number `n`; constants get their plan at once.
    bool operand(FastInstr& instr, std::array<OperandCode, 3>& codes, int n) {
        OperandCode& code = codes[static_cast<std::size_t>(n)];
        if (decodeOperand(exec_, code_, size_, pos_, code) != ErrorCode::NoError) return false;
        instr.operands = static_cast<uint8_t>(n + 1);
        if (code.kind == OperandKind::Const) {
            OperandPlan& plan = instr.plans[static_cast<std::size_t>(n)];
            plan.base = PlanBase::Fixed;
            plan.type = code.constType;
            plan.bytes = constantBytes(code);
            finishPlan(plan);
        }
        return true;
    }

    // Constants live for as long as the decoded form: numbers in the code itself, the others
    // as values made once.
    uint8_t* constantBytes(const OperandCode& code) {
        std::string_view text(reinterpret_cast<const char*>(code.constData), code.constLength);
        switch (code.constType->baseType) {
            case BaseType::String:
                out_.strings.push_back(text.empty() ? nullptr : stringNewConstant(text));
                return reinterpret_cast<uint8_t*>(&out_.strings.back());
            case BaseType::PChar: {
                out_.strings.push_back(stringNewConstant(text));
                auto& value = out_.values.emplace_back();  // the characters' address
                storePointer(value.data(), stringChars(&out_.strings.back()));
                return value.data();
            }
            case BaseType::ProcPtr: {
                auto& value = out_.values.emplace_back();
                std::memcpy(value.data() + kProcPtrNumberOffset, code.constData, 4);
                return value.data();
            }
            default:
                return const_cast<uint8_t*>(code.constData);  // read only: constants are never written
        }
    }

    bool jumpOffset(FastInstr& instr) {
        uint32_t offset = 0;
        if (!u32(offset)) return false;
        instr.target = offset;  // made absolute once the instruction's end is known
        return true;
    }
    void makeAbsolute(FastInstr& instr) {
        instr.target += pos_;
        instr.backward = instr.target <= instr.start;
    }

    // Reads one instruction and gives it its first handler; false when the bytes are no
    // instruction (the walk ends there).
    bool instruction(FastInstr& instr, std::array<OperandCode, 3>& codes) {
        if (!u8(instr.opcode)) return false;
        instr.op = FastOp::Prepare;
        switch (static_cast<Opcode>(instr.opcode)) {
            case Opcode::Assign:
            case Opcode::SetPtr:
            case Opcode::SetPtrToCopy:
                if (!operand(instr, codes, 0) || !operand(instr, codes, 1)) return false;
                if (instr.opcode == static_cast<uint8_t>(Opcode::SetPtrToCopy)) instr.op = FastOp::Bail;
                return destinationWritable(instr, codes);
            case Opcode::Calc:
            case Opcode::Compare: {
                bool isCalc = instr.opcode == static_cast<uint8_t>(Opcode::Calc);
                if (!u8(instr.param) || !operand(instr, codes, 0) || !operand(instr, codes, 1)) return false;
                if (!isCalc && !operand(instr, codes, 2)) return false;
                return destinationWritable(instr, codes);
            }
            case Opcode::Push:
            case Opcode::CallVar:
                return operand(instr, codes, 0);
            case Opcode::PushVar:
            case Opcode::Inc:
            case Opcode::Dec:
            case Opcode::BoolNot:
            case Opcode::Neg:
            case Opcode::IntNot:
                // A constant operand is refused by the byte interpreter (or, for the unary
                // operations, changed in its temporary); the decoded constants are shared.
                if (!operand(instr, codes, 0)) return false;
                return destinationWritable(instr, codes);
            case Opcode::Pop:
                instr.op = FastOp::Pop;
                return true;
            case Opcode::Ret:
                instr.op = FastOp::Ret;
                return true;
            case Opcode::Nop:
                instr.op = FastOp::Nop;
                return true;
            case Opcode::Call:
                if (!u32(instr.target)) return false;
                instr.op = instr.target < exec_.procCount() ? FastOp::Call : FastOp::Bail;
                return true;
            case Opcode::PushType:
                if (!u32(instr.target)) return false;
                instr.type = exec_.type(instr.target);  // types stay put once loaded
                instr.op = instr.type ? FastOp::PushType : FastOp::Bail;
                return true;
            case Opcode::Goto:
            case Opcode::FlagGoto:
                if (!jumpOffset(instr)) return false;
                makeAbsolute(instr);
                if (instr.opcode == static_cast<uint8_t>(Opcode::FlagGoto)) {
                    instr.op = FastOp::FlagJump;
                } else {
                    instr.op = instr.backward ? FastOp::JumpBack : FastOp::Jump;
                }
                return true;
            case Opcode::CondGoto:
            case Opcode::CondNotGoto:
                if (!jumpOffset(instr) || !operand(instr, codes, 0)) return false;
                makeAbsolute(instr);
                instr.whenTrue = instr.opcode == static_cast<uint8_t>(Opcode::CondGoto);
                return true;
            case Opcode::SetFlag:
                return operand(instr, codes, 0) && u8(instr.param);
            case Opcode::PushEH:
                instr.op = FastOp::Bail;
                return need(16) && (pos_ += 16, true);
            case Opcode::PopEH:
                instr.op = FastOp::Bail;
                return u8(instr.param);
        }
        return false;  // not an instruction: the walk ends here
    }

    // The first operand is written: as a constant, the byte interpreter takes the instruction.
    static bool destinationWritable(FastInstr& instr, const std::array<OperandCode, 3>& codes) {
        if (codes[0].kind == OperandKind::Const) instr.op = FastOp::Bail;
        return true;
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
