#pragma once

// The desktop window is a program of its own (tessary-window, installed
// beside tessary), so that the command line needs no widget library.
namespace WindowProgram {

// Whether there is a display to open a window on.
bool hasDisplay();
// Replaces this process with the window program, handing it the arguments
// after the program name; returns (with a message printed) only when the
// window program could not be started.
int exec(int argc, char** argv);

} // namespace WindowProgram
