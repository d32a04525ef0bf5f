/*
 * Checks the tolerant JSON accessors, which answer absent for a wrong type, a missing member or a
 * non-object value. It also checks that serialising invalid UTF-8 replaces the bad byte rather
 * than throwing.
 */
#include "runtime/json.hpp"

#include <gtest/gtest.h>

using namespace ui;

TEST(Json, WrongShapesReadAsAbsent)
{
    auto parsed = parseJson(R"({"name":"ops","count":3,"flag":true,"list":[1],"nested":{"a":1}})");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(getString(*parsed, "name"), "ops");
    EXPECT_EQ(getNumber(*parsed, "count"), 3);
    EXPECT_EQ(getBool(*parsed, "flag"), true);
    EXPECT_NE(getArray(*parsed, "list"), nullptr);
    EXPECT_NE(getObject(*parsed, "nested"), nullptr);
    // Wrong types, missing members and non-objects are all simply absent.
    EXPECT_EQ(getString(*parsed, "count"), std::nullopt);
    EXPECT_EQ(getNumber(*parsed, "name"), std::nullopt);
    EXPECT_EQ(getBool(*parsed, "missing"), std::nullopt);
    EXPECT_EQ(getObject(*parsed, "list"), nullptr);
    EXPECT_EQ(getString(Json::array({ 1, 2 }), "name"), std::nullopt);
    EXPECT_EQ(getString(Json(), "name"), std::nullopt);
    EXPECT_FALSE(parseJson("{not json"));
    // Empty text is a parse failure, not a null value.
    EXPECT_FALSE(parseJson(""));
}

TEST(Json, SerialisingInvalidUtf8DoesNotThrow)
{
    Json value = std::string("bad \xFF byte");
    // The stray byte is replaced by the UTF-8 encoding of U+FFFD, the replacement character.
    EXPECT_EQ(toJsonText(value), "\"bad \xEF\xBF\xBD byte\"");
}
