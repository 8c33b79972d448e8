// The host's names as the compiler sees them: functions, classes, record and other types and
// constants from the registry, with their Pascal declarations turned into compiler types.
#pragma once

#include <string>
#include <unordered_map>

#include "compiler/types.h"
#include "script/bridge/registry.h"

namespace kx::compiler {

struct HostClass {
    const script::ClassEntry* entry = nullptr;
    const HostClass* parent = nullptr;
    const Type* type = nullptr;
    std::string name;  // as registered (upper case)

    bool inheritsFrom(const HostClass* other) const {
        for (const HostClass* c = this; c; c = c->parent)
            if (c == other) return true;
        return false;
    }
};

struct HostConstant {
    const Type* type = nullptr;
    const script::ConstantEntry* entry = nullptr;
};

class HostNames {
  public:
    HostNames(const script::Registry& registry, TypeTable& types) : registry_(registry), types_(types) {}

    // Each answers null when the host has no such name (names in upper case).
    const script::FunctionEntry* function(const std::string& upper) const {
        return registry_.findFunction(upper);
    }
    const HostClass* hostClass(const std::string& upper);
    const HostClass* classOf(const script::ClassEntry* entry);
    const Type* type(const std::string& upper);
    const HostConstant* constant(const std::string& upper);
    // A value name of a host enumeration (ecCustomError of TErrorCode): its type and ordinal.
    bool enumValue(const std::string& upper, const Type*& type, int64_t& ordinal);

    // The compiler type of a type reference in a host declaration; null (with `error` set) when
    // the name is unknown. An empty name is an untyped parameter and gives null without error.
    const Type* resolve(const script::TypeRef& ref, std::string& error);
    // Parameters and result of a host routine.
    bool signature(const script::RoutineDecl& decl, Signature& out, std::string& error);

  private:
    const Type* buildType(const std::string& upper, const script::TypeDecl& decl, std::string& error);

    const script::Registry& registry_;
    TypeTable& types_;
    std::unordered_map<std::string, const Type*> typeCache_;
    std::unordered_map<const script::ClassEntry*, std::unique_ptr<HostClass>> classes_;
    std::unordered_map<std::string, HostConstant> constants_;
    int depth_ = 0;
    std::unordered_map<std::string, std::pair<std::string, int64_t>> enumValues_;  // value -> type name
    bool enumValuesScanned_ = false;
};

}  // namespace kx::compiler
