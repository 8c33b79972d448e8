// The set of native procedures that exist, against which procedure values are checked.
#include "script/bridge/native_procedure.h"

#include <unordered_set>

namespace kx::script {
namespace {

std::unordered_set<const void*>& liveProcedures() {
    static std::unordered_set<const void*> live;
    return live;
}

const char kCodeWord = 0;

}  // namespace

NativeProcedure::NativeProcedure(NativeBinding binding) : binding_(std::move(binding)) {
    liveProcedures().insert(this);
}

NativeProcedure::~NativeProcedure() {
    liveProcedures().erase(this);
}

NativeProcedure* NativeProcedure::fromWords(const void* object, const void* code) {
    if (code != codeWord() || liveProcedures().count(object) == 0) return nullptr;
    return static_cast<NativeProcedure*>(const_cast<void*>(object));
}

const void* NativeProcedure::codeWord() {
    return &kCodeWord;
}

}  // namespace kx::script
