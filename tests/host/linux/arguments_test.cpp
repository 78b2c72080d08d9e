/*
 * Tests the Linux host's argument handling. IsValidUtf8 is checked against a table of well-formed
 * and malformed byte strings. CommandLineArgumentsUtf8 is checked to drop argv[0] and to turn each
 * argument that fails validation into an empty string, keeping its position.
 */
#include "host/linux/arguments.h"

#include <gtest/gtest.h>

namespace {

struct Utf8Case {
    const char* label;
    std::string bytes;
    bool valid;
};

class Utf8Validation : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Validation, AcceptsOnlyWellFormedUtf8) { EXPECT_EQ(IsValidUtf8(GetParam().bytes), GetParam().valid); }

// The cases cover each sequence length and the top code point, plus the rejected forms: stray or
// missing continuation bytes, overlong encodings, surrogates and values beyond the Unicode range.
// Each label names its test instance.
INSTANTIATE_TEST_SUITE_P(
    Host, Utf8Validation,
    ::testing::Values(Utf8Case{"Empty", "", true}, Utf8Case{"Ascii", "--fullscreen", true},
                      Utf8Case{"TwoBytes", "zw\xC3\xB6lf", true}, Utf8Case{"ThreeBytes", "\xE2\x82\xAC", true},
                      Utf8Case{"FourBytes", "\xF0\x9F\x93\xBA", true},
                      Utf8Case{"LastCodePoint", "\xF4\x8F\xBF\xBF", true},
                      Utf8Case{"Latin1Byte", "zw\xF6lf", false}, Utf8Case{"LoneContinuation", "\x80", false},
                      Utf8Case{"TruncatedSequence", "\xE2\x82", false},
                      Utf8Case{"OverlongSlash", "\xC0\xAF", false},
                      Utf8Case{"OverlongThreeBytes", "\xE0\x80\xAF", false},
                      Utf8Case{"Surrogate", "\xED\xA0\x80", false},
                      Utf8Case{"AboveUnicode", "\xF4\x90\x80\x80", false},
                      Utf8Case{"BadSecondContinuation", "\xE2\x82\x41", false}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(HostArguments, ProgramNameDroppedAndOnlyTheBrokenArgumentEmptied) {
    char program[] = "ondrel";
    char first[] = "--a";
    char broken[] = "zw\xF6lf";
    char third[] = "\xC3\xBC";
    char* argv[] = {program, first, broken, third, nullptr};
    // The count of 4 includes the program name, so three strings come back. The Latin-1 byte
    // empties only the second one.
    EXPECT_EQ(CommandLineArgumentsUtf8(4, argv), (std::vector<std::string>{"--a", "", "\xC3\xBC"}));
    // With only the program name, the result is empty.
    EXPECT_TRUE(CommandLineArgumentsUtf8(1, argv).empty());
}

}  // namespace
