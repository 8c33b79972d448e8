// What the compiled file holds, read back through the engine's loader: the fixed type and
// procedure numbers, export names, declarations, imports and the line information.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "compiler/line_table.h"
#include "script/bridge/host_bridge.h"
#include "script/builtins/register_builtins.h"
#include "script/exec.h"
#include "script/values.h"
#include "script_fixture.h"

namespace kx::compiler::testing {
namespace {

using script::BaseType;

// Compiles short scripts, loads the resulting bytes into a script engine, and checks both what the
// engine reports and which byte sequences the file holds. In the fixture's tests compileAndLoad
// must come first: it fills bytes_ and exec_, which the lookup helpers then read. One test goes
// further and runs the main procedure, then an event procedure with parameters built by hand. The
// tests outside the fixture compare the bytes compiled against two registries and pass a line
// table through its encoder and decoder.
class CompiledFileTest : public ::testing::Test {
  protected:
    // The ASSERT macros return from the function they stand in, so this helper has to return void.
    void compileAndLoad(std::string_view source) {
        CompileResult r = compileText(source);
        ASSERT_TRUE(r.bytes) << r.messages;
        // The copy outlives r, so the view given to load and later searches in fileContains both
        // refer to storage the fixture owns.
        bytes_ = *r.bytes;
        ASSERT_TRUE(exec_.load(std::string_view(reinterpret_cast<const char*>(bytes_.data()), bytes_.size())))
            << exec_.lastErrorText();
    }
    // Compares raw bytes at every offset. The view's length bounds the match, so text may contain
    // zero bytes.
    bool fileContains(std::string_view text) const {
        return std::search(bytes_.begin(), bytes_.end(), text.begin(), text.end()) != bytes_.end();
    }
    // Returns the first type whose export name matches exactly, case included, which is why
    // callers pass upper-case names. Without a match it returns nullptr, so callers assert on the
    // result before reading baseType.
    const script::TPSTypeRec* exportedType(std::string_view name) const {
        for (uint32_t i = 0; i < exec_.typeCount(); ++i)
            if (exec_.type(i)->exportName == name) return exec_.type(i);
        return nullptr;
    }
    // Takes the signed number that findProc returns. The negative check must precede the cast,
    // since -1 would become 4294967295. A procedure of another record kind also gives nullptr,
    // through the dynamic_cast.
    const script::TPSInternalProcRec* internal(int64_t n) const {
        return n < 0 ? nullptr
                     : dynamic_cast<const script::TPSInternalProcRec*>(exec_.proc(static_cast<uint32_t>(n)));
    }

