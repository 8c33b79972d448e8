/*
 * Holds the hook in a function-local static, created on first use, so it can be set whatever order
 * other statics are initialised in.
 */
#include "mesh/progress_hook.h"

#include <utility>

namespace kx::mesh {

namespace {

ProgressHook& hook() {
    static ProgressHook instance;
    return instance;
}

}  // namespace

void setProgressHook(ProgressHook h) {
    hook() = std::move(h);
}

void reportProgress(std::int32_t minimum, std::int32_t maximum, std::int32_t position, std::string_view text) {
    if (hook()) hook()(minimum, maximum, position, text);
}

}  // namespace kx::mesh
