// TFramework: the host operations that scripts call and that need the window, the timer or the
// engine. This is the whole of what the framework's registration (register_framework.cpp) binds
// to, as abstract operations, so a registry can be built for its declarations alone (the
// compiler, `kx imports`) without a window system. TFormFramework (form_framework.h) implements
// them with the main window, the interval timer and the engine.
#pragma once

#include <cstdint>
#include <string>

#include "core/object.h"
#include "host/form_events.h"

namespace kx::render {
class TTexture2D;
}

namespace kx::scene {
class TObj;
}

namespace kx::host {

class TFramework : public core::TObject {
  public:
    // --- frame timing and messages ---
    virtual void SWAPBUFFERS() = 0;
    virtual double LASTFRAMETIME() const = 0;
    virtual void STARTTIMER() = 0;
    virtual double QUERYTIMER() const = 0;
    virtual void DELAY(double seconds) = 0;
    virtual void PROCESSMESSAGES() = 0;
    virtual void DISABLEAUTOPROCESS() = 0;
    virtual void ENABLEAUTOPROCESS() = 0;
    virtual void TERMINATE() = 0;
    virtual void WRITELN(const std::string& line) const = 0;
    virtual std::string RESOURCEFILE(const std::string& name) = 0;

    // --- keys (indexed by the low byte of the virtual-key code) ---
    virtual bool KEYDOWN(std::uint8_t key) const = 0;
    virtual bool KEYPRESSED(std::uint8_t key) = 0;

    // --- random generator ---
    virtual void SETRANDSEED(std::int32_t seed) = 0;
    virtual double RANDOM() = 0;
    virtual std::int32_t RANDINT(std::int32_t n) = 0;

    // --- picking: the shown object nearest to the viewer under a client point, or null ---
    virtual scene::TObj* NEARESTOBJAT(std::int32_t x, std::int32_t y) = 0;

    // --- display modes ---
    virtual bool CHANGEDISPLAYSETTINGS(std::int32_t width, std::int32_t height, std::int32_t bitsPerPixel,
                                       std::int32_t frequency) = 0;
    virtual void RESETDISPLAYSETTINGS() = 0;

    // --- the main window ---
    virtual bool FORMACTIVE() = 0;
    virtual std::uint8_t FORMBORDERICONS() = 0;
    virtual void FORMSETBORDERICONS(std::uint8_t icons) = 0;
    virtual std::uint8_t FORMBORDERSTYLE() = 0;
    virtual void FORMSETBORDERSTYLE(std::uint8_t style) = 0;  // recreates the OpenGL context
    virtual std::int32_t FORMCLIENTHEIGHT() = 0;
    virtual void FORMSETCLIENTHEIGHT(std::int32_t height) = 0;
    virtual Rect FORMCLIENTRECT() = 0;
    virtual std::int32_t FORMCLIENTWIDTH() = 0;
    virtual void FORMSETCLIENTWIDTH(std::int32_t width) = 0;
    virtual bool FORMVISIBLE() = 0;
    virtual void FORMSETVISIBLE(bool visible) = 0;
    virtual std::int32_t FORMBORDERWIDTH() = 0;
    virtual void FORMSETBORDERWIDTH(std::int32_t width) = 0;
    virtual std::string FORMCAPTION() = 0;
    virtual void FORMSETCAPTION(const std::string& caption) = 0;
    virtual std::int32_t FORMCURSOR() = 0;
    virtual void FORMSETCURSOR(std::int32_t cursor) = 0;
    virtual bool FORMENABLED() = 0;
    virtual void FORMSETENABLED(bool enabled) = 0;
    virtual std::int32_t FORMHEIGHT() = 0;
    virtual void FORMSETHEIGHT(std::int32_t height) = 0;
    virtual std::int32_t FORMLEFT() = 0;
    virtual void FORMSETLEFT(std::int32_t left) = 0;
    virtual std::int32_t FORMTOP() = 0;
    virtual void FORMSETTOP(std::int32_t top) = 0;
    virtual std::int32_t FORMWIDTH() = 0;
    virtual void FORMSETWIDTH(std::int32_t width) = 0;
    virtual void FORMCLOSE() = 0;
    virtual void FORMHIDE() = 0;
    virtual void FORMSETFOCUS() = 0;
    virtual void FORMSHOW() = 0;
    virtual bool FORMFOCUSED() = 0;
    virtual void FORMSETBOUNDS(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height) = 0;
    virtual Point FORMCLIENTTOSCREEN(Point p) = 0;
    virtual Point FORMSCREENTOCLIENT(Point p) = 0;

    // --- bitmap fonts (bitmap_fonts.h) ---
    virtual std::uint8_t FONTLOAD(const std::string& pictureFile, const std::string& metricsFile) = 0;
    virtual void FONTACTIVATE(std::uint8_t index) = 0;
    virtual render::TTexture2D* FONTGETTEXTURE() = 0;
    virtual void FONTSETCARRIAGE(std::uint8_t character) = 0;
    virtual void FONTSETSCALE(float scaleX, float scaleY) = 0;
    virtual void FONTSETTRANSPARENTCOLOR(std::uint8_t r, std::uint8_t g, std::uint8_t b) = 0;
    virtual void WRITE(const std::string& text) = 0;

    // --- the interval timer ---
    virtual void TIMERENABLE() = 0;
    virtual void TIMERDISABLE() = 0;
    virtual bool TIMERISENABLED() = 0;
    virtual void TIMERSETINTERVAL(std::int32_t milliseconds) = 0;
    virtual std::int32_t TIMERGETINTERVAL() = 0;
};

}  // namespace kx::host
