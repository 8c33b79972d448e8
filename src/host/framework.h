// TFormFramework: the script's window onto the host for everything that is not geometry,
// rendering, physics or sound: buffer swaps and frame timing, the stopwatch, DELAY, message
// processing, key state, the random generator, display modes, the main window's properties and
// actions, the interval timer and the log.
//
// One instance per process, created at start-up and registered method by method
// (register_framework.cpp). The script event procedures are connected by ScriptEvents.
#pragma once

#include "host/application.h"
#include "host/frame_random.h"
#include "host/log_file.h"
#include "script/exec.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace kx::host {

class TFormFramework {
  public:
    // Becomes the framework the registered natives act on (currentFramework) until destroyed.
    TFormFramework(Application& application, script::TPSExec& engine, LogFile log);
    ~TFormFramework();
    TFormFramework(const TFormFramework&) = delete;
    TFormFramework& operator=(const TFormFramework&) = delete;

    Application& application() { return application_; }
    TformGL& form() { return application_.form(); }
    script::TPSExec& engine() { return engine_; }
    const LogFile& log() const { return log_; }
    void setLog(LogFile log) { log_ = std::move(log); }

    // Both the last-swap time and the stopwatch start from now (the end of start-up).
    void resetCounters();

    // --- frame timing and messages ---
    void SWAPBUFFERS();
    double LASTFRAMETIME() const { return lastFrameTime_; }
    void STARTTIMER();
    double QUERYTIMER() const;
    // Processes messages and sleeps 1 ms at least once, until `seconds` have passed.
    void DELAY(double seconds);
    void PROCESSMESSAGES() { application_.processMessages(); }
    void DISABLEAUTOPROCESS();
    void ENABLEAUTOPROCESS();
    void TERMINATE() { application_.terminate(); }
    void WRITELN(const std::string& line) const { log_.WRITELN(line); }
    std::string RESOURCEFILE(const std::string& name);

    // --- keys (indexed by the low byte of the virtual-key code) ---
    bool KEYDOWN(std::uint8_t key) const { return keyDown_[key] != 0; }
    bool KEYPRESSED(std::uint8_t key);
    // The window's own key handlers: the tables change before any script handler runs.
    void keyWentDown(std::uint16_t key);
    void keyWentUp(std::uint16_t key);

    // --- random generator ---
    void SETRANDSEED(std::int32_t seed) { random_.setSeed(seed); }
    double RANDOM() { return random_.random(); }
    std::int32_t RANDINT(std::int32_t n) { return random_.randInt(n); }

    // --- display modes ---
    bool CHANGEDISPLAYSETTINGS(std::int32_t width, std::int32_t height, std::int32_t bitsPerPixel,
                               std::int32_t frequency);
    void RESETDISPLAYSETTINGS();
    bool displayChanged() const { return displayChanged_; }

    // --- the border style: a change recreates the OpenGL context ---
    std::uint8_t FORMBORDERSTYLE() { return static_cast<std::uint8_t>(form().borderStyle()); }
    void FORMSETBORDERSTYLE(std::uint8_t style);

    // --- the interval timer ---
    void TIMERENABLE() { application_.timer().setEnabled(true); }
    void TIMERDISABLE() { application_.timer().setEnabled(false); }
    bool TIMERISENABLED() { return application_.timer().enabled(); }
    void TIMERSETINTERVAL(std::int32_t milliseconds) { application_.timer().setInterval(milliseconds); }
    std::int32_t TIMERGETINTERVAL() { return application_.timer().interval(); }

    // --- hooks of the player around each presented frame ---
    std::function<void()>& beforePresent() { return beforePresent_; }
    std::function<void()>& afterPresent() { return afterPresent_; }
    std::function<std::string(std::string_view)>& resourceResolver() { return resourceResolver_; }

  private:
    Application& application_;
    script::TPSExec& engine_;
    LogFile log_;
    script::TPSRunLineHook savedHook_;
    void* savedHookData_;
    const std::atomic<bool>* savedHookDue_;
    double lastFrameTime_ = 0.01;
    std::int64_t lastSwapCounter_ = 0;
    std::int64_t timerStartCounter_ = 0;
    std::array<std::uint8_t, 256> keyPressed_{};
    std::array<std::uint8_t, 256> keyDown_{};
    bool displayChanged_ = false;
    FrameRandom random_;
    std::function<void()> beforePresent_;
    std::function<void()> afterPresent_;
    std::function<std::string(std::string_view)> resourceResolver_;
};

}  // namespace kx::host