    // Must stay declared before bridge_, which is initialised from it. Members are destroyed in
    // reverse order, so the bridge goes before the engine.
    script::TPSExec exec_;
    script::HostBridge bridge_{exec_, testRegistry()};
    script::Bytes bytes_;
};

TEST_F(CompiledFileTest, FixedNumbersAndExportedTypes) {
    compileAndLoad(
        "var B: Boolean; D: TDateTime; L: TStringList;\n"
        "procedure Sum(const A: array of Integer); begin end;\n"
        "begin B := True; D := 1; L := nil; Sum([1]); end.");
    EXPECT_EQ(exec_.type(0)->baseType, BaseType::Pointer);
    // Sum is declared ahead of the main block, yet number 0 still belongs to the main block.
    EXPECT_EQ(exec_.mainProcNo(), 0u);
    ASSERT_NE(exportedType("BOOLEAN"), nullptr);
    EXPECT_EQ(exportedType("BOOLEAN")->baseType, BaseType::U8);
    ASSERT_NE(exportedType("TDATETIME"), nullptr);
    EXPECT_EQ(exportedType("TDATETIME")->baseType, BaseType::Double);
    ASSERT_NE(exportedType("TSTRINGLIST"), nullptr);
    EXPECT_EQ(exportedType("TSTRINGLIST")->baseType, BaseType::Class);
    bool openArray = false;
    // Calling rfind with position 0 can match only at the start, so this is a prefix test and
    // whatever follows !OPENARRAY in the name is ignored.
    for (uint32_t i = 0; i < exec_.typeCount(); ++i)
        openArray |= exec_.type(i)->baseType == BaseType::Array &&
                     exec_.type(i)->exportName.rfind("!OPENARRAY", 0) == 0;
    EXPECT_TRUE(openArray);
    // Globals are exported under their names, so the host can publish objects into them.
    EXPECT_GE(exec_.findVar("L"), 0);
    // Setting a class variable to nil goes through the engine's own import.
    EXPECT_TRUE(fileContains("class:-"));
}

TEST_F(CompiledFileTest, ProceduresExportTheirDeclarations) {
    compileAndLoad(
        "procedure OnFormKeyDown(Sender: TObject; var Key: Word; Shift: Byte); begin end;\n"
        "function Twice(X: Integer): Integer; begin Result := 2 * X; end;\n"
        "begin end.");
    const script::TPSInternalProcRec* key = internal(exec_.findProc("ONFORMKEYDOWN"));
    ASSERT_NE(key, nullptr);
    // "-1 @obj !word @byte": no result, a value, a reference, a value.
    ASSERT_EQ(key->exportDecl.rfind("-1 @", 0), 0u) << key->exportDecl;
    EXPECT_NE(key->exportDecl.find(" !"), std::string::npos) << key->exportDecl;
    const script::TPSInternalProcRec* twice = internal(exec_.findProc("TWICE"));
    ASSERT_NE(twice, nullptr);
    // A declaration starting with -1 has no result, so a function's must start with something
    // else.
    EXPECT_NE(twice->exportDecl.rfind("-1", 0), 0u) << twice->exportDecl;
    EXPECT_NE(exec_.findProc("TWICE"), 0);  // never procedure 0
}

TEST_F(CompiledFileTest, MembersAreImportedUnderTheRegisteringClass) {
    compileAndLoad(
        "var L: TStringList;\nbegin L := TStringList.Create; L.Add('x'); WriteLn(L.Text); L.Free; end.");
    // The explicit length 27 counts 25 visible characters plus the bytes 0 and 1. Without it the
    // string would end at the zero byte and those two would not be checked.
    EXPECT_TRUE(fileContains(std::string("class:TSTRINGLIST|CREATE|\0\1", 27)));
    EXPECT_TRUE(fileContains("class:TOBJECT|FREE|"));
    EXPECT_TRUE(fileContains("class:TSTRINGS|TEXT|"));
    // L is a TStringList, but Free must be imported under TOBJECT alone, not a second time under
    // the variable's own class.
    EXPECT_FALSE(fileContains("class:TSTRINGLIST|FREE|"));
}

TEST_F(CompiledFileTest, LineTablePerProcedureAndFileNameOnMain) {
    compileAndLoad("procedure P;\nbegin\n  WriteLn('a');\nend;\nbegin\n  P;\nend.");
    const script::TPSInternalProcRec* main = internal(exec_.mainProcNo());
    ASSERT_NE(main, nullptr);
    const script::TPSRuntimeAttribute* file = main->attributes.find(kFileAttribute);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(script::readString(file->values[0].data, file->values[0].type), "test.pas");
    const script::TPSInternalProcRec* p = internal(exec_.findProc("P"));
    ASSERT_NE(p, nullptr);
    const script::TPSRuntimeAttribute* lines = p->attributes.find(kLinesAttribute);
    ASSERT_NE(lines, nullptr);
    LineTable table = decodeLineTable(script::readString(lines->values[0].data, lines->values[0].type));
    ASSERT_FALSE(table.empty());
    EXPECT_EQ(lineAt(table, 0), 3u);         // the first statement starts the code
    // The offset lies past the last entry of this short procedure, so the lookup yields the last
    // entry's line.
    EXPECT_EQ(lineAt(table, 0xFFFFFF), 4u);  // the end of the routine
    bool sawCall = false;
    for (const auto& [offset, line] : table)
        sawCall |= line == 3;
    EXPECT_TRUE(sawCall);
}

// The host runs event procedures with every parameter passed as a pointer to its own value;
// the code must read value parameters through such pointers in conditions, indexes and loops.
TEST_F(CompiledFileTest, EventProcedureRunsWithEveryParameterByReference) {
    compileAndLoad(
        "var GA: Integer; GB: Boolean; GR: Integer; Table: array[0..9] of Integer;\n"
        "procedure OnEvent(A: Integer; B: Boolean; var R: Integer);\n"
        "var I: Integer;\n"
        "begin\n"
        "  R := 0;\n"
        "  if B then R := 100;\n"
        "  for I := 0 to 9 do Table[I] := I * I;\n"
        "  R := R + Table[A];\n"
        "  case A of 3: R := R + 1; end;\n"
        "  while B do B := False;\n"
        "end;\n"
        "begin end.");
    ASSERT_TRUE(exec_.run()) << exec_.lastErrorText();
    int64_t proc = exec_.findProc("ONEVENT");
    ASSERT_GT(proc, 0);
    // The result of findVar is cast unchecked, so the name must be a global declared in the script
    // above.
    auto global = [&](const char* name) { return exec_.global(static_cast<uint32_t>(exec_.findVar(name))); };
    script::TPSCell* a = global("GA");
    script::TPSCell* b = global("GB");
    script::TPSCell* r = global("GR");
    int32_t three = 3;
    std::memcpy(a->data(), &three, 4);
    b->data()[0] = 1;
    // Parameters are listed last to first: R, B, A for a procedure declared (A, B, R). Each entry
    // points at a global's own storage, so what the procedure assigns to R can be read from GR
    // afterwards.
    std::vector<script::TPSValueRef> params = {
        {r->data(), r->type}, {b->data(), b->type}, {a->data(), a->type}};
    ASSERT_TRUE(exec_.runProc(static_cast<uint32_t>(proc), params)) << exec_.lastErrorText();
    int32_t result = 0;
    std::memcpy(&result, r->data(), 4);
    // B is true, so R becomes 100; Table[3] adds 9 and the case branch for 3 adds 1. The while
    // loop ends only if its condition reads the same cell that B := False writes.
    EXPECT_EQ(result, 110);
}

// Empty bodies are enough here, because the test below compiles its script without running it.
void drawText(const std::string&) {}
void logLine(const std::string&) {}

TEST(WriteTest, OneStringDrawsThroughTheHostsWriteWhereItExists) {
    script::Registry withFont;
    script::registerBuiltins(withFont);
    withFont.function("WRITE", drawText, "procedure Write(Text: string);");
    withFont.function("WRITELN", logLine, "procedure WriteLn(S: string);");
    const char* source = "begin Write('drawn'); Write(5, ' collected'); WriteLn; end.";
    CompileResult player = compile(source, "t.pas", withFont);
    ASSERT_TRUE(player.bytes) << player.messages;
    const std::string text(player.bytes->begin(), player.bytes->end());
    // The leading byte 5 equals the number of letters in WRITE, which keeps the search from
    // matching the start of WRITELN.
    EXPECT_NE(text.find(std::string("\x05WRITE", 6)), std::string::npos);  // imported by name
    CompileResult console = compileText(source);
    ASSERT_TRUE(console.bytes) << console.messages;
    const std::string plain(console.bytes->begin(), console.bytes->end());
    EXPECT_EQ(plain.find(std::string("\x05WRITE", 6)), std::string::npos);
}

TEST(LineTableTest, EncodesRoundTripAndIgnoresMalformedData) {
    LineTable lines = {{0, 1}, {5, 1}, {9, 2}, {20, 7}};
    LineTable back = decodeLineTable(encodeLineTable(lines));
    EXPECT_EQ(back, (LineTable{{0, 1}, {9, 2}, {20, 7}}));
    EXPECT_EQ(lineAt(back, 8), 1u);
    EXPECT_EQ(lineAt(back, 9), 2u);
    EXPECT_EQ(lineAt(back, 100), 7u);
    EXPECT_TRUE(decodeLineTable("abc").empty());
}

}  // namespace
}  // namespace kx::compiler::testing
