// The progress hook: one process-wide procedure (minimum, maximum, position, text) that long mesh
// operations call as they go (compaction, frame bounds). It does nothing unless set.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

namespace kx::mesh {

using ProgressHook =
    std::function<void(std::int32_t minimum, std::int32_t maximum, std::int32_t position, std::string_view text)>;

// An empty function clears the hook.
void setProgressHook(ProgressHook hook);
void reportProgress(std::int32_t minimum, std::int32_t maximum, std::int32_t position, std::string_view text);

}  // namespace kx::mesh
