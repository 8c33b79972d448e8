/*
 * Checks the math functions as scripts reach them: by upper-case name through the registry, with
 * arguments passed in a frame instead of as C++ parameters. The fixture fills a fresh registry for
 * each test. A test puts raw bytes or numbers into a Frame, call() looks up the entry and runs its
 * thunk on that frame, and the test then reads the result and any changed parameters back out of
 * it.
 */
#include "math/register_math.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "math/plane.h"
#include "math/types.h"
#include "script/bridge/declaration_check.h"
#include "script/bridge/registry.h"

namespace kx::math {
namespace {

using script::NativeFrame;
using script::Slot;

class RegisterMathTest : public ::testing::Test {
  protected:
    void SetUp() override { registerMath(reg); }

    // Calls a registration with arguments and result kept as raw values, as the engine's cells
    // would hold them.
    struct Frame : NativeFrame {
        // Tests fill this by position: integer, real, bytes, elements. Changing the order of the
        // fields breaks those initializers.
        struct Value {
            std::int64_t integer = 0;
            long double real = 0;
            std::vector<unsigned char> bytes;
            std::vector<std::vector<unsigned char>> elements;
        };
        std::vector<Value> params;
        Value result;

        // The result has its own slot number and lives outside params. Parameters are indexed
        // unchecked, so params must have its full size before the call.
        Value& at(Slot slot) {
            return slot.param == Slot::kResult ? result : params[static_cast<std::size_t>(slot.param)];
        }
        // A negative element number means the whole value; 0 and up pick one element of an array
        // parameter.
        std::vector<unsigned char>& bytesAt(Slot slot) {
            return slot.element < 0 ? at(slot).bytes
                                    : at(slot).elements[static_cast<std::size_t>(slot.element)];
        }

        std::size_t paramCount() const override { return params.size(); }
        std::int64_t readInt(Slot slot) override { return at(slot).integer; }
        long double readReal(Slot slot) override { return at(slot).real; }
        std::string readString(Slot) override { return {}; }
        core::TObject* readObject(Slot) override { return nullptr; }
        void readBytes(Slot slot, void* out, std::size_t size) override {
            // A failed ASSERT returns from this function, so a size mismatch is reported and the
            // copy, which could read past the end, is not made.
            ASSERT_EQ(bytesAt(slot).size(), size);
            std::memcpy(out, bytesAt(slot).data(), size);
        }
        script::ProcedureValue readProcedure(Slot) override { return {}; }
        script::Variant readVariant(Slot) override { return {}; }
        script::TaggedItem readTagged(Slot) override { return {}; }
        std::size_t arrayLength(Slot slot) override { return at(slot).elements.size(); }
        void writeInt(Slot slot, std::int64_t value) override { at(slot).integer = value; }
        void writeReal(Slot slot, long double value) override { at(slot).real = value; }
        void writeString(Slot, const std::string&) override {}
        void writeObject(Slot, core::TObject*) override {}
        void writeBytes(Slot slot, const void* data, std::size_t size) override {
            auto& bytes = bytesAt(slot);
            bytes.resize(size);
            std::memcpy(bytes.data(), data, size);
        }
        void writeProcedure(Slot, const script::ProcedureValue&) override {}
        void writeVariant(Slot, const script::Variant&) override {}
        void writeTagged(Slot, const script::TaggedItem&) override {}
    };

    template <typename T>
    static std::vector<unsigned char> bytesOf(const T& value) {
        std::vector<unsigned char> bytes(sizeof(T));
        std::memcpy(bytes.data(), &value, sizeof(T));
        return bytes;
    }
    template <typename T>
    static T valueOf(const std::vector<unsigned char>& bytes) {
        T value{};
        // EXPECT lets the function go on after a mismatch; the smaller of the two sizes then
        // bounds the copy, and the rest of the value stays zero.
        EXPECT_EQ(bytes.size(), sizeof(T));
        std::memcpy(&value, bytes.data(), std::min(bytes.size(), sizeof(T)));
        return value;
    }

    void call(const char* name, Frame& frame) {
        const script::FunctionEntry* entry = reg.findFunction(name);
        // The ASSERT leaves only this helper, not the test that called it. After an unknown name
        // the test goes on with a frame that nothing has written to.
        ASSERT_NE(entry, nullptr) << name;
        entry->binding.thunk(frame, nullptr);
    }

    script::Registry reg;
};

TEST_F(RegisterMathTest, EveryDeclarationMatchesItsSignature) {
    EXPECT_EQ(script::declarationProblems(reg), std::vector<std::string>{});
    EXPECT_EQ(reg.functions().size(), 98u);
    std::set<std::string> names;
    for (const script::FunctionEntry& entry : reg.functions())
        names.insert(entry.name);
    // The set drops duplicates, so equal counts show that no name is registered twice. Adding or
    // removing a registration means changing both numbers.
    EXPECT_EQ(names.size(), 98u);
    for (const char* type : {"TVEC3F", "TQUAT4F", "TCOLOR4F", "TTEXCOORD2F"})
        EXPECT_NE(reg.findRecord(type), nullptr) << type;
    EXPECT_NE(reg.findType("TMAT4F"), nullptr);
    EXPECT_NE(reg.findType("TTRIINDICES"), nullptr);
}

TEST_F(RegisterMathTest, RecordsTravelByValueAndVarParametersComeBack) {
    Frame cross;
    cross.params = {{0, 0, bytesOf(TVec3f{1, 0, 0}), {}}, {0, 0, bytesOf(TVec3f{0, 1, 0}), {}}};
    call("VECTORCROSS", cross);
    const TVec3f z = valueOf<TVec3f>(cross.result.bytes);
    EXPECT_EQ(z.z, 1);

    Frame normalize;
    normalize.params = {{0, 0, bytesOf(TVec3f{3, 0, 4}), {}}};
    call("VECTORNORMALIZE", normalize);
    EXPECT_FLOAT_EQ(static_cast<float>(normalize.result.real), 5);
    // The vector (3, 0, 4) has length 5, returned as the result, and x becomes 3 / 5 = 0.6. That
    // value is read from params[0], so the thunk must have written the parameter back.
    EXPECT_FLOAT_EQ(valueOf<TVec3f>(normalize.params[0].bytes).x, 0.6f);
}

TEST_F(RegisterMathTest, PlanePrepareTriRaisesForAnIndexOutsideTheScriptArray) {
    Frame frame;
    frame.params.resize(2);
    // An array parameter holds one byte block per element, here three corners, while the index
    // triple below is a single block.
    for (const TVec3f& v : {TVec3f{0, 0, 0}, TVec3f{1, 0, 0}, TVec3f{0, 1, 0}})
        frame.params[0].elements.push_back(bytesOf(v));
    frame.params[1].bytes = bytesOf(TTriIndices{{0, 1, 2}});
    call("PLANEPREPARETRI", frame);
    // The call leaves its plane in state that CurrentTriangle() reads. The edges (1, 0, 0) and (0,
    // 1, 0) have the cross product (0, 0, 1), hence z = 1.
    EXPECT_EQ(CurrentTriangle().n.z, 1);

    // With three corners the valid indices are 0 to 2, so 3 is the first one outside.
    frame.params[1].bytes = bytesOf(TTriIndices{{0, 1, 3}});
    EXPECT_THROW(call("PLANEPREPARETRI", frame), std::out_of_range);
}

}  // namespace
}  // namespace kx::math
