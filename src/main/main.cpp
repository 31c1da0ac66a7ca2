// The program's entry: the flow on the screen this build shows it on.
#include "platform.hpp"
#include "program.hpp"
#include "screen_backend.hpp"

int main() {
  tug::UseBackend(&tug::ScreenBackend());
  return tug::RunProgram();
}
