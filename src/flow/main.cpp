// The program's entry: the flow on the real screen.
#include "program.hpp"
#include "platform.hpp"
#include "sdl_backend.hpp"

int main() {
  // Static, so that the screen is also closed when the program ends through exit().
  static tug::SdlBackend screen;
  tug::UseBackend(&screen);
  return tug::RunProgram();
}
