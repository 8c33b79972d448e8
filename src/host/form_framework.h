// TFormFramework: the player's framework (framework.h), the script's window onto the host for
// everything that is not geometry, rendering, physics or sound: buffer swaps and frame timing, the
// stopwatch, DELAY, message processing, key state, the random generator, display modes, the main
// window's properties and actions, the interval timer and the log.
//
// One instance per process, created at start-up; the registered natives reach it as the current
// framework (register_framework.h). The script event procedures are connected by ScriptEvents.
#pragma once

#include "host/application.h"
#include "host/bitmap_fonts.h"
#include "host/frame_random.h"
#include "host/framework.h"
#include "host/log_file.h"
#include "script/exec.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace kx::host {

class TFormFramework : public TFramework {
  public:
    // Becomes the framework the registered natives act on (currentFramework) until destroyed.
    TFormFramework(Application& application, script::TPSExec& engine, LogFile log);
    ~TFormFramework() override;

    Application& application() { return application_; }
    TformGL& form() { return application_.form(); }
    script::TPSExec& engine() { return engine_; }
    const LogFile& log() const { return log_; }
    void setLog(LogFile log) { log_ = std::move(log); }

    // Both the last-swap time and the stopwatch start from now (the end of start-up).
    void resetCounters();

    // --- frame timing and messages ---
    void SWAPBUFFERS() override;
    double LASTFRAMETIME() const override { return lastFrameTime_; }
    void STARTTIMER() override;
    double QUERYTIMER() const override;
    // Processes messages and sleeps 1 ms at least once, until `seconds` have passed.
    void DELAY(double seconds) override;
    void PROCESSMESSAGES() override { application_.processMessages(); }
    void DISABLEAUTOPROCESS() override;
    void ENABLEAUTOPROCESS() override;
    void TERMINATE() override { application_.terminate(); }
    void WRITELN(const std::string& line) const override { log_.WRITELN(line); }
    std::string RESOURCEFILE(const std::string& name) override;

    // --- keys ---
    bool KEYDOWN(std::uint8_t key) const override { return keyDown_[key] != 0; }
    bool KEYPRESSED(std::uint8_t key) override;
    // The window's own key handlers: the tables change before any script handler runs.
    void keyWentDown(std::uint16_t key);
    void keyWentUp(std::uint16_t key);

    // --- random generator ---
    void SETRANDSEED(std::int32_t seed) override { random_.setSeed(seed); }
    double RANDOM() override { return random_.random(); }
    std::int32_t RANDINT(std::int32_t n) override { return random_.randInt(n); }

    // --- picking ---
    scene::TObj* NEARESTOBJAT(std::int32_t x, std::int32_t y) override;

    // --- display modes ---
    bool CHANGEDISPLAYSETTINGS(std::int32_t width, std::int32_t height, std::int32_t bitsPerPixel,
                               std::int32_t frequency) override;
    void RESETDISPLAYSETTINGS() override;
    bool displayChanged() const { return displayChanged_; }

    // --- the main window ---
    bool FORMACTIVE() override { return form().active(); }
    std::uint8_t FORMBORDERICONS() override { return form().borderIcons(); }
    void FORMSETBORDERICONS(std::uint8_t icons) override { form().setBorderIcons(icons); }
    std::uint8_t FORMBORDERSTYLE() override { return static_cast<std::uint8_t>(form().borderStyle()); }
    void FORMSETBORDERSTYLE(std::uint8_t style) override;
    std::int32_t FORMCLIENTHEIGHT() override { return form().clientHeight(); }
    void FORMSETCLIENTHEIGHT(std::int32_t height) override { form().setClientHeight(height); }
    Rect FORMCLIENTRECT() override { return form().clientRect(); }
    std::int32_t FORMCLIENTWIDTH() override { return form().clientWidth(); }
    void FORMSETCLIENTWIDTH(std::int32_t width) override { form().setClientWidth(width); }
    bool FORMVISIBLE() override { return form().visible(); }
    void FORMSETVISIBLE(bool visible) override { form().setVisible(visible); }
    std::int32_t FORMBORDERWIDTH() override { return form().borderWidth(); }
    void FORMSETBORDERWIDTH(std::int32_t width) override { form().setBorderWidth(width); }
    std::string FORMCAPTION() override { return form().caption(); }
    void FORMSETCAPTION(const std::string& caption) override { form().setCaption(caption); }
    std::int32_t FORMCURSOR() override { return form().cursor(); }
    void FORMSETCURSOR(std::int32_t cursor) override { form().setCursor(cursor); }
    bool FORMENABLED() override { return form().enabled(); }
    void FORMSETENABLED(bool enabled) override { form().setEnabled(enabled); }
    std::int32_t FORMHEIGHT() override { return form().height(); }
    void FORMSETHEIGHT(std::int32_t height) override { form().setHeight(height); }
    std::int32_t FORMLEFT() override { return form().left(); }
    void FORMSETLEFT(std::int32_t left) override { form().setLeft(left); }
    std::int32_t FORMTOP() override { return form().top(); }
    void FORMSETTOP(std::int32_t top) override { form().setTop(top); }
    std::int32_t FORMWIDTH() override { return form().width(); }
    void FORMSETWIDTH(std::int32_t width) override { form().setWidth(width); }
    void FORMCLOSE() override { form().close(); }
    void FORMHIDE() override { form().hide(); }
    void FORMSETFOCUS() override { form().setFocus(); }
    void FORMSHOW() override { form().show(); }
    bool FORMFOCUSED() override { return form().focused(); }
    void FORMSETBOUNDS(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height) override {
        form().setBounds(left, top, width, height);
    }
    Point FORMCLIENTTOSCREEN(Point p) override { return form().clientToScreen(p); }
    Point FORMSCREENTOCLIENT(Point p) override { return form().screenToClient(p); }

    // --- bitmap fonts ---
    std::uint8_t FONTLOAD(const std::string& pictureFile, const std::string& metricsFile) override {
        return fonts_.FONTLOAD(pictureFile, metricsFile);
    }
    void FONTACTIVATE(std::uint8_t index) override { fonts_.FONTACTIVATE(index); }
    render::TTexture2D* FONTGETTEXTURE() override { return fonts_.FONTGETTEXTURE(); }
    void FONTSETCARRIAGE(std::uint8_t character) override { fonts_.FONTSETCARRIAGE(character); }
    void FONTSETSCALE(float scaleX, float scaleY) override { fonts_.FONTSETSCALE(scaleX, scaleY); }
    void FONTSETTRANSPARENTCOLOR(std::uint8_t r, std::uint8_t g, std::uint8_t b) override {
        fonts_.FONTSETTRANSPARENTCOLOR(r, g, b);
    }
    void WRITE(const std::string& text) override { fonts_.WRITE(text); }

    // --- the interval timer ---
    void TIMERENABLE() override { application_.timer().setEnabled(true); }
    void TIMERDISABLE() override { application_.timer().setEnabled(false); }
    bool TIMERISENABLED() override { return application_.timer().enabled(); }
    void TIMERSETINTERVAL(std::int32_t milliseconds) override { application_.timer().setInterval(milliseconds); }
    std::int32_t TIMERGETINTERVAL() override { return application_.timer().interval(); }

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
    // Font files are found like every file a script names (on disk, else in the package), and
    // their problems go to the log.
    BitmapFonts fonts_{core::AssetReader([this](std::string_view name) { return RESOURCEFILE(std::string(name)); }),
                       [this](std::string_view line) { log_.WRITELN(line); }};
};

}  // namespace kx::host
