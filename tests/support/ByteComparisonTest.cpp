// What a failed comparison of whole files tells: where, and which bytes,
// in the hex that map offsets are read in.
#include "tests/support/TagInfoFixture.h"

#include <gtest/gtest.h>

namespace travik::test {
namespace {

TEST_F(TagControls, AByteDifferenceIsReportedInHex)
{
    const std::string expected(0x100, '\x5A');
    std::string actual = expected;
    actual[0x78] = '\x78';
    EXPECT_STREQ(SameBytes(actual, expected).message(),
                 "sizes 256 and 256, first difference at 0x78: 0x78 instead of 0x5A");
    EXPECT_STREQ(SameBytes(expected.substr(0, 0x1A), expected).message(),
                 "sizes 26 and 256, first difference at 0x1A: end instead of 0x5A");
    EXPECT_TRUE(SameBytes(expected, expected));
}

} // namespace
} // namespace travik::test
