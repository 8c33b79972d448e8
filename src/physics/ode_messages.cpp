/*
 * Turns ODE's printf-style reports into one line of text, then throws it as a PhysicsError or
 * sends it to the physics log.
 */
#include "physics/ode_messages.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include <ode/error.h>

#include "physics/physics_error.h"
#include "physics/physics_state.h"

namespace kx::physics {

namespace {

std::string format(int number, const char* kind, const char* message, va_list args) {
    char text[512];
    // A longer message is cut to 511 characters plus the terminator, so the buffer cannot
    // overflow.
    std::vsnprintf(text, sizeof text, message, args);
    return std::string("ODE ") + kind + " " + std::to_string(number) + ": " + text;
}

[[noreturn]] void raiseError(int number, const char* message, va_list args) {
    throw PhysicsError(format(number, "error", message, args));
}

void logMessage(int number, const char* message, va_list args) {
    physicsLog(format(number, "message", message, args));
}

}  // namespace

void installOdeHandlers() {
    dSetErrorHandler(raiseError);
    dSetDebugHandler(raiseError);
    dSetMessageHandler(logMessage);
}

}  // namespace kx::physics
