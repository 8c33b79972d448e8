// Loading compiled scripts: the header, every row of the failure table, exports, attributes,
// import resolution, and every truncation of a valid file.
#include <gtest/gtest.h>

#include <cstring>

#include "engine_fixture.h"
#include "script/arena.h"
#include "script/script_string.h"
#include "script/values.h"

namespace kx::script {
namespace {

using test::asText;
using test::ProgramBuilder;
using Op = CodeOperand;

// Builds small compiled scripts in memory, loads them into an engine and compares the outcome with
// what the loader must report. Failing scripts mostly go through loadError, which turns a load
// into one error code and checks that a refused script leaves no types behind. Successful loads
// keep their engine, so that its procedures, types, variables and attributes can be inspected
// afterwards. richScript supplies one valid script to both the truncation and the memory tests,
// and its import must be registered on an engine before that engine loads it. The native here
// serves as something to bind, so it does nothing and reports success.
bool nothingNative(TPSExec&, TPSExternalProcRec&, TPSStack&, TPSStack&) {
    return true;
}

// Pass an engine in `with` when handlers must be registered first or the error text is read
// afterwards; otherwise a fresh one is used and lost on return. The two expectations run on every
// failed load, so each failure row also checks that the engine ended up unloaded and without
// types.
ErrorCode loadError(const Bytes& bytes, TPSExec* with = nullptr) {
    TPSExec own;
    TPSExec& exec = with ? *with : own;
    if (exec.load(asText(bytes))) return ErrorCode::NoError;
    EXPECT_EQ(exec.status(), TPSStatus::NotLoaded);
    EXPECT_EQ(exec.typeCount(), 0u);
    return exec.lastErrorCode();
}

// Makes a bare 28-byte header: the four magic bytes, then six 32-bit words, the last of them zero.
// The default `main` of 0xFFFFFFFF means no main procedure, so a header with all counts at zero is
// already a loadable script.
Bytes header(uint32_t version, uint32_t types = 0, uint32_t procs = 0, uint32_t vars = 0,
             uint32_t main = 0xFFFFFFFF) {
    Bytes b = {'I', 'F', 'P', 'S'};
    for (uint32_t v : {version, types, procs, vars, main, 0u}) {
        // Low byte first whatever the host's byte order: version 20 becomes 14 00 00 00 in hex.
        for (int i = 0; i < 4; ++i)
            b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    return b;
}

// Versions 12 and 22 are the accepted ends of the range, 11 and 23 their refused neighbours. A
// header one byte short counts as an invalid header, not as an unexpected end of file. Main
// procedure 0 fails because the script has no procedures, so even the first index is out of range.
TEST(LoaderHeader, VersionsAndMagic) {
    EXPECT_EQ(loadError(header(11)), ErrorCode::InvalidHeader);
    EXPECT_EQ(loadError(header(23)), ErrorCode::InvalidHeader);
    EXPECT_EQ(loadError(header(12)), ErrorCode::NoError);
    EXPECT_EQ(loadError(header(22)), ErrorCode::NoError);
    Bytes bad = header(20);
    bad[0] = 'X';
    EXPECT_EQ(loadError(bad), ErrorCode::InvalidHeader);
    Bytes full = header(20);
    EXPECT_EQ(loadError(Bytes(full.begin(), full.end() - 1)), ErrorCode::InvalidHeader);
    EXPECT_EQ(loadError(header(20, 0, 0, 0, 0)), ErrorCode::NoMainProc);
}

// Loading and running are judged apart: without a main procedure the script still reaches Loaded,
// and it is run() that returns false.
TEST(LoaderHeader, EmptyScriptLoadsAndRunsNothing) {
    TPSExec exec;
    ASSERT_TRUE(exec.load(asText(header(20))));
    EXPECT_EQ(exec.status(), TPSStatus::Loaded);
    EXPECT_EQ(exec.mainProcNo(), kNone);
    EXPECT_FALSE(exec.run());
}

TEST(LoaderFailures, TypeTable) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing; each works on
        // the writer it is handed.
        void (*build)(ScriptWriter& w);
        ErrorCode expected;
    } cases[] = {
        {"code 0", [](ScriptWriter& w) { w.addRawType(0, {}); }, ErrorCode::InvalidType},
        {"code 15", [](ScriptWriter& w) { w.addRawType(15, {}); }, ErrorCode::InvalidType},
        {"code 19", [](ScriptWriter& w) { w.addRawType(19, {}); }, ErrorCode::InvalidType},
        {"code 26", [](ScriptWriter& w) { w.addRawType(26, {}); }, ErrorCode::InvalidType},
        {"record of no fields", [](ScriptWriter& w) { w.addRecordType({}); }, ErrorCode::UnexpectedEndOfFile},
        {"record naming itself", [](ScriptWriter& w) { w.addRecordType({0}); }, ErrorCode::OutOfRange},
        {"array of a later type", [](ScriptWriter& w) { w.addArrayType(1); }, ErrorCode::TypeMismatch},
        {"static array of a later type", [](ScriptWriter& w) { w.addStaticArrayType(3, 2); },
         ErrorCode::TypeMismatch},
        {"static array too long",
         [](ScriptWriter& w) { w.addStaticArrayType(w.addType(BaseType::U8), 0x20000000); },
         ErrorCode::UnexpectedEndOfFile},
        {"set of 257 bits", [](ScriptWriter& w) { w.addSetType(257); }, ErrorCode::TypeMismatch},
        {"class name of 256 bytes", [](ScriptWriter& w) { w.addClassType(std::string(256, 'A')); },
         ErrorCode::UnexpectedEndOfFile},
        {"procedure type of 256 bytes", [](ScriptWriter& w) { w.addProcPtrType(Bytes(256, 0)); },
         ErrorCode::UnexpectedEndOfFile},
        {"export name too long",
         [](ScriptWriter& w) {
             // The length is stored low byte first, so these four bytes claim a name of 0x40000001
             // bytes. That is refused as an invalid type, unlike the believable length in the next
             // row, which fails for lack of data.
             w.addRawType(0x80 | 5, {0x01, 0x00, 0x00, 0x40});
         },
         ErrorCode::InvalidType},
        {"export name past the end",
         [](ScriptWriter& w) {
             // Claims a name of 16 bytes and supplies none of them.
             w.addRawType(0x80 | 5, {0x10, 0x00, 0x00, 0x00});
         },
         ErrorCode::UnexpectedEndOfFile},
        {"value larger than the engine holds",
         [](ScriptWriter& w) {
             // The inner array takes 4 * 0x10000 = 262144 bytes, and 0x10000 of those make 2^34
             // bytes, more than 32 bits can count. The inner type has to be added first, since an
             // array may name only an earlier type.
             w.addStaticArrayType(w.addStaticArrayType(w.addType(BaseType::S32), 0x10000), 0x10000);
         },
         ErrorCode::InvalidType},
    };
    for (const Case& c : cases) {
        // A new writer for each row keeps type indices starting at 0, which rows such as the
        // record naming itself depend on.
        ScriptWriter w(20);
        c.build(w);
        EXPECT_EQ(loadError(w.build()), c.expected) << c.name;
    }
}

// The index rows sit exactly one past the end: with a single type, variable type 1 is refused, and
// main procedure 1 is refused in a script with no procedures.
TEST(LoaderFailures, ProceduresAndVariables) {
    struct Case {
        const char* name;
        void (*build)(ScriptWriter& w);
        ErrorCode expected;
    } cases[] = {
        {"code of length 0", [](ScriptWriter& w) { w.addProc({}); }, ErrorCode::UnexpectedEndOfFile},
        {"unknown import", [](ScriptWriter& w) { w.addImport("MISSING"); }, ErrorCode::CannotImport},
        {"variable of type count", [](ScriptWriter& w) { w.addVariable(w.addType(BaseType::S32) + 1); },
         ErrorCode::InvalidType},
        {"main procedure out of range", [](ScriptWriter& w) { w.setMainProc(1); }, ErrorCode::NoMainProc},
    };
    for (const Case& c : cases) {
        ScriptWriter w(20);
        c.build(w);
        EXPECT_EQ(loadError(w.build()), c.expected) << c.name;
    }
    // A code range outside the file.
    ScriptWriter w(20);
    w.addProc({9});
    Bytes bytes = w.build();
    // The counts and lengths already written stay as they were, so the file now promises one byte
    // more than it holds.
    bytes.pop_back();
    EXPECT_EQ(loadError(bytes), ErrorCode::UnexpectedEndOfFile);
}

TEST(LoaderImports, SpecialImportsAndCannotImportText) {
    ScriptWriter w(20);
    std::string decl = "class:TPHYSBODY|CREATE|";
    // The explicit length of 3 is needed because the text begins with a zero byte; built from a
    // plain literal it would come out empty.
    decl += std::string("\0\1\0", 3);
    w.addSpecialImport(decl);
    TPSExec exec;
    EXPECT_EQ(loadError(w.build(), &exec), ErrorCode::CannotImport);
    // The message stops after the last bar: the three binary bytes of the declaration are not part
    // of it.
    EXPECT_EQ(exec.lastErrorText(), "Cannot Import class:TPHYSBODY|CREATE|");

    struct Seen {
        int calls = 0;
    } seen;
    // The counter travels through `tag`, as the lambda captures nothing. Besides returning true,
    // an accepting handler fills in the procedure's handler and name, and both are checked after
    // the load.
    auto accept = [](TPSExec&, TPSExternalProcRec& proc, void* tag) {
        ++static_cast<Seen*>(tag)->calls;
        proc.handler = nothingNative;
        proc.name = "CREATE";
        return true;
    };
    auto refuse = [](TPSExec&, TPSExternalProcRec&, void* tag) {
        ++static_cast<Seen*>(tag)->calls;
        return false;
    };
    exec.addSpecialImport("class", accept, &seen);
    exec.addSpecialImport("other", accept, &seen);
    exec.addSpecialImport("class", refuse, &seen);  // asked first, declines
    ASSERT_TRUE(exec.load(asText(w.build()))) << exec.lastErrorText();
    // The refusing "class" handler, registered last, is asked first; then the accepting one takes
    // the import. A count of 3 would mean that "other" had been asked about a prefix that isn't
    // its own.
    EXPECT_EQ(seen.calls, 2);
    auto* proc = static_cast<TPSExternalProcRec*>(exec.proc(0));
    EXPECT_EQ(proc->name, "CREATE");
    EXPECT_EQ(proc->handler, &nothingNative);
}

// Names are compared without regard to case, so "WRITE" is a duplicate of "write" and is refused.
// The different data pointers show which registration the import was bound to.
TEST(LoaderImports, FirstRegistrationOfANameStays) {
    TPSExec exec;
    int a = 1, b = 2;
    EXPECT_TRUE(exec.registerNative("write", nothingNative, &a, nullptr));
    EXPECT_FALSE(exec.registerNative("WRITE", nothingNative, &b, nullptr));
    ScriptWriter w(20);
    w.addImport("WRITE", Bytes{0});
    ASSERT_TRUE(exec.load(asText(w.build())));
    EXPECT_EQ(static_cast<TPSExternalProcRec*>(exec.proc(0))->data1, &a);
}

TEST(LoaderExports, NamesLookupsAndTypes) {
    ScriptWriter w(20);
    uint32_t s32 = w.addType(BaseType::S32, "");
    w.addType(BaseType::Pointer);
    uint32_t set = w.addSetType(256, "TBIG");
    w.addType(BaseType::U32);
    // Braced lists are evaluated left to right, so U8 and U16 get their indices before the record
    // does. The fields are packed without padding: 1 + 4 + 2 = 7 bytes.
    uint32_t rec = w.addRecordType({w.addType(BaseType::U8), s32, w.addType(BaseType::U16)});
    w.addProc({9}, "TWIN", "-1");
    w.addProc({9}, "TWIN", "-1");
    w.addImport("TWINNATIVE");
    w.addVariable(rec, "REC");
    TPSExec exec;
    exec.registerNative("TWINNATIVE", nothingNative, nullptr, nullptr);
    ASSERT_TRUE(exec.load(asText(w.build()))) << exec.lastErrorText();
    EXPECT_EQ(exec.type(s32)->exportName, "");
    EXPECT_EQ(exec.type(set)->realSize, 32u);
    EXPECT_EQ(exec.type(rec)->realSize, 7u);
    // Of two exports with the same name the later one, index 1, is found. The import at index 2 is
    // not found by its name at all.
    EXPECT_EQ(exec.findProc("twin"), 1);
    EXPECT_EQ(exec.findProc("twinnative"), -1);
    EXPECT_EQ(exec.findVar("rec"), 0);
    EXPECT_EQ(exec.findVar("none"), -1);
    EXPECT_EQ(exec.findTypeIndex(BaseType::U32), 3);
    EXPECT_EQ(exec.findTypeIndex(BaseType::Pointer, 2), -1);
    EXPECT_EQ(exec.pointerTypeRec(), exec.type(1));
}

TEST(LoaderAttributes, ValuesAreReadByTheirType) {
    ScriptWriter w(21);
    uint32_t s32 = w.addType(BaseType::S32);
    uint32_t ext = w.addType(BaseType::Extended);
    uint32_t str = w.addType(BaseType::String);
    uint32_t pchar = w.addType(BaseType::PChar);
    // Attribute values may name only types loaded before the one they belong to.
    uint32_t holder = w.addType(BaseType::U8);
    // One third has no exact binary form, so a detour through double on the way in or out would
    // change its low bits and show in the comparison below.
    long double third = 1.0L / 3.0L;
    w.addTypeAttribute(holder, {"FIRST",
                                {AttributeValue::ofInt(s32, -5, 4),
                                 AttributeValue::ofReal(ext, third, BaseType::Extended)}});
    w.addTypeAttribute(
        holder,
        {"SECOND", {AttributeValue::ofString(str, "text"), AttributeValue::ofString(pchar, "chars")}});
    uint32_t proc = w.addProc({9});
    w.addProcAttribute(proc, {"ONPROC", {AttributeValue::ofInt(s32, 12, 4)}});
    TPSExec exec;
    int handled = 0;
    // The handler captures nothing, so it reaches the local count through this static pointer,
    // which must be set before the load.
    static int* counter = nullptr;
    counter = &handled;
    exec.registerAttributeHandler("second", [](TPSExec&, const TPSRuntimeAttribute& a) {
        ++*counter;
        return a.values.size() == 2;
    });
    ASSERT_TRUE(exec.load(asText(w.build()))) << exec.lastErrorText();
    EXPECT_EQ(handled, 1);
    const TPSRuntimeAttribute* first = exec.type(holder)->attributes.find("first");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(load<int32_t>(first->values[0].data), -5);
    long double back = loadExtended(first->values[1].data);
    // Compares just the 10 bytes that carry an extended value; the rest of a long double is
    // padding with no defined content.
    EXPECT_EQ(std::memcmp(&back, &third, 10), 0);
    const TPSRuntimeAttribute* second = exec.type(holder)->attributes.find("SECOND");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(stringView(second->values[0].data), "text");
    EXPECT_STREQ(static_cast<const char*>(loadPointer(second->values[1].data)), "chars");
    EXPECT_EQ(load<int32_t>(exec.proc(proc)->attributes.find("ONPROC")->values[0].data), 12);

    // A refusing handler fails the load; an attribute of a type with no attribute form too.
    exec.registerAttributeHandler("FIRST", [](TPSExec&, const TPSRuntimeAttribute&) { return false; });
    EXPECT_FALSE(exec.load(asText(w.build())));
    ScriptWriter bad(21);
    uint32_t rec = bad.addRecordType({bad.addType(BaseType::U8)});
    // The record is loaded before the type that carries the attribute, so its index is in range
    // and the failure comes from its kind. The next script has one type and names index 5, which
    // fails on range instead.
    bad.addTypeAttribute(bad.addType(BaseType::U8), {"X", {AttributeValue{rec, {}}}});
    EXPECT_EQ(loadError(bad.build()), ErrorCode::InvalidType);
    ScriptWriter range(21);
    range.addTypeAttribute(range.addType(BaseType::U8), {"X", {AttributeValue{5, {}}}});
    EXPECT_EQ(loadError(range.build()), ErrorCode::OutOfRange);
}

// A file using most of the format: every prefix of it must fail cleanly.
Bytes richScript() {
    ProgramBuilder p(21);
    uint32_t rec = p.w.addRecordType({p.tU8, p.tString, p.tVariant}, "TREC");
    uint32_t arr = p.w.addArrayType(rec);
    p.w.addStaticArrayType(p.tS32, 4);
    p.w.addSetType(9);
    p.w.addClassType("TOBJ");
    p.w.addProcPtrType({0, 1});
    p.w.addTypeAttribute(
        rec, {"ATTR", {AttributeValue::ofInt(p.tS32, 7, 4), AttributeValue::ofString(p.tString, "v")}});
    p.w.addImport("NATIVE", Bytes{0, 1});
    uint32_t g = p.w.addVariable(arr, "ITEMS");
    p.w.addVariable(p.tS32);
    CodeWriter c;
    // Adds 1 to the second variable, the integer declared after ITEMS, so that running the script
    // does some work.
    c.calc(CalcOp::Add, Op::global(g + 1), p.s32(1));
    c.ret();
    uint32_t main = p.w.addProc(c.finish(), "MAIN", "-1");
    p.w.addProcAttribute(main, {"P", {AttributeValue::ofInt(p.tU8, 1, 1)}});
    p.w.setMainProc(main);
    return p.w.build();
}

// One engine takes all the prefixes, from empty to one byte short, so every failure must also
// leave it fit for the next load. The full script is loaded and run first, to prove that cutting
// it is what makes the prefixes fail.
TEST(LoaderTruncation, EveryPrefixFailsWithAnError) {
    Bytes full = richScript();
    TPSExec exec;
    exec.registerNative("NATIVE", nothingNative, nullptr, nullptr);
    ASSERT_TRUE(exec.load(asText(full))) << exec.lastErrorText();
    ASSERT_TRUE(exec.run());
    for (std::size_t size = 0; size < full.size(); ++size) {
        Bytes prefix(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(size));
        EXPECT_FALSE(exec.load(asText(prefix))) << size;
        EXPECT_NE(exec.lastErrorCode(), ErrorCode::NoError) << size;
        EXPECT_EQ(exec.status(), TPSStatus::NotLoaded);
    }
    // Nothing of the failed attempts is left behind.
    ASSERT_TRUE(exec.load(asText(full)));
    // Two globals, as in one copy of the script: nothing has piled up over the repeated loads.
    EXPECT_EQ(exec.globalCount(), 2u);
    EXPECT_EQ(exec.findVar("ITEMS"), 0);
}

TEST(LoaderLifetime, LoadRunAndClearGiveEveryBlockBack) {
    Bytes full = richScript();
    // The engine lives inside the lambda, so its destructor has run before the arena is measured.
    // Within a cycle, globals are reset after a run and a loaded script is replaced by a second
    // load, so a block lost on any of these paths shows up as growth.
    auto cycle = [&] {
        TPSExec exec;
        exec.registerNative("NATIVE", nothingNative, nullptr, nullptr);
        ASSERT_TRUE(exec.load(asText(full)));
        ASSERT_TRUE(exec.run());
        exec.resetGlobals();
        ASSERT_TRUE(exec.load(asText(full)));  // loading again replaces everything
    };
    cycle();  // first use sets up the arena's own constant texts
    std::size_t before = arenaBytesInUse();
    cycle();
    EXPECT_EQ(arenaBytesInUse(), before);
}

}  // namespace
}  // namespace kx::script
