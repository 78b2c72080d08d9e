#pragma once

#include <string>
#include <vector>

// Opens a new console for the process and points the standard streams at it
// (used when the program runs under a debugger without a parent console).
void OpenDebugConsole();

// The process's command-line arguments after the program name, in UTF-8.
std::vector<std::string> CommandLineArgumentsUtf8();

// UTF-16 to UTF-8; null, empty and invalid UTF-16 (an unpaired surrogate)
// all give the empty text.
std::string WideToUtf8(const wchar_t* text);
