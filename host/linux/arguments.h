#pragma once

#include <string>
#include <vector>

// The program's arguments after the program name, as UTF-8 texts in order.
// Linux hands them over as bytes: an argument that is not valid UTF-8
// becomes the empty text, the others are unaffected.
std::vector<std::string> CommandLineArgumentsUtf8(int argc, char** argv);

// Whether the bytes are well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF).
bool IsValidUtf8(const std::string& text);
