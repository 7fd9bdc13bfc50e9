#pragma once
// A game controller that SDL makes itself, for the tests: every button and axis of SDL's game
// controllers, plugged in and opened (its buttons and axes are then set with
// SDL_JoystickSetVirtualButton and SDL_JoystickSetVirtualAxis). Null with SDL_GetError's reason.

#include <SDL2/SDL.h>

namespace corvalo::test {

inline SDL_Joystick* AttachVirtualController(const char* name) {
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = name;
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    return index >= 0 ? SDL_JoystickOpen(index) : nullptr;
}

}  // namespace corvalo::test
