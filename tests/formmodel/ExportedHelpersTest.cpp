/*
 * Calls the exported helpers as a C caller would, with char buffers and explicit sizes, and checks
 * the resulting bytes, null arguments and cut-off output. Tables come back as a block the caller
 * must free; the other texts go into the caller's buffer.
 */
#include "formmodel/rules/ExportedHelpers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

// The block is released with free(), not delete, so it has to come from the C allocator.
struct FreeBlock {
    void operator()(void* p) const { std::free(p); }
};

} // namespace

// The C side: code page 1250 bytes in and out, buffers never overrun.
TEST(ExportedHelpers, TableBlockIsCp1250AndZeroTerminated)
{
    const std::unique_ptr<void, FreeBlock> block(DajTabWyboru(18));
    ASSERT_NE(block, nullptr);
    // The literals are split because a hex escape takes in every hex digit that follows: "\xB3ci"
    // would swallow the c.
    EXPECT_STREQ(static_cast<const char*>(block.get()),
                 "Wyb\xF3r p\xB3" "ci=\x02\r\n  - nie wype\xB3nione=\r\nK - kobieta=K\r\nM - m\xEA\xBF" "czyzna=M\r\n");
    EXPECT_EQ(DajTabWyboru(999), nullptr);
}

TEST(ExportedHelpers, LookupsAndTextHelpers)
{
    EXPECT_TRUE(CzyJestKod(33, "P"));
    EXPECT_FALSE(CzyJestKod(33, "p"));
    EXPECT_TRUE(CzyJestKod(18, nullptr));  // a null text reads as empty
    EXPECT_TRUE(CzyJestKod(32, "\x8CL\xA5SKA RKCH"));

    char buffer[256];
    DajOpisKodu(18, "M", buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "M - m\xEA\xBF" "czyzna");
    DajOpisKodu(18, "Z", buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "");

    bool ok = false;
    FormatujTekst(4, "+48 (22) 123 45 67", &ok, buffer, sizeof buffer);
    EXPECT_TRUE(ok);
    EXPECT_STREQ(buffer, "22-1234567");
    FormatujTekst(1, nullptr, nullptr, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "");

    // Positions count from 1 and both ends are included: 2 to 4 of "abcdef" is "bcd".
    FormatTekst("abcdef", 2, 4, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "bcd");
    IntToRoman(1994, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "MCMXCIV");
}

TEST(ExportedHelpers, OutputIsCutToTheBuffer)
{
    char small[5];
    std::memset(small, '#', sizeof small);
    // 3888 needs 15 letters; a size of 4 leaves three and the terminator, and the fifth byte must
    // keep its '#'.
    IntToRoman(3888, small, 4);
    EXPECT_STREQ(small, "MMM");
    EXPECT_EQ(small[4], '#');

    // A size of 1 has room for the terminator only.
    DajOpisKodu(18, "K", small, 1);
    EXPECT_STREQ(small, "");
    IntToRoman(10, small, 0);  // no room: nothing written
    EXPECT_STREQ(small, "");
    IntToRoman(10, nullptr, 10);

    std::string big(300, '1');
    char out[400];
    FormatujTekst(5, big.c_str(), nullptr, out, sizeof out);
    EXPECT_EQ(std::strlen(out), 300u);
}
