// Generated programs in every shape the pre-decoded interpreter runs with typed handlers
// (numbers of each width and kind, strings, variants; globals, locals, constants, record fields,
// elements of static and dynamic arrays, targets of pointers; calls with parameters by
// reference, counted loops, compare-and-jump, T := A op B) must end through it exactly as through
// the byte interpreter: the same globals, the same error at the same place.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "script/script_string.h"
#include "script/values.h"

namespace kx::script {
namespace {

using test::asText;
using test::ProgramBuilder;
using Op = CodeOperand;
using Label = CodeWriter::Label;

bool setLength(TPSExec&, TPSExternalProcRec&, TPSStack&, TPSStack& stack) {
    TPSCell* array = stack.at(-1);  // by reference: a Pointer to the array variable
    setArrayLength(pointerTarget(array->data()), pointerType(array->data()), static_cast<uint32_t>(stack.getInt(-2)));
    return true;
}

class Generator {
  public:
    explicit Generator(unsigned seed) : rng_(seed) {
        numbers_ = {p_.tU8, p_.tS8, p_.tU16, p_.tS16, p_.tU32, p_.tS32, p_.tS64, p_.tSingle, p_.tDouble,
                    p_.tExtended, p_.tChar, p_.tCurrency};
        tRecord_ = p_.w.addRecordType({p_.tS32, p_.tDouble, p_.tSingle, p_.tU8, p_.tS64});
        recordFields_ = {p_.tS32, p_.tDouble, p_.tSingle, p_.tU8, p_.tS64};
        tStatic_ = p_.w.addStaticArrayType(p_.tS32, 4);
        tDynamic_ = p_.w.addArrayType(p_.tDouble);
        setLength_ = p_.w.addImport("SETLENGTH", Bytes{0, 1, 0});
        std::vector<uint32_t> all = numbers_;
        all.push_back(p_.tString);
        all.push_back(p_.tVariant);
        for (uint32_t t : all) {
            for (int i = 0; i < 2; ++i)
                globals_.push_back({Op::globalRef(p_.w.addVariable(t)), t});
            locals_.push_back({Op::localRef(static_cast<uint32_t>(locals_.size() + 1)), t});
        }
        record_ = p_.w.addVariable(tRecord_);
        static_ = p_.w.addVariable(tStatic_);
        dynamic_ = p_.w.addVariable(tDynamic_);
        index_ = p_.w.addVariable(p_.tS32);
        counter_ = p_.w.addVariable(p_.tS32);
        for (const Slot& local : locals_)
            copies_.push_back(p_.w.addVariable(local.type));
    }

    Bytes build() {
        uint32_t helper = p_.w.addProc({});
        // procedure Helper(var A: Integer; B: Integer): A := A * B + 1
        CodeWriter h;
        h.calc(CalcOp::Multiply, Op::param(1), Op::param(2));
        h.inc(Op::param(1));
        h.ret();
        p_.w.setProcCode(helper, h.finish());

        CodeWriter c;
        for (const Slot& local : locals_)
            c.pushType(local.type);
        flag_ = Op::localRef(static_cast<uint32_t>(locals_.size() + 1));
        c.pushType(p_.tU8);
        pointer_ = Op::localRef(static_cast<uint32_t>(locals_.size() + 2));
        c.pushType(p_.tPointer);
        c.setPtr(Op::var(pointer_), Op::global(record_));
        c.push(p_.s32(4));
        c.pushVar(Op::global(dynamic_));
        c.call(setLength_);
        c.pop();
        c.pop();
        for (const Slot& g : globals_)
            c.assign(Op::var(g.ref), constant(g.type));
        for (const Slot& l : locals_)
            c.assign(Op::var(l.ref), constant(l.type));
        c.assign(Op::global(index_), p_.s32(pick(4)));
        for (int s = 0; s < 40; ++s) {
            if (pick(5) == 0) {
                loop(c, helper);
            } else {
                statement(c, helper);
            }
        }
        for (std::size_t i = 0; i < locals_.size(); ++i)
            c.assign(Op::global(copies_[i]), Op::var(locals_[i].ref));
        c.ret();
        p_.w.setMainProc(p_.w.addProc(c.finish()));
        return p_.w.build();
    }

  private:
    struct Slot {
        uint32_t ref;
        uint32_t type;
    };

    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

