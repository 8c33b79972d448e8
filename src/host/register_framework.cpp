#include "host/register_framework.h"

#include "host/framework.h"
#include "host/virtual_keys.h"

#include <stdexcept>

namespace kx::host {
namespace {

TFormFramework*& current() {
    static TFormFramework* framework = nullptr;
    return framework;
}

TFormFramework& framework() {
    if (current() == nullptr) throw std::runtime_error("the player window is not available");
    return *current();
}

// The object of each class a native acts on, found through the one framework.
template <typename C>
C& target();
template <>
TFormFramework& target<TFormFramework>() {
    return framework();
}
template <>
TformGL& target<TformGL>() {
    return framework().form();
}

// A plain function that calls `Member` on its object, so registrations never hold a pointer to an
// object that may not exist.
template <auto Member, typename C, typename R, typename... A>
constexpr auto forwarder(R (C::*)(A...)) {
    return +[](A... args) -> R { return (target<C>().*Member)(args...); };
}
template <auto Member, typename C, typename R, typename... A>
constexpr auto forwarder(R (C::*)(A...) const) {
    return +[](A... args) -> R { return (target<C>().*Member)(args...); };
}
template <auto Member>
constexpr auto call() {
    return forwarder<Member>(Member);
}

void registerTypes(script::Registry& reg) {
    reg.type("TSHIFTSTATEELEMENT", "(ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble)");
    reg.type("TSHIFTSTATE", "set of TShiftStateElement");
    reg.type("TMOUSEBUTTON", "(mbLeft, mbRight, mbMiddle)");
    reg.type("TCLOSEACTION", "(caNone, caHide, caFree, caMinimize)");
    if (reg.findRecord("TPOINT") == nullptr) reg.record<Point>("TPOINT", "record X, Y: Integer; end");
    if (reg.findRecord("TRECT") == nullptr)
        reg.record<Rect>("TRECT", "record Left, Top, Right, Bottom: Integer; end");
    for (const VirtualKeyName& key : virtualKeyNames())
        reg.constant(key.name, std::int32_t{key.code});
}

void registerServices(script::Registry& reg) {
    using F = TFormFramework;
    reg.function("WRITELN", call<&F::WRITELN>(), "procedure WriteLn(S: string);");
    reg.function("PROCESSMESSAGES", call<&F::PROCESSMESSAGES>(), "procedure ProcessMessages;");
    reg.function("DISABLEAUTOPROCESS", call<&F::DISABLEAUTOPROCESS>(), "procedure DisableAutoProcess;");
    reg.function("ENABLEAUTOPROCESS", call<&F::ENABLEAUTOPROCESS>(), "procedure EnableAutoProcess;");
    reg.function("TERMINATE", call<&F::TERMINATE>(), "procedure Terminate;");
    reg.function("SWAPBUFFERS", call<&F::SWAPBUFFERS>(), "procedure SwapBuffers;");
    reg.function("KEYDOWN", call<&F::KEYDOWN>(), "function KeyDown(Key: Byte): Boolean;");
    reg.function("KEYPRESSED", call<&F::KEYPRESSED>(), "function KeyPressed(Key: Byte): Boolean;");
    reg.function("STARTTIMER", call<&F::STARTTIMER>(), "procedure StartTimer;");
    reg.function("QUERYTIMER", call<&F::QUERYTIMER>(), "function QueryTimer: Double;");
    reg.function("LASTFRAMETIME", call<&F::LASTFRAMETIME>(), "function LastFrameTime: Double;");
    reg.function("DELAY", call<&F::DELAY>(), "procedure Delay(Seconds: Double);");
    reg.function("SETRANDSEED", call<&F::SETRANDSEED>(), "procedure SetRandSeed(Seed: Integer);");
    reg.function("RANDOM", call<&F::RANDOM>(), "function Random: Double;");
    reg.function("RANDINT", call<&F::RANDINT>(), "function RandInt(N: Integer): Integer;");
    reg.function("CHANGEDISPLAYSETTINGS", call<&F::CHANGEDISPLAYSETTINGS>(),
                 "function ChangeDisplaySettings(Width, Height, BitsPerPixel, Frequency: Integer): Boolean;");
    reg.function("RESETDISPLAYSETTINGS", call<&F::RESETDISPLAYSETTINGS>(), "procedure ResetDisplaySettings;");
    reg.function("RESOURCEFILE", call<&F::RESOURCEFILE>(), "function ResourceFile(Name: string): string;");
}

void registerWindow(script::Registry& reg) {
    using W = TformGL;
    using F = TFormFramework;
    reg.function("FORMACTIVE", call<&W::active>(), "function FormActive: Boolean;");
    reg.function("FORMBORDERICONS", call<&W::borderIcons>(), "function FormBorderIcons: Byte;");
    reg.function("FORMSETBORDERICONS", call<&W::setBorderIcons>(),
                 "procedure FormSetBorderIcons(Icons: Byte);");
    reg.function("FORMBORDERSTYLE", call<&F::FORMBORDERSTYLE>(), "function FormBorderStyle: Byte;");
    reg.function("FORMSETBORDERSTYLE", call<&F::FORMSETBORDERSTYLE>(),
                 "procedure FormSetBorderStyle(Style: Byte);");
    reg.function("FORMCLIENTHEIGHT", call<&W::clientHeight>(), "function FormClientHeight: Integer;");
    reg.function("FORMSETCLIENTHEIGHT", call<&W::setClientHeight>(),
                 "procedure FormSetClientHeight(Height: Integer);");
    reg.function("FORMCLIENTRECT", call<&W::clientRect>(), "function FormClientRect: TRect;");
    reg.function("FORMCLIENTWIDTH", call<&W::clientWidth>(), "function FormClientWidth: Integer;");
    reg.function("FORMSETCLIENTWIDTH", call<&W::setClientWidth>(),
                 "procedure FormSetClientWidth(Width: Integer);");
    reg.function("FORMVISIBLE", call<&W::visible>(), "function FormVisible: Boolean;");
    reg.function("FORMSETVISIBLE", call<&W::setVisible>(), "procedure FormSetVisible(Visible: Boolean);");
    reg.function("FORMBORDERWIDTH", call<&W::borderWidth>(), "function FormBorderWidth: Integer;");
    reg.function("FORMSETBORDERWIDTH", call<&W::setBorderWidth>(),
                 "procedure FormSetBorderWidth(Width: Integer);");
    reg.function("FORMCAPTION", call<&W::caption>(), "function FormCaption: string;");
    reg.function("FORMSETCAPTION", call<&W::setCaption>(), "procedure FormSetCaption(Caption: string);");
    reg.function("SETCAPTION", call<&W::setCaption>(), "procedure SetCaption(Caption: string);");
    reg.function("FORMCURSOR", call<&W::cursor>(), "function FormCursor: Integer;");
    reg.function("FORMSETCURSOR", call<&W::setCursor>(), "procedure FormSetCursor(Cursor: Integer);");
    reg.function("FORMENABLED", call<&W::enabled>(), "function FormEnabled: Boolean;");
    reg.function("FORMSETENABLED", call<&W::setEnabled>(), "procedure FormSetEnabled(Enabled: Boolean);");
    reg.function("FORMHEIGHT", call<&W::height>(), "function FormHeight: Integer;");
    reg.function("FORMSETHEIGHT", call<&W::setHeight>(), "procedure FormSetHeight(Height: Integer);");
    reg.function("FORMLEFT", call<&W::left>(), "function FormLeft: Integer;");
    reg.function("FORMSETLEFT", call<&W::setLeft>(), "procedure FormSetLeft(Left: Integer);");
    reg.function("FORMTOP", call<&W::top>(), "function FormTop: Integer;");
    reg.function("FORMSETTOP", call<&W::setTop>(), "procedure FormSetTop(Top: Integer);");
    reg.function("FORMWIDTH", call<&W::width>(), "function FormWidth: Integer;");
    reg.function("FORMSETWIDTH", call<&W::setWidth>(), "procedure FormSetWidth(Width: Integer);");
    reg.function("FORMCLOSE", call<&W::close>(), "procedure FormClose;");
    reg.function("FORMHIDE", call<&W::hide>(), "procedure FormHide;");
    reg.function("FORMSETFOCUS", call<&W::setFocus>(), "procedure FormSetFocus;");
    reg.function("FORMSHOW", call<&W::show>(), "procedure FormShow;");
    reg.function("FORMFOCUSED", call<&W::focused>(), "function FormFocused: Boolean;");
    reg.function("FORMSETBOUNDS", call<&W::setBounds>(),
                 "procedure FormSetBounds(Left, Top, Width, Height: Integer);");
    reg.function("FORMCLIENTTOSCREEN", call<&W::clientToScreen>(),
                 "function FormClientToScreen(P: TPoint): TPoint;");
    reg.function("FORMSCREENTOCLIENT", call<&W::screenToClient>(),
                 "function FormScreenToClient(P: TPoint): TPoint;");
}

void registerTimer(script::Registry& reg) {
    using F = TFormFramework;
    reg.function("TIMERENABLE", call<&F::TIMERENABLE>(), "procedure TimerEnable;");
    reg.function("TIMERDISABLE", call<&F::TIMERDISABLE>(), "procedure TimerDisable;");
    reg.function("TIMERISENABLED", call<&F::TIMERISENABLED>(), "function TimerIsEnabled: Boolean;");
    reg.function("TIMERSETINTERVAL", call<&F::TIMERSETINTERVAL>(),
                 "procedure TimerSetInterval(Milliseconds: Integer);");
    reg.function("TIMERGETINTERVAL", call<&F::TIMERGETINTERVAL>(), "function TimerGetInterval: Integer;");
}

}  // namespace

TFormFramework* currentFramework() {
    return current();
}

void setCurrentFramework(TFormFramework* framework) {
    current() = framework;
}

void registerFramework(script::Registry& reg) {
    registerTypes(reg);
    registerServices(reg);
    registerWindow(reg);
    registerTimer(reg);
}

}  // namespace kx::host
