// The entry's helpers: the command line as UTF-8 arguments, and a console for debugging.
#pragma once

#include <string>
#include <vector>

namespace velquin {

// Creates a console for the process and points the standard streams at it.
void CreateAndAttachConsole();
// The process's arguments without the program path; empty when the command line cannot be
// split.
std::vector<std::string> GetCommandLineArguments();
// Strict conversion: null, empty or invalid UTF-16 gives an empty string.
std::string Utf8FromUtf16(const wchar_t* utf16);

}  // namespace velquin
