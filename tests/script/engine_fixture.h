// Shared set-up for the engine tests: a script writer with the usual type table of compiled
// scripts (a Pointer type first), and helpers that load and run what was written.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "script/exec.h"
#include "script/value_access.h"
#include "script/writer.h"

namespace kx::script::test {

struct ProgramBuilder {
    explicit ProgramBuilder(uint32_t version = 22) : w(version) {
        tPointer = w.addType(BaseType::Pointer);
        tU8 = w.addType(BaseType::U8);
        tS8 = w.addType(BaseType::S8);
        tU16 = w.addType(BaseType::U16);
        tS16 = w.addType(BaseType::S16);
        tU32 = w.addType(BaseType::U32);
        tS32 = w.addType(BaseType::S32);
        tS64 = w.addType(BaseType::S64);
        tSingle = w.addType(BaseType::Single);
        tDouble = w.addType(BaseType::Double);
        tExtended = w.addType(BaseType::Extended);
        tString = w.addType(BaseType::String);
        tChar = w.addType(BaseType::Char);
        tVariant = w.addType(BaseType::Variant);
        tCurrency = w.addType(BaseType::Currency);
        tPChar = w.addType(BaseType::PChar);
    }
    CodeOperand s32(int32_t v) const { return CodeOperand::constant(tS32, v); }
    CodeOperand u8(uint8_t v) const { return CodeOperand::constant(tU8, v); }
    CodeOperand str(std::string_view s) const { return CodeOperand::constantString(tString, s); }
    // Sets the code as the main procedure and answers the bytes.
    Bytes withMain(const CodeWriter& code) {
        w.setMainProc(w.addProc(code.finish()));
        return w.build();
    }

    ScriptWriter w;
    uint32_t tPointer, tU8, tS8, tU16, tS16, tU32, tS32, tS64, tSingle, tDouble, tExtended, tString, tChar,
        tVariant, tCurrency, tPChar;
};

inline std::string_view asText(const Bytes& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

inline int32_t globalS32(const TPSExec& exec, uint32_t n) {
    return load<int32_t>(exec.global(n)->data());
}

}  // namespace kx::script::test
