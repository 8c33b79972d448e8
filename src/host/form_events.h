// The events of the main window, with the parameters and numbering of the original platform:
// shift state bits 0 Shift, 1 Alt, 2 Ctrl, 3 left, 4 right, 5 middle button, 6 double click;
// mouse buttons 0 left, 1 right, 2 middle; close actions 0 none, 1 hide, 2 free, 3 minimise;
// wheel deltas of 120 per notch. Reference parameters are the var results of the handler.
#pragma once

#include "script/builtins/point_rect.h"

#include <cstdint>
#include <functional>

namespace kx::host {

// Points and rectangles are the script's TPoint and TRect records.
using Point = script::builtins::TPoint;
using Rect = script::builtins::TRect;

using ShiftState = std::uint8_t;
namespace shift {
constexpr ShiftState kShift = 1 << 0;
constexpr ShiftState kAlt = 1 << 1;
constexpr ShiftState kCtrl = 1 << 2;
constexpr ShiftState kLeft = 1 << 3;
constexpr ShiftState kRight = 1 << 4;
constexpr ShiftState kMiddle = 1 << 5;
constexpr ShiftState kDouble = 1 << 6;
}  // namespace shift

enum class MouseButton : std::uint8_t { Left = 0, Right = 1, Middle = 2 };

enum class CloseAction : std::uint8_t { None = 0, Hide = 1, Free = 2, Minimise = 3 };

constexpr std::int32_t kWheelDeltaPerNotch = 120;

struct FormEventHandlers {
    using Notify = std::function<void()>;
    using Key = std::function<void(std::uint16_t& key, ShiftState shift)>;
    using Mouse = std::function<void(MouseButton button, ShiftState shift, std::int32_t x, std::int32_t y)>;
    using WheelStep = std::function<void(ShiftState shift, Point mousePos, bool& handled)>;

    Notify onActivate, onDeactivate, onClick, onDblClick, onHide, onShow, onResize;
    std::function<void(std::int32_t& newWidth, std::int32_t& newHeight, bool& resize)> onCanResize;
    std::function<void(CloseAction& action)> onClose;
    std::function<void(bool& canClose)> onCloseQuery;
    Key onKeyDown, onKeyUp;
    std::function<void(char& key)> onKeyPress;  // a Windows-1252 character
    Mouse onMouseDown, onMouseUp;
    std::function<void(ShiftState shift, std::int32_t x, std::int32_t y)> onMouseMove;
    std::function<void(ShiftState shift, std::int32_t wheelDelta, Point mousePos, bool& handled)>
        onMouseWheel;
    WheelStep onMouseWheelDown, onMouseWheelUp;
};

}  // namespace kx::host
