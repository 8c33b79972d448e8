/*
 * Carries out the framework calls that take more than a plain forward to the form: frame timing,
 * the stopwatch, delays, key state and display modes. Times are differences between counter
 * readings divided by kCounterFrequency. The key handlers fill two tables that scripts poll, and
 * the line hook captured at construction is what automatic processing is switched back on with.
 * DELAY and the display calls process messages on the way, so window events can be handled in the
 * middle of them.
 */
#include "host/form_framework.h"

#include "host/high_res_counter.h"
#include "host/register_framework.h"
#include "render/picking.h"

#include <chrono>
#include <thread>

namespace kx::host {
namespace {

// Result codes of the original display-mode call, which the log line reports.
constexpr int kDisplayChangeFailed = -1;
constexpr int kDisplayChangeBadMode = -2;

// The display mode of exactly that size (and depth and rate when given), or the reason it
// cannot be set.
int findDisplayMode(int displayIndex, std::int32_t width, std::int32_t height, std::int32_t bitsPerPixel,
                    std::int32_t frequency, SDL_DisplayMode& found) {
    int count = SDL_GetNumDisplayModes(displayIndex);
    if (count < 1) return kDisplayChangeFailed;
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode mode;
        if (SDL_GetDisplayMode(displayIndex, i, &mode) != 0) continue;
        if (mode.w != width || mode.h != height) continue;
        // Depth matches by storage size or by significant bits: a format with 24 colour bits kept
        // in 4 bytes satisfies a request for 32 and one for 24. Zero or less accepts any depth.
        int bits = static_cast<int>(SDL_BYTESPERPIXEL(mode.format)) * 8;
        if (bitsPerPixel > 0 && bits != bitsPerPixel && int(SDL_BITSPERPIXEL(mode.format)) != bitsPerPixel) {
            continue;
        }
        if (frequency > 0 && mode.refresh_rate != frequency) continue;
        found = mode;
        return 0;
    }
    return kDisplayChangeBadMode;
}

}  // namespace

// The application and engine are held by reference and must outlive this object. The hook is
// copied now, so one set on the engine later is not what ENABLEAUTOPROCESS restores.
TFormFramework::TFormFramework(Application& application, script::TPSExec& engine, LogFile log)
    : application_(application),
      engine_(engine),
      log_(std::move(log)),
      savedHook_(engine.runLineHook()),
      savedHookData_(engine.runLineHookData()),
      savedHookDue_(engine.runLineHookDue()) {
    resetCounters();
    setCurrentFramework(this);
}

TFormFramework::~TFormFramework() {
    // Another instance may have registered itself since; its registration is left alone.
    if (currentFramework() == this) setCurrentFramework(nullptr);
}

void TFormFramework::resetCounters() {
    lastSwapCounter_ = readCounter();
    timerStartCounter_ = lastSwapCounter_;
}

void TFormFramework::SWAPBUFFERS() {
    if (beforePresent_) beforePresent_();
    form().swapBuffers();
    std::int64_t now = readCounter();
    // The interval runs from the end of one swap to the end of the next. Work in beforePresent_
    // counts towards this frame, work in afterPresent_ towards the following one.
    lastFrameTime_ = static_cast<double>(now - lastSwapCounter_) / static_cast<double>(kCounterFrequency);
    lastSwapCounter_ = now;
    if (afterPresent_) afterPresent_();
}

void TFormFramework::STARTTIMER() {
    timerStartCounter_ = readCounter();
}

double TFormFramework::QUERYTIMER() const {
    return static_cast<double>(readCounter() - timerStartCounter_) / static_cast<double>(kCounterFrequency);
}

void TFormFramework::DELAY(double seconds) {
    std::int64_t start = readCounter();
    double elapsed = 0.0;
    // A script stopped meanwhile (its window closed, its time up) does not wait out its delay.
    const bool running = engine_.status() == script::TPSStatus::Running;
    // If the engine was not running on entry, its status is ignored and the full time is waited;
    // otherwise the test would end the wait after one pass.
    do {
        PROCESSMESSAGES();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        elapsed = static_cast<double>(readCounter() - start) / static_cast<double>(kCounterFrequency);
    } while (elapsed < seconds && (!running || engine_.status() == script::TPSStatus::Running));
}

void TFormFramework::DISABLEAUTOPROCESS() {
    engine_.setRunLineHook(nullptr);
}

void TFormFramework::ENABLEAUTOPROCESS() {
    engine_.setRunLineHook(savedHook_, savedHookData_, savedHookDue_);
}

std::string TFormFramework::RESOURCEFILE(const std::string& name) {
    return resourceResolver_ ? resourceResolver_(name) : std::string();
}

bool TFormFramework::KEYPRESSED(std::uint8_t key) {
    // Reading clears the mark, so a press is reported once. keyWentUp leaves it set, so a key
    // pressed and released between two polls is still seen.
    bool pressed = keyPressed_[key] != 0;
    keyPressed_[key] = 0;
    return pressed;
}

void TFormFramework::keyWentDown(std::uint16_t key) {
    auto index = static_cast<std::uint8_t>(key & 0xFF);
    keyDown_[index] = 1;
    keyPressed_[index] = 1;
}

void TFormFramework::keyWentUp(std::uint16_t key) {
    keyDown_[static_cast<std::uint8_t>(key & 0xFF)] = 0;
}

scene::TObj* TFormFramework::NEARESTOBJAT(std::int32_t x, std::int32_t y) {
    return render::nearestObjectAt(x, y);
}

bool TFormFramework::CHANGEDISPLAYSETTINGS(std::int32_t width, std::int32_t height, std::int32_t bitsPerPixel,
                                           std::int32_t frequency) {
    PROCESSMESSAGES();
    TformGL& window = form();
    window.setBorderStyle(BorderStyle::None, [this] { PROCESSMESSAGES(); });
    window.setBounds(0, 0, width, height);
    PROCESSMESSAGES();
    SDL_DisplayMode mode{};
    int displayIndex = window.window() != nullptr ? SDL_GetWindowDisplayIndex(window.window()) : -1;
    int result = displayIndex < 0
                     ? kDisplayChangeFailed
                     : findDisplayMode(displayIndex, width, height, bitsPerPixel, frequency, mode);
    // SDL uses the window's display mode when it goes fullscreen, so the mode is set first; if
    // that fails, the switch is not tried.
    if (result == 0 && (SDL_SetWindowDisplayMode(window.window(), &mode) != 0 ||
                        SDL_SetWindowFullscreen(window.window(), SDL_WINDOW_FULLSCREEN) != 0)) {
        result = kDisplayChangeFailed;
    }
    PROCESSMESSAGES();
    if (result != 0) WRITELN("ChangeDisplaySettings failed " + std::to_string(result));
    displayChanged_ = true;
    return result == 0;
}

void TFormFramework::RESETDISPLAYSETTINGS() {
    if (form().window() != nullptr) SDL_SetWindowFullscreen(form().window(), 0);
    displayChanged_ = false;
}

void TFormFramework::FORMSETBORDERSTYLE(std::uint8_t style) {
    if (style > static_cast<std::uint8_t>(BorderStyle::SizeToolWin)) return;
    form().setBorderStyle(static_cast<BorderStyle>(style), [this] { PROCESSMESSAGES(); });
}

}  // namespace kx::host
