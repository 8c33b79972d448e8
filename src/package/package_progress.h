// The load progress report shown while a large section (the scene) is decompressed. `TProgress`
// hooks itself into a decompression stream and hands the display a ready text after every
// decompression step; how the text is shown is the display's business.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "package/package_stream.h"

namespace kx::package {

// "<decimal byte count> bytes processed".
std::string progressText(std::uint64_t bytesProcessed);

class TProgress {
  public:
    using Display = std::function<void(std::uint64_t bytesProcessed, const std::string& text)>;

    // `stream` must outlive this object; the destructor unhooks it again.
    TProgress(DecompressionStream& stream, Display display);
    TProgress(const TProgress&) = delete;
    TProgress& operator=(const TProgress&) = delete;
    ~TProgress();

  private:
    DecompressionStream& stream_;
};

}  // namespace kx::package
