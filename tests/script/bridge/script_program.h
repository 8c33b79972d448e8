// A small builder of compiled scripts for bridge and built-in tests: globals with initial
// values, calls of imported natives with value and by-reference arguments, and a run through
// an executer that has the built-ins and a registry attached.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "script/bridge/host_bridge.h"
#include "script/bridge/registry.h"
#include "script/bridge/value_io.h"
#include "script/builtins/core_builtins.h"
#include "script/builtins/register_builtins.h"
#include "script/exec.h"
#include "script/values.h"
#include "script/writer.h"

namespace kx::script::testing {

struct CallArg {
    CodeOperand operand;
    bool byReference = false;
};

inline CallArg value(CodeOperand operand) {
    return CallArg{std::move(operand), false};
}
inline CallArg reference(uint32_t global) {
    return CallArg{CodeOperand::global(global), true};
}

class ScriptProgram {
  public:
    ScriptProgram() { pointer = w.addType(BaseType::Pointer); }

    uint32_t type(BaseType base, std::optional<std::string> exportName = std::nullopt) {
        return w.addType(base, std::move(exportName));
    }
    uint32_t global(uint32_t typeNo, std::optional<std::string> exportName = std::nullopt) {
        return w.addVariable(typeNo, std::move(exportName));
    }
    uint32_t global(uint32_t typeNo, CodeOperand initial) {
        const uint32_t g = w.addVariable(typeNo);
        main.assign(CodeOperand::global(g), initial);
        return g;
    }
    // An import by name with its declaration bytes.
    uint32_t import(const std::string& name, bool hasResult, const std::vector<bool>& byRef) {
        return w.addImport(name, ScriptWriter::importDeclaration(hasResult, byRef));
    }
    // "class:CLASS|MEMBER|" followed by the tail bytes.
    uint32_t classImport(const std::string& head, const Bytes& tail) {
        std::string decl = "class:" + head + "|";
        decl.append(tail.begin(), tail.end());
        return w.addSpecialImport(decl);
    }
    // Pushes the arguments (last first), a pointer to the result global when given, calls, pops.
    void call(CodeWriter& code, uint32_t procNo, const std::vector<CallArg>& args,
              std::optional<uint32_t> result = std::nullopt) {
        for (auto it = args.rbegin(); it != args.rend(); ++it) {
            if (it->byReference)
                code.pushVar(it->operand);
            else
                code.push(it->operand);
        }
        if (result) code.pushVar(CodeOperand::global(*result));
        code.call(procNo);
        for (std::size_t i = 0; i < args.size() + (result ? 1 : 0); ++i)
            code.pop();
    }
    void call(uint32_t procNo, const std::vector<CallArg>& args,
              std::optional<uint32_t> result = std::nullopt) {
        call(main, procNo, args, result);
    }

    // Finishes main, loads the script into an executer with the built-ins plus `registry`.
    bool load(Registry& registry) {
        main.ret();
        w.setMainProc(w.addProc(main.finish()));
        registerCoreBuiltins(exec);  // as the executer has them from its creation
        if (registry.findClass("TOBJECT") == nullptr) registerBuiltins(registry);
        bridge = std::make_unique<HostBridge>(exec, registry);
        const Bytes bytes = w.build();
        return exec.load(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }
    bool run(Registry& registry) { return load(registry) && exec.run(); }

    TPSCell* cell(uint32_t g) { return exec.global(g); }
    std::string text(uint32_t g) { return readString(cell(g)->data(), cell(g)->type); }
    int64_t integer(uint32_t g) { return readS64(cell(g)->data(), cell(g)->type); }
    long double real(uint32_t g) { return readReal(cell(g)->data(), cell(g)->type); }
    // The live object a Class global references (null for nil and for a freed object).
    core::TObject* object(uint32_t g) { return core::liveObject(loadObjectRef(cell(g)->data())); }

    ScriptWriter w;
    CodeWriter main;
    uint32_t pointer = 0;
    TPSExec exec;
    std::unique_ptr<HostBridge> bridge;
};

}  // namespace kx::script::testing
