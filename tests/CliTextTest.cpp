// SPDX-License-Identifier: MIT
// Readable output: no control character reaches the terminal raw, bad UTF-8 is replaced.
#include "cli/TextOutput.h"

#include <gtest/gtest.h>

namespace mirelvo::cli {
namespace {

using namespace std::string_literals;

TEST(TerminalText, EscapesControlsAndReplacesInvalidUtf8) {
    struct Case {
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"plain text", "plain text"},
        {"a\tb\nc\rd", "a\\tb\\nc\\rd"},
        {"\x1b[31mred", "\\x1b[31mred"},
        {"nul\0here"s, "nul\\x00here"},
        {"del\x7f", "del\\x7f"},
        {"c1\u009dx", "c1\\u009dx"},
        {"\u00e9\u20ac\U0001F3B5", "\u00e9\u20ac\U0001F3B5"},
        {"bad\xff"
         "byte",
         "bad\ufffd"
         "byte"},
        {"cut\xe2\x82", "cut\ufffd\ufffd"},
        {"over\xc0\xaf", "over\ufffd\ufffd"},
        {"surrogate\xed\xa0\x80", "surrogate\ufffd\ufffd\ufffd"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ForTerminal(c.in), c.out) << testing::PrintToString(c.in);
    }
}

TEST(TerminalText, TagTextsAreDecodedFromTheCodePageFirst) {
    // 0xE9 and 0x80 map through the code page to é and €. 0x9D turns into U+009D and is then
    // escaped like any C1 code point, and ESC like any control byte.
    EXPECT_EQ(TagTextForTerminal("Caf\xe9 \x80 \x9d\x1b"), "Caf\u00e9 \u20ac \\u009d\\x1b");
}

} // namespace
} // namespace mirelvo::cli
