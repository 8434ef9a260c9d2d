#include "base/strings.h"

#include <gtest/gtest.h>

namespace base {
namespace {

TEST(AsciiStrings, TrimTakesOnlyAsciiWhiteSpaceFromTheEnds) {
    struct Case {
        std::string_view in, out;
    } cases[] = {
        {"", ""},
        {" \t\n\v\f\r", ""},
        {"\t a b \r\n", "a b"},
        {"x", "x"},
        // A no-break space (U+00A0) and other bytes are text, not white space.
        {"\xC2\xA0x\xC2\xA0", "\xC2\xA0x\xC2\xA0"},
        {std::string_view("\0x\0", 3), std::string_view("\0x\0", 3)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(trimAscii(c.in), c.out) << c.in;
    }
}

TEST(AsciiStrings, CaseChangesOnlyAsciiLettersAndKeepsOtherBytes) {
    // "Ä" and "ä" in UTF-8, and Latin-1's "Ä" as a lone byte, stay as they are.
    EXPECT_EQ(toLowerAscii("MiXeD-09_\xC3\x84\xC4"), "mixed-09_\xC3\x84\xC4");
    EXPECT_EQ(toUpperAscii("MiXeD-09_\xC3\xA4\xE4"), "MIXED-09_\xC3\xA4\xE4");
    EXPECT_EQ(toLowerAscii('I'), 'i');
    EXPECT_EQ(toUpperAscii('@'), '@');
    EXPECT_TRUE(equalsIgnoringAsciiCase("Content-Length", "content-LENGTH"));
    EXPECT_FALSE(equalsIgnoringAsciiCase("Content-Length", "Content-Lengt"));
    EXPECT_FALSE(equalsIgnoringAsciiCase("\xC3\x84", "\xC3\xA4"));
}

}  // namespace
}  // namespace base
