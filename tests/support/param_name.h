#pragma once

#include <cctype>
#include <string>
#include <string_view>

namespace tavrin::testing {

// A parameterised case's label as GoogleTest takes it in a test name: every
// character but letters and digits becomes '_'.
inline std::string paramName(std::string_view label) {
    std::string name(label);
    for (char& ch : name) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    }
    return name;
}

}  // namespace tavrin::testing
