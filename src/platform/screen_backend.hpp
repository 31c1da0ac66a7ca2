#pragma once
// The backend that shows the program to its user: SDL2 on a desktop, the page's
// canvas in a browser. The build links exactly one definition.
#include "backend.hpp"

namespace tug {

// The one screen backend of this build, made on first use and kept until the
// process ends.
Backend& ScreenBackend();

}  // namespace tug
