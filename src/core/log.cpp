/*
 * Joins tag and text first, so the sink gets a tagged line in one call.
 */
#include "core/log.h"

#include <string>

namespace kx::core {

void Log::tagged(std::string_view tag, std::string_view text) const {
    if (!sink_) return;
    std::string joined;
    joined.reserve(tag.size() + 2 + text.size());
    joined.append(tag).append(": ").append(text);
    sink_(joined);
}

}  // namespace kx::core
