#include "host/script_events.h"

#include "host/form_framework.h"
#include "script/bridge/host_bridge.h"

namespace kx::host {
namespace {

template <typename Signature>
script::Callback<Signature> lookUp(script::TPSExec& engine, std::string_view name) {
    return script::Callback<Signature>(script::ProcedureValue{script::procedureByName(engine, name)});
}

// `install(callback)` runs only when the script declares the procedure.
template <typename Signature, typename Install>
void connectIfDeclared(script::TPSExec& engine, std::string_view name, Install install) {
    script::Callback<Signature> callback = lookUp<Signature>(engine, name);
    if (callback) install(callback);
}

}  // namespace

SenderSlot::~SenderSlot() {
    delete core::liveObject(ref_);
}

EventSender* SenderSlot::get() {
    if (core::TObject* live = core::liveObject(ref_)) return static_cast<EventSender*>(live);
    auto* fresh = new EventSender;
    ref_ = fresh->ref();
    return fresh;
}

ScriptEvents::ScriptEvents(TFormFramework& framework) : framework_(framework) {
    installKeyHandlers();
}

void ScriptEvents::installKeyHandlers() {
    FormEventHandlers& events = framework_.form().events();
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

void ScriptEvents::clearHandlers() {
    framework_.form().events() = FormEventHandlers{};
    framework_.application().onActivate() = nullptr;
    framework_.application().onDeactivate() = nullptr;
    framework_.application().timer().setHandler(nullptr);
    onKeyDown_ = {};
    onKeyUp_ = {};
}

void ScriptEvents::connect() {
    clearHandlers();
    installKeyHandlers();
    script::TPSExec& engine = framework_.engine();
    FormEventHandlers& form = framework_.form().events();
    Application& application = framework_.application();
    SenderSlot* window = &formSender_;
    SenderSlot* app = &applicationSender_;
    using Notify = void(EventSender*);

    auto notify = [&](std::string_view name, SenderSlot* sender, std::function<void()>& slot) {
        connectIfDeclared<Notify>(engine, name,
                                  [&](auto callback) { slot = [callback, sender] { callback(sender->get()); }; });
    };
    notify("OnApplicationActivate", app, application.onActivate());
    notify("OnApplicationDeactivate", app, application.onDeactivate());
    notify("OnFormActivate", window, form.onActivate);
    connectIfDeclared<void(EventSender*, std::int32_t&, std::int32_t&, bool&)>(
        engine, "OnFormCanResize", [&](auto callback) {
            form.onCanResize = [callback, window](std::int32_t& w, std::int32_t& h, bool& resize) {
                callback(window->get(), w, h, resize);
            };
        });
    notify("OnFormClick", window, form.onClick);
    connectIfDeclared<void(EventSender*, std::uint8_t&)>(engine, "OnFormClose", [&](auto callback) {
        form.onClose = [callback, window](CloseAction& action) {
            auto value = static_cast<std::uint8_t>(action);
            callback(window->get(), value);
            action = value <= static_cast<std::uint8_t>(CloseAction::Minimise)
                         ? static_cast<CloseAction>(value)
                         : CloseAction::Hide;
        };
    });
    connectIfDeclared<void(EventSender*, bool&)>(engine, "OnFormCloseQuery", [&](auto callback) {
        form.onCloseQuery = [callback, window](bool& canClose) { callback(window->get(), canClose); };
    });
    notify("OnFormDblClick", window, form.onDblClick);
    notify("OnFormDeactivate", window, form.onDeactivate);
    notify("OnFormHide", window, form.onHide);
    onKeyDown_ = lookUp<void(EventSender*, std::uint16_t&, ShiftState)>(engine, "OnFormKeyDown");
    connectIfDeclared<void(EventSender*, char&)>(engine, "OnFormKeyPress", [&](auto callback) {
        form.onKeyPress = [callback, window](char& key) { callback(window->get(), key); };
    });
    onKeyUp_ = lookUp<void(EventSender*, std::uint16_t&, ShiftState)>(engine, "OnFormKeyUp");
    using MouseButtonEvent = void(EventSender*, std::uint8_t, ShiftState, std::int32_t, std::int32_t);
    auto mouseButton = [&](std::string_view name, FormEventHandlers::Mouse& slot) {
        connectIfDeclared<MouseButtonEvent>(engine, name, [&](auto callback) {
            slot = [callback, window](MouseButton button, ShiftState shift, std::int32_t x, std::int32_t y) {
                callback(window->get(), static_cast<std::uint8_t>(button), shift, x, y);
            };
        });
    };
    mouseButton("OnFormMouseDown", form.onMouseDown);
    connectIfDeclared<void(EventSender*, ShiftState, std::int32_t, std::int32_t)>(
        engine, "OnFormMouseMove", [&](auto callback) {
            form.onMouseMove = [callback, window](ShiftState shift, std::int32_t x, std::int32_t y) {
                callback(window->get(), shift, x, y);
            };
        });
    mouseButton("OnFormMouseUp", form.onMouseUp);
    connectIfDeclared<void(EventSender*, ShiftState, std::int32_t, Point, bool&)>(
        engine, "OnFormMouseWheel", [&](auto callback) {
            form.onMouseWheel = [callback, window](ShiftState shift, std::int32_t delta, Point pos,
                                                   bool& handled) {
                callback(window->get(), shift, delta, pos, handled);
            };
        });
    auto wheelStep = [&](std::string_view name, FormEventHandlers::WheelStep& slot) {
        connectIfDeclared<void(EventSender*, ShiftState, Point, bool&)>(engine, name, [&](auto callback) {
            slot = [callback, window](ShiftState shift, Point pos, bool& handled) {
                callback(window->get(), shift, pos, handled);
            };
        });
    };
    wheelStep("OnFormMouseWheelDown", form.onMouseWheelDown);
    wheelStep("OnFormMouseWheelUp", form.onMouseWheelUp);
    notify("OnFormResize", window, form.onResize);
    notify("OnFormShow", window, form.onShow);
    connectIfDeclared<Notify>(engine, "OnTimerTick", [&](auto callback) {
        SenderSlot* timer = &timerSender_;
        application.timer().setHandler([callback, timer] { callback(timer->get()); });
    });
}

void ScriptEvents::disconnect() {
    clearHandlers();
    if (framework_.displayChanged()) framework_.RESETDISPLAYSETTINGS();
}

}  // namespace kx::host