    Op constant(uint32_t type) {
        static const int64_t kInts[] = {0, 1, -1, 2, 7, -8, 100, 255, 256, 65535, 0x7FFFFFFF, -0x7FFFFFFF - 1};
        // 1 + 1e-9 is 1 in single precision, not in double.
        static const double kReals[] = {0.0, 1.0, -1.5, 0.25, 3.0e9, -7.0, 1.0e-3, 1.0 + 1.0e-9};
        if (type == p_.tString) return p_.str(pick(3) == 0 ? "" : std::string(1 + static_cast<std::size_t>(pick(4)), 'a'));
        // Variants and currency values have no constants of their own: integers convert.
        if (type == p_.tVariant || type == p_.tCurrency) return p_.s32(static_cast<int32_t>(kInts[pick(12)]));
        if (type == p_.tSingle) return Op::constantSingle(type, static_cast<float>(kReals[pick(8)]));
        if (type == p_.tDouble) return Op::constantDouble(type, kReals[pick(8)]);
        if (type == p_.tExtended) return Op::constantExtended(type, kReals[pick(8)]);
        int64_t v = kInts[pick(12)];
        if (type == p_.tU8 || type == p_.tS8 || type == p_.tChar) return Op::constant(type, static_cast<uint8_t>(v));
        if (type == p_.tU16 || type == p_.tS16) return Op::constant(type, static_cast<uint16_t>(v));
        if (type == p_.tS64) return Op::constant(type, v);
        return Op::constant(type, static_cast<uint32_t>(v));
    }

    enum Kind { Integer, Real, Character, Text, Money, Any, kKinds };

    Kind kindOf(uint32_t type) const {
        if (type == p_.tSingle || type == p_.tDouble || type == p_.tExtended) return Real;
        if (type == p_.tChar) return Character;
        if (type == p_.tString) return Text;
        if (type == p_.tCurrency) return Money;
        if (type == p_.tVariant) return Any;
        return Integer;
    }

    // A place of that kind that may be written, and the number of its type: a global, a local, a
    // record field (directly or through a pointer) or an element of a static or dynamic array.
    std::pair<Op, uint32_t> place(Kind kind) {
        std::vector<std::pair<Op, uint32_t>> places;
        for (const Slot& g : globals_)
            if (kindOf(g.type) == kind) places.push_back({Op::var(g.ref), g.type});
        for (const Slot& l : locals_)
            if (kindOf(l.type) == kind) places.push_back({Op::var(l.ref), l.type});
        for (uint32_t f = 0; f < recordFields_.size(); ++f) {
            if (kindOf(recordFields_[f]) != kind) continue;
            places.push_back({Op::constIndex(record_, f), recordFields_[f]});
            places.push_back({Op::constIndex(pointer_, f), recordFields_[f]});
        }
        if (kind == Integer) places.push_back({Op::varIndex(static_, Op::globalRef(index_)), p_.tS32});
        if (kind == Real) places.push_back({Op::varIndex(dynamic_, Op::globalRef(index_)), p_.tDouble});
        return places[static_cast<std::size_t>(pick(static_cast<int>(places.size())))];
    }

    // Mostly a kind that goes with `kind`, now and then any.
    Kind partner(Kind kind) {
        if (pick(60) == 0) return static_cast<Kind>(pick(kKinds));
        switch (kind) {
            case Real:
            case Money:
                return pick(2) == 0 ? Integer : Real;
            case Text:
                return pick(3) == 0 ? Character : Text;
            case Any:
                return Any;
            default:
                return Integer;
        }
    }

    // A value to read: a place or a constant.
    std::pair<Op, uint32_t> value(Kind kind) {
        // Variants meet integers of 32 bits (of Int64 they make none) and variants.
        if (kind == Any) return pick(2) == 0 ? place(Any) : std::pair{p_.s32(pick(9) - 4), p_.tS32};
        if (pick(3) == 0 && kind != Money) {
            std::vector<uint32_t> types;
            for (uint32_t t : numbers_)
                if (kindOf(t) == kind) types.push_back(t);
            if (kind == Text) types.push_back(p_.tString);
            uint32_t t = types[static_cast<std::size_t>(pick(static_cast<int>(types.size())))];
            return {constant(t), t};
        }
        return place(kind);
    }

