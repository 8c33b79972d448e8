// TPersistent's default assignment: only classes that know the source copy anything.
#include "script/builtins/tobject.h"

#include "script/errors.h"

namespace kx::script::builtins {

void TPersistent::Assign(TPersistent* source) {
    if (source == this) return;
    throw EScriptError(source == nullptr ? "Cannot assign nil" : "Cannot assign this source");
}

}  // namespace kx::script::builtins
