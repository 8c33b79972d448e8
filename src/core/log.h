// The player's log as every subsystem sees it: one call per line, optionally tagged with the name of
// the part that speaks ("GL: ...", "Sound: ..."). The host hands a Log to each registration; a
// default-constructed Log writes nothing, so engine code and tests can log unconditionally.
#pragma once

#include <functional>
#include <string_view>

namespace kx::core {

class Log {
  public:
    using Sink = std::function<void(std::string_view line)>;

    Log() = default;
    explicit Log(Sink sink) : sink_(std::move(sink)) {}

    bool enabled() const { return static_cast<bool>(sink_); }

    // One line as it is.
    void line(std::string_view text) const {
        if (sink_) sink_(text);
    }
    // "TAG: text".
    void tagged(std::string_view tag, std::string_view text) const;

  private:
    Sink sink_;
};

}  // namespace kx::core