    void statement(CodeWriter& c, uint32_t helper) {
        Kind kind = static_cast<Kind>(pick(kKinds));
        auto [dest, destType] = place(kind);
        auto [source, sourceType] = value(partner(kind));
        // Strings and characters take additions only, reals the first four operators.
        int ops = kind == Text || kind == Character ? 1 : kind == Integer || kind == Any ? 10 : 4;
        switch (pick(9)) {
            case 0:
                c.assign(dest, source);
                break;
            case 1:
            case 2: {
                auto op = static_cast<CalcOp>(pick(ops));
                // Mostly divide by a constant that is not 0, so that programs get far.
                bool divides = (kind == Integer || kind == Money || kind == Any) &&
                               (op == CalcOp::Divide || op == CalcOp::Modulo);
                c.calc(op, dest, divides && pick(10) != 0 ? p_.s32(pick(2) == 0 ? 7 : -3) : source);
                break;
            }
            case 3: {  // T := A op B
                auto [other, otherType] = value(partner(kind));
                c.assign(dest, source);
                c.calc(static_cast<CalcOp>(pick(ops < 4 ? ops : 4)), dest, other);
                (void)otherType;
                break;
            }
            case 4: {  // compare and jump over the next statement
                Label skip = c.newLabel();
                auto [right, rightType] = value(kind == Character ? Character : partner(kind));
                c.compare(static_cast<CompareOp>(pick(6)), Op::var(flag_), dest, right);
                if (pick(2) == 0) {
                    c.condGoto(skip, Op::var(flag_));
                } else {
                    c.condNotGoto(skip, Op::var(flag_));
                }
                statement(c, helper);
                c.bind(skip);
                (void)rightType;
                break;
            }
            case 5:
                // Integers take every unary operation; reals, currency and variants negate.
                switch (kind == Integer ? pick(5) : kind == Text || kind == Character ? 9 : 0) {
                    case 0:
                        c.neg(dest);
                        break;
                    case 1:
                        c.boolNot(dest);
                        break;
                    case 2:
                        c.intNot(dest);
                        break;
                    case 3:
                        c.inc(dest);
                        break;
                    case 4:
                        c.dec(dest);
                        break;
                    default:
                        break;
                }
                break;
            case 6: {  // Helper(dest, source) on integers
                auto [target, targetType] = place(Integer);
                auto [factor, factorType] = value(Integer);
                c.push(factor);
                c.pushVar(target);
                c.call(helper);
                c.pop();
                c.pop();
                (void)targetType;
                (void)factorType;
                break;
            }
            case 7:
                c.push(source);
                c.pop();
                break;
            default:
                c.calc(pick(2) == 0 || ops == 1 ? CalcOp::Add : CalcOp::Multiply, dest, source);
                break;
        }
        (void)destType;
        (void)sourceType;
    }

    // for Counter := 1 to 3 do a few statements, in the compiler's shape.
    void loop(CodeWriter& c, uint32_t helper) {
        Label top = c.newLabel(), done = c.newLabel();
        c.assign(Op::global(counter_), p_.s32(1));
        c.bind(top);
        for (int s = pick(3) + 1; s > 0; --s)
            statement(c, helper);
        c.compare(CompareOp::Equal, Op::var(flag_), Op::global(counter_), p_.s32(3));
        c.condGoto(done, Op::var(flag_));
        c.inc(Op::global(counter_));
        c.jump(top);
        c.bind(done);
    }

    ProgramBuilder p_;
    std::mt19937 rng_;
    std::vector<uint32_t> numbers_, recordFields_;
    std::vector<Slot> globals_, locals_;
    std::vector<uint32_t> copies_;
    uint32_t tRecord_, tStatic_, tDynamic_, setLength_;
    uint32_t record_, static_, dynamic_, index_, counter_;
    uint32_t flag_ = 0, pointer_ = 0;
};

// The run's end and every global, as text.
std::string outcome(const Bytes& bytes, bool predecoding) {
    TPSExec exec;
    exec.setPredecoding(predecoding);
    exec.registerNative("SETLENGTH", setLength, nullptr, nullptr);
    if (!exec.load(asText(bytes))) return "load: " + exec.lastErrorText();
    bool ok = exec.run();
    std::string out = std::to_string(ok) + " " + exec.lastErrorText() + " at " + std::to_string(exec.lastErrorProc()) +
                      ":" + std::to_string(exec.lastErrorPosition()) + "\n";
    for (uint32_t g = 0; g < exec.globalCount(); ++g) {
        const TPSCell* cell = exec.global(g);
        const uint8_t* data = cell->data();
        uint32_t size = cell->type->realSize;
        switch (cell->type->baseType) {
            case BaseType::String:
                out += std::string(stringView(data));
                break;
            case BaseType::Variant:
                size = 2;  // its type code; the payload may be a block address
                [[fallthrough]];
            case BaseType::Array:
                if (cell->type->baseType == BaseType::Array) {
                    data = arrayElements(data);
                    size = arrayWordLength(data) * 8;
                }
                [[fallthrough]];
            default:
                for (uint32_t i = 0; i < size; ++i)
                    out += std::to_string(data[i]) + ",";
        }
        out += "\n";
    }
    return out;
}

TEST(Tiers, GeneratedProgramsEndAlikeThroughBothInterpreters) {
    for (unsigned seed = 1; seed <= 1000; ++seed) {
        Bytes bytes = Generator(seed).build();
        std::string fast = outcome(bytes, true);
        ASSERT_EQ(fast, outcome(bytes, false)) << "program " << seed;
    }
}

}  // namespace
}  // namespace kx::script
