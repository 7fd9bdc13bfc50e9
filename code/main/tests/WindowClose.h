#pragma once
// Closing a window on an X display as a window manager does when the person closes it: the
// window is asked to delete itself (WM_DELETE_WINDOW). Kept apart from the tests: the X headers'
// macros would clash with their code.

#include <string>

namespace corvalo::test {

// False where the tests were built without the X library.
bool CanCloseWindows();
// `id` as xdotool prints it. False when the display or the window cannot be reached.
bool CloseWindow(const std::string& display, const std::string& id);

}  // namespace corvalo::test
