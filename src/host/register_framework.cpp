/*
 * Publishes TFramework's members to scripts as plain functions. registerFramework adds the types
 * first and then the natives, each pairing an upper-case name and a Pascal declaration with a
 * function pointer generated at compile time. When a script calls one, that function looks up the
 * current framework and calls the member on it. The pointer set through setCurrentFramework is the
 * state these functions share; it is read at each call, so registering needs no framework and a
 * later one is picked up without registering again.
 */
#include "host/register_framework.h"

#include "host/framework.h"
#include "render/static_textures.h"
#include "host/virtual_keys.h"
#include "scene/obj.h"

#include <stdexcept>

namespace kx::host {
namespace {

// Holds the one pointer behind currentFramework(), setCurrentFramework() and framework(). It is
// returned by reference so that the setter can assign through it, and it starts as null.
TFramework*& current() {
    static TFramework* framework = nullptr;
    return framework;
}

// The forwarders come through here rather than through current(), so a native called with no
// framework set throws before a member is reached.
TFramework& framework() {
    if (current() == nullptr) throw std::runtime_error("the player window is not available");
    return *current();
}

// A plain function that calls `Member` on the current framework, so registrations never hold a
// pointer to an object that may not exist.
template <auto Member, typename R, typename... A>
constexpr auto forwarder(R (TFramework::*)(A...)) {
    // The unary plus turns the captureless lambda into an ordinary function pointer; Member is a
    // template argument and needs no capture. The unnamed parameter serves only to deduce R and A:
    // a member of type int (TFramework::*)(long) gives an int (*)(long).
    return +[](A... args) -> R { return (framework().*Member)(args...); };
}
// Const members have a different pointer type, which the overload above does not match; without
// this one, registering a const member would not compile.
template <auto Member, typename R, typename... A>
constexpr auto forwarder(R (TFramework::*)(A...) const) {
    return +[](A... args) -> R { return (framework().*Member)(args...); };
}
// Passes Member twice: as the template argument that the lambda calls, and as the value whose type
// picks the overload and supplies the result and parameter types.
template <auto Member>
constexpr auto call() {
    return forwarder<Member>(Member);
}

void registerTypes(script::Registry& reg) {
    // The set is declared over the element type, so the element type goes in first.
    reg.type("TSHIFTSTATEELEMENT", "(ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble)");
    reg.type("TSHIFTSTATE", "set of TShiftStateElement");
    // Ordinals follow the order of the names: mbLeft 0, mbRight 1, mbMiddle 2. The mouse events
    // pass a MouseButton to the script as a bare byte, so this order has to match that
    // enumeration.
    reg.type("TMOUSEBUTTON", "(mbLeft, mbRight, mbMiddle)");
    // OnFormClose carries its action as a byte in both directions, so these ordinals, caNone 0 to
    // caMinimize 3, have to match CloseAction.
    reg.type("TCLOSEACTION", "(caNone, caHide, caFree, caMinimize)");
    // Either record may already stand in the registry, so each is looked up first and not
    // registered twice.
    if (reg.findRecord("TPOINT") == nullptr) reg.record<Point>("TPOINT", "record X, Y: Integer; end");
    if (reg.findRecord("TRECT") == nullptr)
        reg.record<Rect>("TRECT", "record Left, Top, Right, Bottom: Integer; end");
    // The braces refuse a narrowing conversion at compile time, so the script sees each key code
    // unchanged as a 32-bit integer.
    for (const VirtualKeyName& key : virtualKeyNames())
        reg.constant(key.name, std::int32_t{key.code});
}

// The function pointer and the declaration text are given separately, and nothing in this function
// compares them. A change to a member's parameters or result has to be made in its declaration
// too.
void registerServices(script::Registry& reg) {
    using F = TFramework;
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
    // Takes seconds, unlike TimerSetInterval, which takes milliseconds.
    reg.function("DELAY", call<&F::DELAY>(), "procedure Delay(Seconds: Double);");
    reg.function("SETRANDSEED", call<&F::SETRANDSEED>(), "procedure SetRandSeed(Seed: Integer);");
    reg.function("RANDOM", call<&F::RANDOM>(), "function Random: Double;");
    reg.function("RANDINT", call<&F::RANDINT>(), "function RandInt(N: Integer): Integer;");
    reg.function("CHANGEDISPLAYSETTINGS", call<&F::CHANGEDISPLAYSETTINGS>(),
                 "function ChangeDisplaySettings(Width, Height, BitsPerPixel, Frequency: Integer): Boolean;");
    reg.function("RESETDISPLAYSETTINGS", call<&F::RESETDISPLAYSETTINGS>(), "procedure ResetDisplaySettings;");
    reg.function("RESOURCEFILE", call<&F::RESOURCEFILE>(), "function ResourceFile(Name: string): string;");
    // Needs the scene's classes, registered before the framework in the player.
    if (reg.findClass("TOBJ") != nullptr)
        reg.function("NEARESTOBJAT", call<&F::NEARESTOBJAT>(), "function NearestObjAt(X, Y: Integer): TObj;");
}

// Scripts see window properties as calls: a reader such as FormWidth and a writer such as
// FormSetWidth. FormActive, FormClientRect and FormFocused have a reader only.
void registerWindow(script::Registry& reg) {
    using F = TFramework;
    reg.function("FORMACTIVE", call<&F::FORMACTIVE>(), "function FormActive: Boolean;");
    reg.function("FORMBORDERICONS", call<&F::FORMBORDERICONS>(), "function FormBorderIcons: Byte;");
    reg.function("FORMSETBORDERICONS", call<&F::FORMSETBORDERICONS>(),
                 "procedure FormSetBorderIcons(Icons: Byte);");
    reg.function("FORMBORDERSTYLE", call<&F::FORMBORDERSTYLE>(), "function FormBorderStyle: Byte;");
    reg.function("FORMSETBORDERSTYLE", call<&F::FORMSETBORDERSTYLE>(),
                 "procedure FormSetBorderStyle(Style: Byte);");
    reg.function("FORMCLIENTHEIGHT", call<&F::FORMCLIENTHEIGHT>(), "function FormClientHeight: Integer;");
    reg.function("FORMSETCLIENTHEIGHT", call<&F::FORMSETCLIENTHEIGHT>(),
                 "procedure FormSetClientHeight(Height: Integer);");
    reg.function("FORMCLIENTRECT", call<&F::FORMCLIENTRECT>(), "function FormClientRect: TRect;");
    reg.function("FORMCLIENTWIDTH", call<&F::FORMCLIENTWIDTH>(), "function FormClientWidth: Integer;");
    reg.function("FORMSETCLIENTWIDTH", call<&F::FORMSETCLIENTWIDTH>(),
                 "procedure FormSetClientWidth(Width: Integer);");
    reg.function("FORMVISIBLE", call<&F::FORMVISIBLE>(), "function FormVisible: Boolean;");
    reg.function("FORMSETVISIBLE", call<&F::FORMSETVISIBLE>(), "procedure FormSetVisible(Visible: Boolean);");
    reg.function("FORMBORDERWIDTH", call<&F::FORMBORDERWIDTH>(), "function FormBorderWidth: Integer;");
    reg.function("FORMSETBORDERWIDTH", call<&F::FORMSETBORDERWIDTH>(),
                 "procedure FormSetBorderWidth(Width: Integer);");
    reg.function("FORMCAPTION", call<&F::FORMCAPTION>(), "function FormCaption: string;");
    reg.function("FORMSETCAPTION", call<&F::FORMSETCAPTION>(), "procedure FormSetCaption(Caption: string);");
    // A second script name for the member behind FormSetCaption, so the two behave alike.
    reg.function("SETCAPTION", call<&F::FORMSETCAPTION>(), "procedure SetCaption(Caption: string);");
    reg.function("FORMCURSOR", call<&F::FORMCURSOR>(), "function FormCursor: Integer;");
    reg.function("FORMSETCURSOR", call<&F::FORMSETCURSOR>(), "procedure FormSetCursor(Cursor: Integer);");
    reg.function("FORMENABLED", call<&F::FORMENABLED>(), "function FormEnabled: Boolean;");
    reg.function("FORMSETENABLED", call<&F::FORMSETENABLED>(), "procedure FormSetEnabled(Enabled: Boolean);");
    reg.function("FORMHEIGHT", call<&F::FORMHEIGHT>(), "function FormHeight: Integer;");
    reg.function("FORMSETHEIGHT", call<&F::FORMSETHEIGHT>(), "procedure FormSetHeight(Height: Integer);");
    reg.function("FORMLEFT", call<&F::FORMLEFT>(), "function FormLeft: Integer;");
    reg.function("FORMSETLEFT", call<&F::FORMSETLEFT>(), "procedure FormSetLeft(Left: Integer);");
    reg.function("FORMTOP", call<&F::FORMTOP>(), "function FormTop: Integer;");
    reg.function("FORMSETTOP", call<&F::FORMSETTOP>(), "procedure FormSetTop(Top: Integer);");
    reg.function("FORMWIDTH", call<&F::FORMWIDTH>(), "function FormWidth: Integer;");
    reg.function("FORMSETWIDTH", call<&F::FORMSETWIDTH>(), "procedure FormSetWidth(Width: Integer);");
    reg.function("FORMCLOSE", call<&F::FORMCLOSE>(), "procedure FormClose;");
    reg.function("FORMHIDE", call<&F::FORMHIDE>(), "procedure FormHide;");
    reg.function("FORMSETFOCUS", call<&F::FORMSETFOCUS>(), "procedure FormSetFocus;");
    reg.function("FORMSHOW", call<&F::FORMSHOW>(), "procedure FormShow;");
    reg.function("FORMFOCUSED", call<&F::FORMFOCUSED>(), "function FormFocused: Boolean;");
    reg.function("FORMSETBOUNDS", call<&F::FORMSETBOUNDS>(),
                 "procedure FormSetBounds(Left, Top, Width, Height: Integer);");
    // P is not a var parameter, so the converted point comes back as the result and the script's
    // own variable keeps its value.
    reg.function("FORMCLIENTTOSCREEN", call<&F::FORMCLIENTTOSCREEN>(),
                 "function FormClientToScreen(P: TPoint): TPoint;");
    reg.function("FORMSCREENTOCLIENT", call<&F::FORMSCREENTOCLIENT>(),
                 "function FormScreenToClient(P: TPoint): TPoint;");
}

void registerFonts(script::Registry& reg) {
    using F = TFramework;
    reg.function("FONTLOAD", call<&F::FONTLOAD>(), "function FontLoad(PictureFile, MetricsFile: string): Byte;");
    reg.function("FONTACTIVATE", call<&F::FONTACTIVATE>(), "procedure FontActivate(Index: Byte);");
    reg.function("FONTGETTEXTURE", call<&F::FONTGETTEXTURE>(), "function FontGetTexture: TTexture2D;");
    reg.function("FONTSETCARRIAGE", call<&F::FONTSETCARRIAGE>(), "procedure FontSetCarriage(Char: Byte);");
    reg.function("FONTSETSCALE", call<&F::FONTSETSCALE>(), "procedure FontSetScale(ScaleX, ScaleY: Single);");
    reg.function("FONTSETTRANSPARENTCOLOR", call<&F::FONTSETTRANSPARENTCOLOR>(),
                 "procedure FontSetTransparentColor(R, G, B: Byte);");
    // A separate member from WriteLn, which registerServices adds and which writes to the log.
    reg.function("WRITE", call<&F::WRITE>(), "procedure Write(Text: string);");
}

// Controls the interval timer whose ticks reach the script as OnTimerTick. StartTimer and
// QueryTimer, among the services, are separate members.
void registerTimer(script::Registry& reg) {
    using F = TFramework;
    reg.function("TIMERENABLE", call<&F::TIMERENABLE>(), "procedure TimerEnable;");
    reg.function("TIMERDISABLE", call<&F::TIMERDISABLE>(), "procedure TimerDisable;");
    reg.function("TIMERISENABLED", call<&F::TIMERISENABLED>(), "function TimerIsEnabled: Boolean;");
    reg.function("TIMERSETINTERVAL", call<&F::TIMERSETINTERVAL>(),
                 "procedure TimerSetInterval(Milliseconds: Integer);");
    reg.function("TIMERGETINTERVAL", call<&F::TIMERGETINTERVAL>(), "function TimerGetInterval: Integer;");
}

}  // namespace

// Returns null when no framework is set, where a forwarder would throw, so C++ callers have to
// test the result.
TFramework* currentFramework() {
    return current();
}

// Stores the pointer without taking ownership. Whoever destroys the framework has to set null or
// another one first, or the next native call would go through a dangling pointer.
void setCurrentFramework(TFramework* framework) {
    current() = framework;
}

// Types go first because later declarations name them, such as TRect in FormClientRect. The lookup
// of TObj happens during this call, so a scene registered afterwards does not bring NearestObjAt
// in.
void registerFramework(script::Registry& reg) {
    registerTypes(reg);
    registerServices(reg);
    registerFonts(reg);
    registerWindow(reg);
    registerTimer(reg);
}

}  // namespace kx::host
