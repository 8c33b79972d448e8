/*
 * Connects script procedures, found by fixed names, to the handlers of the form, the application
 * and the interval timer. connect() looks each name up in the engine, checks its parameters
 * against the C++ signature of the event, and installs a lambda that fetches the Sender object and
 * calls the procedure. Key down and key up differ: their form handlers are installed from
 * construction on to keep the framework's key tables current, and they forward to two stored
 * callbacks. The script has to be loaded before connect(), and disconnect() removes everything
 * again, key handlers included.
 */
#include "host/script_events.h"

#include "host/form_framework.h"
#include "script/bridge/host_bridge.h"

#include <cstdio>
#include <vector>

namespace kx::host {
namespace {

// The declaration each event procedure must have, in the order the events are connected
// (docs/events.md says when each fires and what its var parameters do).
struct EventDeclaration {
    std::string_view name;
    std::string_view declaration;
};

// These texts are only quoted in the message about a procedure that does not fit. The check itself
// uses the signatures written in connect(), so a changed event has to be changed in both places.
constexpr EventDeclaration kEventDeclarations[] = {
    {"OnApplicationActivate", "procedure OnApplicationActivate(Sender: TObject);"},
    {"OnApplicationDeactivate", "procedure OnApplicationDeactivate(Sender: TObject);"},
    {"OnFormActivate", "procedure OnFormActivate(Sender: TObject);"},
    {"OnFormCanResize",
     "procedure OnFormCanResize(Sender: TObject; var NewWidth, NewHeight: Integer; var Resize: Boolean);"},
    {"OnFormClick", "procedure OnFormClick(Sender: TObject);"},
    {"OnFormClose", "procedure OnFormClose(Sender: TObject; var Action: TCloseAction);"},
    {"OnFormCloseQuery", "procedure OnFormCloseQuery(Sender: TObject; var CanClose: Boolean);"},
    {"OnFormDblClick", "procedure OnFormDblClick(Sender: TObject);"},
    {"OnFormDeactivate", "procedure OnFormDeactivate(Sender: TObject);"},
    {"OnFormHide", "procedure OnFormHide(Sender: TObject);"},
    {"OnFormKeyDown", "procedure OnFormKeyDown(Sender: TObject; var Key: Word; Shift: TShiftState);"},
    {"OnFormKeyPress", "procedure OnFormKeyPress(Sender: TObject; var Key: Char);"},
    {"OnFormKeyUp", "procedure OnFormKeyUp(Sender: TObject; var Key: Word; Shift: TShiftState);"},
    {"OnFormMouseDown",
     "procedure OnFormMouseDown(Sender: TObject; Button: TMouseButton; Shift: TShiftState; X, Y: Integer);"},
    {"OnFormMouseMove", "procedure OnFormMouseMove(Sender: TObject; Shift: TShiftState; X, Y: Integer);"},
    {"OnFormMouseUp",
     "procedure OnFormMouseUp(Sender: TObject; Button: TMouseButton; Shift: TShiftState; X, Y: Integer);"},
    {"OnFormMouseWheel",
     "procedure OnFormMouseWheel(Sender: TObject; Shift: TShiftState; WheelDelta: Integer; MousePos: TPoint; "
     "var Handled: Boolean);"},
    {"OnFormMouseWheelDown",
     "procedure OnFormMouseWheelDown(Sender: TObject; Shift: TShiftState; MousePos: TPoint; var Handled: Boolean);"},
    {"OnFormMouseWheelUp",
     "procedure OnFormMouseWheelUp(Sender: TObject; Shift: TShiftState; MousePos: TPoint; var Handled: Boolean);"},
    {"OnFormResize", "procedure OnFormResize(Sender: TObject);"},
    {"OnFormShow", "procedure OnFormShow(Sender: TObject);"},
    {"OnTimerTick", "procedure OnTimerTick(Sender: TObject);"},
};

// Compares names exactly, letter case included, and gives an empty text for a name that is not in
// the table.
std::string_view declarationOf(std::string_view name) {
    for (const EventDeclaration& event : kEventDeclarations) {
        if (event.name == name) return event.declaration;
    }
    return {};
}

// Left undefined on purpose of matching: only signatures of the form void(A...) have a
// specialisation, so an event signature with a result does not compile.
template <typename Signature>
struct CallbackTypes;
template <typename... A>
struct CallbackTypes<void(A...)> {
    // Lists the parameter types in order, references kept: void(EventSender*, bool&) gives two
    // entries, for EventSender* and bool&.
    static std::vector<script::NativeType> params() { return {script::nativeTypeOf<A>()...}; }
};

}  // namespace

// A script may have freed the object already; its reference then yields null, and deleting null
// does nothing. Holding the reference instead of a pointer avoids a second delete.
SenderSlot::~SenderSlot() {
    delete core::liveObject(ref_);
}

// Creates the object on first use and again after a script has freed it. The static_cast holds
// because ref_ is only ever set here, from an EventSender.
EventSender* SenderSlot::get() {
    if (core::TObject* live = core::liveObject(ref_)) return static_cast<EventSender*>(live);
    auto* fresh = new EventSender;
    ref_ = fresh->ref();
    return fresh;
}

// The framework's form must exist by now, since the key handlers go straight into it. They capture
// this, so they must not be called once this object is gone.
ScriptEvents::ScriptEvents(TFormFramework& framework) : framework_(framework) {
    installKeyHandlers();
}

void ScriptEvents::report(const std::string& text) {
    framework_.WRITELN(text);
    std::fprintf(stderr, "Error: %s\n", text.c_str());
}

// The script's procedure of that name as a callback of that signature: unassigned when the script
// has none, and when it has one that does not fit, which is then reported once here rather than
// failing at every event.
template <typename Signature>
script::Callback<Signature> ScriptEvents::lookUp(std::string_view name) {
    script::ScriptProcedure* procedure = script::procedureByName(framework_.engine(), name);
    if (procedure == nullptr) return {};
    // The signature's parameter types are compared with the script's declaration; an empty reason
    // means that they fit.
    const std::string reason = script::callbackMismatch(*procedure, CallbackTypes<Signature>::params());
    if (!reason.empty()) {
        report(std::string(name) + " does not fit its event: " + reason + "; it must be declared " +
               std::string(declarationOf(name)));
        // Returns the same unassigned callback as for a missing procedure, so the callers treat
        // both cases alike.
        return {};
    }
    return script::Callback<Signature>(script::ProcedureValue{procedure});
}

// `install(callback)` runs only when the script declares a fitting procedure.
template <typename Signature, typename Install>
void ScriptEvents::connectIfDeclared(std::string_view name, Install install) {
    // Leaves the slot untouched when nothing fits, which is why connect() clears every handler
    // first.
    script::Callback<Signature> callback = lookUp<Signature>(name);
    if (callback) install(callback);
}

void ScriptEvents::installKeyHandlers() {
    FormEventHandlers& events = framework_.form().events();
    // The key table is updated before the script is called, so KeyDown asked inside the procedure
    // already knows of this key. The script gets a copy in scriptKey, and what it writes there
    // goes no further.
    events.onKeyDown = [this](std::uint16_t& key, ShiftState shift) {
        framework_.keyWentDown(key);
        std::uint16_t scriptKey = key;
        onKeyDown_(formSender_.get(), scriptKey, shift);
    };
    events.onKeyUp = [this](std::uint16_t& key, ShiftState shift) {
        framework_.keyWentUp(key);
        std::uint16_t scriptKey = key;
        onKeyUp_(formSender_.get(), scriptKey, shift);
    };
}

// Assigning a fresh FormEventHandlers empties all of the form's slots at once, the key handlers
// among them. A caller that still wants the key tables to follow the keyboard has to call
// installKeyHandlers() afterwards, as connect() does.
void ScriptEvents::clearHandlers() {
    framework_.form().events() = FormEventHandlers{};
    framework_.application().onActivate() = nullptr;
    framework_.application().onDeactivate() = nullptr;
    framework_.application().timer().setHandler(nullptr);
    onKeyDown_ = {};
    onKeyUp_ = {};
}

// Clearing first means that a second connect() leaves no handler behind from procedures found
// earlier. The key handlers go back in at once, as the clearing removed them too.
void ScriptEvents::connect() {
    clearHandlers();
    installKeyHandlers();
    FormEventHandlers& form = framework_.form().events();
    Application& application = framework_.application();
    // The handlers capture pointers to the slots, not to the Sender objects, and call get() at
    // each event. A Sender freed in one event is thus replaced at the next.
    SenderSlot* window = &formSender_;
    SenderSlot* app = &applicationSender_;
    using Notify = void(EventSender*);

    // Covers the events whose only parameter is Sender. The outer lambdas may capture by reference
    // because they run during connect(); the one stored in the slot holds copies of callback and
    // sender.
    auto notify = [&](std::string_view name, SenderSlot* sender, std::function<void()>& slot) {
        connectIfDeclared<Notify>(name, [&](auto callback) { slot = [callback, sender] { callback(sender->get()); }; });
    };
    notify("OnApplicationActivate", app, application.onActivate());
    notify("OnApplicationDeactivate", app, application.onDeactivate());
    notify("OnFormActivate", window, form.onActivate);
    connectIfDeclared<void(EventSender*, std::int32_t&, std::int32_t&, bool&)>("OnFormCanResize", [&](auto callback) {
        // The references are handed on, so what the script writes into NewWidth, NewHeight and
        // Resize goes straight back to the form.
        form.onCanResize = [callback, window](std::int32_t& w, std::int32_t& h, bool& resize) {
            callback(window->get(), w, h, resize);
        };
    });
    notify("OnFormClick", window, form.onClick);
    connectIfDeclared<void(EventSender*, std::uint8_t&)>("OnFormClose", [&](auto callback) {
        form.onClose = [callback, window](CloseAction& action) {
            // The script sees the action as a byte and can leave a number in it that names no
            // action. Anything above Minimise becomes Hide: with Minimise at 3, as in
            // TCloseAction, 3 is kept and 4 turns into Hide. The byte is unsigned, so no lower
            // bound is needed.
            auto value = static_cast<std::uint8_t>(action);
            callback(window->get(), value);
            action = value <= static_cast<std::uint8_t>(CloseAction::Minimise) ? static_cast<CloseAction>(value)
                                                                                 : CloseAction::Hide;
        };
    });
    connectIfDeclared<void(EventSender*, bool&)>("OnFormCloseQuery", [&](auto callback) {
        form.onCloseQuery = [callback, window](bool& canClose) { callback(window->get(), canClose); };
    });
    notify("OnFormDblClick", window, form.onDblClick);
    notify("OnFormDeactivate", window, form.onDeactivate);
    notify("OnFormHide", window, form.onHide);
    // Stored in a member instead of form.onKeyDown, because that slot belongs to the handler that
    // updates the key table. Assigning the slot here would stop the table from following the
    // keyboard.
    onKeyDown_ = lookUp<void(EventSender*, std::uint16_t&, ShiftState)>("OnFormKeyDown");
    connectIfDeclared<void(EventSender*, char&)>("OnFormKeyPress", [&](auto callback) {
        // Unlike in key down and key up, the script gets the caller's own key, so a change to Key
        // reaches the form.
        form.onKeyPress = [callback, window](char& key) { callback(window->get(), key); };
    });
    onKeyUp_ = lookUp<void(EventSender*, std::uint16_t&, ShiftState)>("OnFormKeyUp");
    using MouseButtonEvent = void(EventSender*, std::uint8_t, ShiftState, std::int32_t, std::int32_t);
    // Shared by mouse down and mouse up. The button is cast to a byte because the signature
    // checked against the script has std::uint8_t in that place.
    auto mouseButton = [&](std::string_view name, FormEventHandlers::Mouse& slot) {
        connectIfDeclared<MouseButtonEvent>(name, [&](auto callback) {
            slot = [callback, window](MouseButton button, ShiftState shift, std::int32_t x, std::int32_t y) {
                callback(window->get(), static_cast<std::uint8_t>(button), shift, x, y);
            };
        });
    };
    mouseButton("OnFormMouseDown", form.onMouseDown);
    connectIfDeclared<void(EventSender*, ShiftState, std::int32_t, std::int32_t)>("OnFormMouseMove", [&](auto callback) {
        form.onMouseMove = [callback, window](ShiftState shift, std::int32_t x, std::int32_t y) {
            callback(window->get(), shift, x, y);
        };
    });
    mouseButton("OnFormMouseUp", form.onMouseUp);
    connectIfDeclared<void(EventSender*, ShiftState, std::int32_t, Point, bool&)>(
        "OnFormMouseWheel", [&](auto callback) {
            form.onMouseWheel = [callback, window](ShiftState shift, std::int32_t delta, Point pos, bool& handled) {
                callback(window->get(), shift, delta, pos, handled);
            };
        });
    // Shared by the two wheel directions. They carry no delta, unlike OnFormMouseWheel, since the
    // direction is in the event's name.
    auto wheelStep = [&](std::string_view name, FormEventHandlers::WheelStep& slot) {
        connectIfDeclared<void(EventSender*, ShiftState, Point, bool&)>(name, [&](auto callback) {
            slot = [callback, window](ShiftState shift, Point pos, bool& handled) {
                callback(window->get(), shift, pos, handled);
            };
        });
    };
    wheelStep("OnFormMouseWheelDown", form.onMouseWheelDown);
    wheelStep("OnFormMouseWheelUp", form.onMouseWheelUp);
    notify("OnFormResize", window, form.onResize);
    notify("OnFormShow", window, form.onShow);
    // Written out instead of using notify, because the timer takes its handler through
    // setHandler() and offers no slot to assign to.
    connectIfDeclared<Notify>("OnTimerTick", [&](auto callback) {
        SenderSlot* timer = &timerSender_;
        application.timer().setHandler([callback, timer] { callback(timer->get()); });
    });
}

void ScriptEvents::disconnect() {
    clearHandlers();
    // Comes after the clearing, so window events caused by the change of mode find no script
    // handler. A mode the script never changed is left alone.
    if (framework_.displayChanged()) framework_.RESETDISPLAYSETTINGS();
}

}  // namespace kx::host
