/*
 * Turns host registry entries into compiler types and remembers them, so that a declared name
 * keeps one type object. Name lookups meet in resolve, which tries the predefined types, the
 * cache, the host classes and then the declared records and types, handing the last two to
 * buildType. buildType and signature call back into resolve for the types a declaration mentions,
 * and a shared depth counter bounds that recursion. A failed lookup comes back as null or false
 * and is not cached, so it is tried again the next time.
 */
#include "compiler/host_names.h"

#include "script/name_hash.h"

namespace kx::compiler {

const HostClass* HostNames::classOf(const script::ClassEntry* entry) {
    if (!entry) return nullptr;
    auto it = classes_.find(entry);
    if (it != classes_.end()) return it->second.get();
    auto cls = std::make_unique<HostClass>();
    HostClass* c = cls.get();
    // The entry goes into the map before the parent is resolved. The map owns the object through a
    // unique_ptr, so c stays valid even if the recursive call below makes the table rehash.
    classes_[entry] = std::move(cls);
    c->entry = entry;
    c->name = entry->name;
    // A class without a parent passes null here, which classOf answers with null; that ends the
    // walk up the ancestors.
    c->parent = classOf(entry->parent);
    Type* t = types_.make(TypeKind::Class, BaseType::Class, entry->name);
    t->exportName = entry->name;
    t->hostClass = c;
    c->type = t;
    return c;
}

const HostClass* HostNames::hostClass(const std::string& upper) {
    return classOf(registry_.findClass(upper));
}

const HostConstant* HostNames::constant(const std::string& upper) {
    auto it = constants_.find(upper);
    if (it != constants_.end()) return &it->second;
    const script::ConstantEntry* entry = registry_.findConstant(upper);
    if (!entry) return nullptr;
    std::string error;
    const Type* t = resolve(entry->type, error);
    // A constant whose declared type is missing or unknown still gets a type, chosen by what its
    // value holds: string, Double for a long double, otherwise Integer. The message from resolve
    // is dropped.
    if (!t) {
        if (std::holds_alternative<std::string>(entry->value))
            t = types_.string();
        else if (std::holds_alternative<long double>(entry->value))
            t = types_.double_();
        else
            t = types_.integer();
    }
    // Elements of an unordered_map stay in place when it grows, so the returned pointer outlives
    // later insertions.
    return &(constants_[upper] = HostConstant{t, entry});
}

bool HostNames::enumValue(const std::string& upper, const Type*& type, int64_t& ordinal) {
    // The value names of the host's enumerations are indexed on first use; later calls go straight
    // to the map. emplace keeps an existing entry, so a value name found in two enumerations
    // belongs to the one registered first.
    if (!enumValuesScanned_) {
        enumValuesScanned_ = true;
        for (const script::TypeEntry& t : registry_.types()) {
            if (t.decl.form != script::TypeForm::Enumeration) continue;
            for (size_t k = 0; k < t.decl.enumNames.size(); ++k)
                enumValues_.emplace(script::upperName(t.decl.enumNames[k]),
                                    std::make_pair(t.name, static_cast<int64_t>(k)));
        }
    }
    auto it = enumValues_.find(upper);
    if (it == enumValues_.end()) return false;
    type = this->type(it->second.first);
    ordinal = it->second.second;
    return type != nullptr;
}

const Type* HostNames::type(const std::string& upper) {
    auto it = typeCache_.find(upper);
    if (it != typeCache_.end()) return it->second;
    std::string error;
    script::TypeRef ref;
    ref.name = upper;
    return resolve(ref, error);
}

const Type* HostNames::resolve(const script::TypeRef& ref, std::string& error) {
    if (ref.name.empty()) return nullptr;
    std::string upper = ref.key();
    if (ref.openArray) {
        if (upper == "CONST") return types_.arrayOfConst();
        // The element reference is a fresh one without the openArray flag, so the recursive call
        // resolves the plain type instead of coming back here.
        script::TypeRef element;
        element.name = ref.name;
        const Type* el = resolve(element, error);
        return el ? types_.openArrayOf(el) : nullptr;
    }
    if (const Type* t = types_.predefined(upper)) return t;
    auto it = typeCache_.find(upper);
    if (it != typeCache_.end()) return it->second;
    if (const HostClass* c = hostClass(upper)) return typeCache_[upper] = c->type;
    // Declarations may refer to each other; a bound on the depth stops a cycle.
    if (depth_ > 32) {
        error = "host type '" + ref.name + "' refers to itself";
        return nullptr;
    }
    // Counts nested buildType calls. It must come down again on failure as well as success, or
    // later unrelated lookups would run into the bound.
    ++depth_;
    const Type* result = nullptr;
    if (const script::RecordEntry* rec = registry_.findRecord(upper)) {
        result = buildType(upper, rec->decl, error);
    } else if (const script::TypeEntry* te = registry_.findType(upper)) {
        result = buildType(upper, te->decl, error);
    } else {
        error = "unknown host type '" + ref.name + "'";
    }
    --depth_;
    if (result) typeCache_[upper] = result;
    return result;
}

const Type* HostNames::buildType(const std::string& upper, const script::TypeDecl& decl, std::string& error) {
    using script::TypeForm;
    switch (decl.form) {
        case TypeForm::Alias:
            // An alias gets no type of its own: it shares the target's, which resolve then also
            // caches under the alias name.
            return resolve(decl.target, error);
        case TypeForm::Record: {
            Type* t = types_.make(TypeKind::Record, BaseType::Record, upper);
            t->exportName = upper;
            for (const script::FieldDecl& f : decl.fields) {
                const Type* ft = resolve(f.type, error);
                if (!ft) return nullptr;
                t->fields.push_back({f.name, script::upperName(f.name), ft});
            }
            return t;
        }
        case TypeForm::Enumeration: {
            Type* t = types_.make(TypeKind::Enum, BaseType::U8, upper);
            t->enumNames = decl.enumNames;
            t->low = 0;
            t->high = static_cast<int64_t>(decl.enumNames.size()) - 1;
            // 256 names give a high of 255 and still fit a byte; the 257th makes the base U16.
            if (t->high > 255) t->base = BaseType::U16;
            return t;
        }
        case TypeForm::Set: {
            const Type* el = resolve(decl.target, error);
            if (!el) return nullptr;
            // Ordinals must lie in 0..255 because a set constant has 32 bytes, one bit per
            // ordinal. An enumeration of three values has a high of 2 and so gives setBits 3.
            if (!el->isOrdinal() || el->high > 255 || el->low < 0) {
                error = "host set type '" + upper + "' has an unsuitable element type";
                return nullptr;
            }
            Type* t = types_.make(TypeKind::Set, BaseType::Set, upper);
            t->element = el;
            t->setBits = static_cast<uint32_t>(el->high + 1);
            return t;
        }
        case TypeForm::StaticArray: {
            const Type* el = resolve(decl.target, error);
            if (!el) return nullptr;
            Type* t = types_.make(TypeKind::StaticArray, BaseType::StaticArray, upper);
            t->element = el;
            t->low = decl.low;
            t->high = decl.high;
            t->indexType = types_.integer();
            return t;
        }
        case TypeForm::DynamicArray: {
            const Type* el = resolve(decl.target, error);
            return el ? types_.dynArrayOf(el) : nullptr;
        }
        case TypeForm::Procedure: {
            Type* t = types_.make(TypeKind::ProcType, BaseType::ProcPtr, upper);
            t->sig = std::make_unique<Signature>();
            // A declaration without a routine leaves an empty signature: no parameters and no
            // result.
            if (decl.procedure && !signature(*decl.procedure, *t->sig, error)) return nullptr;
            return t;
        }
        case TypeForm::Class: {
            if (const HostClass* c = hostClass(upper)) return c->type;
            error = "unknown host class '" + upper + "'";
            return nullptr;
        }
    }
    return nullptr;
}

bool HostNames::signature(const script::RoutineDecl& decl, Signature& out, std::string& error) {
    for (const script::ParamDecl& p : decl.params) {
        ParamInfo info;
        info.name = p.name;
        info.upper = script::upperName(p.name);
        info.mode = p.byReference()                      ? PassMode::Var
                    : p.mode == script::ParamMode::Const ? PassMode::Const
                                                         : PassMode::Value;
        std::string err;
        info.type = resolve(p.type, err);
        // A null type is an error only if the parameter names one; an untyped parameter is kept
        // with a null type. Parameters are appended, so out should arrive empty.
        if (!info.type && !p.type.name.empty()) {
            error = err;
            return false;
        }
        out.params.push_back(std::move(info));
    }
    if (decl.result) {
        out.result = resolve(*decl.result, error);
        if (!out.result) return false;
    }
    return true;
}

}  // namespace kx::compiler
