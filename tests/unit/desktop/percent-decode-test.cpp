/*
 * Tests percentDecode. Valid %XX escapes, with hex digits of either case, become bytes, and a
 * malformed escape stays as literal text. Raw non-ASCII bytes pass through unchanged. After
 * decoding, each maximal invalid UTF-8 subsequence becomes one U+FFFD.
 */
#include "percent-decode.hpp"

#include <gtest/gtest.h>

namespace brimlet {
namespace {

// The UTF-8 bytes of U+FFFD, the replacement character.
constexpr const char* fffd = "\xEF\xBF\xBD";

TEST(PercentDecode, DecodesValidEscapesAndKeepsBrokenOnes)
{
    // "%%41" gives "%A": the first '%' is not followed by two hex digits, so it is kept, and "%41"
    // then decodes. "%00" yields a real zero byte rather than being dropped.
    static const struct {
        std::string input;
        std::string output;
    } cases[] = {
        { "", "" },
        { "/brimlet.html", "/brimlet.html" },
        { "/brimlet%2Ehtml", "/brimlet.html" },
        { "%2f%2F", "//" },
        { "/a%20b", "/a b" },
        { "%", "%" },
        { "%4", "%4" },
        { "%zz", "%zz" },
        { "%%41", "%A" },
        { "a%4g", "a%4g" },
        { "%C3%A9", "\xC3\xA9" },
        { "\xC3\xA9", "\xC3\xA9" },
        { "%00", std::string(1, '\0') },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(percentDecode(c.input), c.output);
    }
}

TEST(PercentDecode, ReplacesEachMaximalInvalidSubsequenceWithOneReplacementCharacter)
{
    // A truncated sequence counts as one subsequence: "%E2%82" has a three-byte lead and one
    // continuation, and gives one replacement. In "%C3x" only the C3 lead is replaced, because 'x'
    // cannot continue it and is kept; a lone "%80" continuation byte is replaced by itself.
    static const struct {
        std::string input;
        std::string output;
    } cases[] = {
        { "%FF", fffd },
        { "%C3", fffd },
        { "%C3x", std::string(fffd) + "x" },
        { "%E2%82", fffd },
        { "%E2%82%AC", "\xE2\x82\xAC" },
        { "%F0%9F%98", fffd },
        // Overlong forms and surrogates: the lead cannot start them, so
        // every byte is its own replacement.
        { "%C0%AF", std::string(fffd) + fffd },
        { "%ED%A0%80", std::string(fffd) + fffd + fffd },
        { "%F4%90%80%80", std::string(fffd) + fffd + fffd + fffd },
        { "%80", fffd },
        { "a%FFb%FEc", std::string("a") + fffd + "b" + fffd + "c" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(percentDecode(c.input), c.output);
    }
}

} // namespace
} // namespace brimlet
