// The host registry's tables and lookups.
#include "script/bridge/registry.h"

#include <limits>

namespace kx::script {

// The comparison is exact, so the caller must already have upper-cased the name; the Registry
// lookups do that folding themselves, this one does not.
const ClassMember* ClassEntry::ownMember(std::string_view memberName) const {
    for (auto it = members.rbegin(); it != members.rend(); ++it) {
        if (it->name == memberName) return &*it;
    }
    return nullptr;
}

// A member of a derived class hides an ancestor's member of the same name, because the walk stops
// at the first hit. The walk ends because addClass only takes an entry that already exists as
// parent, so the chain cannot loop.
const ClassMember* ClassEntry::findMember(std::string_view memberName) const {
    for (const ClassEntry* entry = this; entry != nullptr; entry = entry->parent) {
        if (const ClassMember* member = entry->ownMember(memberName)) return member;
    }
    return nullptr;
}

// Classes are compared by address, so both must be entries of the same registry, not copies.
bool ClassEntry::inheritsFrom(const ClassEntry& other) const {
    for (const ClassEntry* entry = this; entry != nullptr; entry = entry->parent) {
        if (entry == &other) return true;
    }
    return false;
}

// The position must be the table's size before the append, and the caller must append the entry
// right after a true result. With two functions stored, the third claims position 2 and then lands
// there.
bool Registry::claimName(std::unordered_map<std::string, std::size_t>& index, const std::string& name,
                         std::size_t position, std::string_view what) {
    if (!index.emplace(name, position).second) {
        problems_.push_back(std::string(what) + " " + name + " is registered twice; the first stays");
        return false;
    }
    return true;
}

Registry& Registry::native(std::string_view name, TPSProcHandler handler, void* data,
                           std::string_view declaration) {
    addFunction(name, {}, declaration, handler, data);
    return *this;
}

// The declaration is parsed before the name is claimed, so one that fails to parse leaves the name
// free for a later registration.
void Registry::addFunction(std::string_view name, NativeBinding binding, std::string_view declaration,
                           TPSProcHandler rawHandler, void* rawData) {
    FunctionEntry entry{upperName(name), {}, std::move(binding), rawHandler, rawData};
    try {
        entry.decl = parseRoutine(declaration);
    } catch (const DeclarationError& error) {
        problems_.push_back("function " + entry.name + ": " + error.what());
        return;
    }
    if (!claimName(functionIndex_, entry.name, functions_.size(), "function")) return;
    functions_.push_back(std::move(entry));
}

void Registry::addRecord(std::string_view name, std::string_view declaration, std::size_t size,
                         const std::type_info& cppType) {
    // The sequence number is used up even when the record is rejected below. Gaps are possible,
    // but the order among records and types holds.
    RecordEntry entry{upperName(name), {}, size, &cppType, typeSequence_++};
    try {
        entry.decl = parseTypeDecl(declaration);
    } catch (const DeclarationError& error) {
        problems_.push_back("record " + entry.name + ": " + error.what());
        return;
    }
    if (entry.decl.form != TypeForm::Record) {
        problems_.push_back("record " + entry.name + ": the declaration is not a record");
        return;
    }
    if (typeIndex_.count(entry.name) != 0 || !claimName(recordIndex_, entry.name, records_.size(), "type")) {
        return;
    }
    records_.push_back(std::move(entry));
}

Registry& Registry::type(std::string_view name, std::string_view declaration) {
    TypeEntry entry{upperName(name), {}, typeSequence_++};
    try {
        entry.decl = parseTypeDecl(declaration);
    } catch (const DeclarationError& error) {
        problems_.push_back("type " + entry.name + ": " + error.what());
        return *this;
    }
    // Records and types share their names but have separate indexes, so claimName on typeIndex_
    // alone would miss a record of this name.
    if (recordIndex_.count(entry.name) != 0) {
        problems_.push_back("type " + entry.name + " is registered twice; the first stays");
        return *this;
    }
    if (claimName(typeIndex_, entry.name, types_.size(), "type")) types_.push_back(std::move(entry));
    return *this;
}

// Picks the first of Integer, Cardinal and Int64 that holds the value: 2147483647 gives Integer,
// 2147483648 gives Cardinal and 4294967296 gives Int64.
std::string_view Registry::defaultIntegerType(std::int64_t value) {
    if (value >= std::numeric_limits<std::int32_t>::min() &&
        value <= std::numeric_limits<std::int32_t>::max()) {
        return "Integer";
    }
    // Without the test for a positive value, -3000000000, which is too low for Integer, would pass
    // the upper bound and become a Cardinal.
    if (value > 0 && value <= std::numeric_limits<std::uint32_t>::max()) return "Cardinal";
    return "Int64";
}

void Registry::addConstant(std::string_view name, std::variant<std::int64_t, long double, std::string> value,
                           std::string_view typeName) {
    ConstantEntry entry{upperName(name), TypeRef{std::string(typeName)}, std::move(value)};
    if (claimName(constantIndex_, entry.name, constants_.size(), "constant"))
        constants_.push_back(std::move(entry));
}

// The returned pointer stays valid while more classes are added, since a deque does not move its
// elements when it grows at the end. Builders, parent links and ClassMember::owner rely on this.
ClassEntry* Registry::addClass(std::string_view name, const std::type_info& cppType,
                               const std::type_info* parentType, bool (*isInstance)(const core::TObject&)) {
    const std::string key = upperName(name);
    if (auto found = classIndex_.find(key); found != classIndex_.end()) {
        // Adding a class again gives the existing entry, so members can be added later.
        return &classes_[found->second];
    }
    ClassEntry entry;
    entry.name = key;
    entry.cppType = &cppType;
    entry.isInstance = isInstance;
    if (parentType != nullptr) {
        auto parent = classByType_.find(std::type_index(*parentType));
        // The class is still added, but without a parent, so findMember and inheritsFrom stop at
        // it.
        if (parent == classByType_.end()) {
            problems_.push_back("class " + key + ": its parent class is not registered");
        } else {
            entry.parent = &classes_[parent->second];
        }
    }
    // Both indexes take the size before the append, which is the new entry's position. If the C++
    // type is already registered under another name, emplace keeps the first mapping.
    classIndex_.emplace(key, classes_.size());
    classByType_.emplace(std::type_index(cppType), classes_.size());
    classes_.push_back(std::move(entry));
    return &classes_.back();
}

// Either appends exactly one member or leaves the list unchanged. ClassBuilder::nullSafeMethod
// compares the list's size before and after to know whether the last member is the one to mark.
void Registry::addMember(ClassEntry& entry, MemberKind kind, std::string_view name, NativeBinding call,
                         NativeBinding write, std::string_view declaration) {
    ClassMember member{kind, upperName(name), {}, std::move(call), std::move(write), &entry};
    try {
        member.decl = parseRoutine(declaration);
    } catch (const DeclarationError& error) {
        problems_.push_back("member " + entry.name + "." + member.name + ": " + error.what());
        return;
    }
    // Only the class's own members count as duplicates, so a derived class can register a name its
    // ancestor has, as constructors need.
    if (entry.ownMember(member.name) != nullptr) {
        problems_.push_back("member " + entry.name + "." + member.name +
                            " is registered twice; the first stays");
        return;
    }
    entry.members.push_back(std::move(member));
}

namespace {

// Stored positions stay correct because the tables only grow at the end.
template <typename Entry>
const Entry* findIn(const std::deque<Entry>& table, const std::unordered_map<std::string, std::size_t>& index,
                    std::string_view name) {
    auto found = index.find(upperName(name));
    return found == index.end() ? nullptr : &table[found->second];
}

}  // namespace

const FunctionEntry* Registry::findFunction(std::string_view name) const {
    return findIn(functions_, functionIndex_, name);
}
const RecordEntry* Registry::findRecord(std::string_view name) const {
    return findIn(records_, recordIndex_, name);
}
const TypeEntry* Registry::findType(std::string_view name) const {
    return findIn(types_, typeIndex_, name);
}
const ConstantEntry* Registry::findConstant(std::string_view name) const {
    return findIn(constants_, constantIndex_, name);
}
const ClassEntry* Registry::findClass(std::string_view name) const {
    return findIn(classes_, classIndex_, name);
}

// Matches the exact C++ type: a class that is not registered itself gives null, even when its base
// class is registered.
const ClassEntry* Registry::findClass(const std::type_info& cppType) const {
    auto found = classByType_.find(std::type_index(cppType));
    return found == classByType_.end() ? nullptr : &classes_[found->second];
}

}  // namespace kx::script
