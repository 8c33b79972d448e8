// The script's event procedures of fixed names, connected to the window, the application and the
// interval timer from the first activation until the main procedure returns. Events of other
// subsystems (the physics contact event) are connected by those subsystems' start-up hooks.
//
// A name the script does not declare leaves its event without a handler; a procedure whose
// declaration does not fit its event is reported (log and standard error) and left unconnected. The window's own key
// handlers are installed as soon as this object exists, so the key tables follow the keyboard
// whether or not the script has key procedures; a script handler that changes Key does not change
// the tables.
#pragma once

#include "host/form_events.h"
#include "script/bridge/marshal.h"
#include "script/builtins/tobject.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace kx::host {

class TFormFramework;

// What event procedures receive as Sender: the window, the application or the timer, each a
// TObject to the script.
class EventSender : public script::builtins::TObject {};

// One Sender object. A script may free it (Sender.Free in an event procedure): its reference
// then dies like any other, and the next event gets a fresh object.
class SenderSlot {
  public:
    SenderSlot() = default;
    ~SenderSlot();
    SenderSlot(const SenderSlot&) = delete;
    SenderSlot& operator=(const SenderSlot&) = delete;

    EventSender* get();

  private:
    core::ObjectRef ref_ = 0;
};

class ScriptEvents {
  public:
    explicit ScriptEvents(TFormFramework& framework);
    ScriptEvents(const ScriptEvents&) = delete;
    ScriptEvents& operator=(const ScriptEvents&) = delete;

    // Looks up every procedure name in the loaded script and installs the handlers found.
    void connect();
    // Leaves every event without a handler, the window's key handlers and the timer's included;
    // restores the display mode when the script changed it.
    void disconnect();

  private:
    void installKeyHandlers();
    void clearHandlers();
    // Into the log and onto standard error.
    void report(const std::string& text);
    template <typename Signature>
    script::Callback<Signature> lookUp(std::string_view name);
    template <typename Signature, typename Install>
    void connectIfDeclared(std::string_view name, Install install);

    TFormFramework& framework_;
    SenderSlot formSender_;
    SenderSlot applicationSender_;
    SenderSlot timerSender_;
    script::Callback<void(EventSender*, std::uint16_t&, ShiftState)> onKeyDown_;
    script::Callback<void(EventSender*, std::uint16_t&, ShiftState)> onKeyUp_;
};

}  // namespace kx::host
