// --screenshot: the last frame the script presented, written as a PNG file at the end of the run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kx::host {

class Screenshot {
  public:
    // Reads the back buffer of the current context; called just before a frame is presented
    // (after the swap the back buffer is undefined).
    void capture(int width, int height);
    bool empty() const { return pixels_.empty(); }
    // False when nothing was captured or the file cannot be written.
    bool writePng(const std::string& path) const;

  private:
    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint8_t> pixels_;  // RGBA, bottom row first as OpenGL reads them
};

}  // namespace kx::host
