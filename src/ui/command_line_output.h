#pragma once
#include <string>

namespace vz::ui {

// Prints a text the command line asked for (the usage, the version) to standard output, or to
// standard error when `error`. A Windows program of the window kind has no console of its own:
// it writes to the standard handle its starter gave it (a redirection), else to the console of
// the program that started it, and shows the text in a box when there is neither.
void showCommandLineText(int& argc, char** argv, const std::string& text, bool error);

}  // namespace vz::ui
