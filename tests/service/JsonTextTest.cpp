/*
 * Checks the JSON text helpers. The compact writer must match jsoncpp's FastWriter on ASCII
 * documents and copy other bytes unchanged. Member readers treat a member of the wrong type like a
 * missing one, and ParseJson reports bad text as false. The decimal readers stop at the first
 * non-digit and saturate at their type's maximum.
 */
#include <string>

#include <gtest/gtest.h>
#include <json/json.h>

#include "service/JsonText.h"

namespace {

// Mixes quotes, backslashes, a tab and a newline, an empty string, a null and both empty container
// kinds, so escaping and every empty case are compared.
Json::Value FileInfoShaped() {
    Json::Value root(Json::objectValue);
    Json::Value entry(Json::objectValue);
    entry["url"] = "http://127.0.0.1:8080/files/a b.bin";
    entry["path"] = "C:\\games\\a \"b\".bin";
    entry["sel"] = 12;
    entry["status"] = -1;
    entry["size"] = "4294967295";
    root["file"].append(entry);
    root["file"].append(Json::Value(Json::objectValue));
    root["file"].append(Json::Value(Json::arrayValue));
    root["gName"] = "tab\there\nline";
    root["path"] = "C:\\games\\";
    root["setupName"] = "";
    root["n"] = Json::Value();
    return root;
}

TEST(JsonTextTest, CompactTextEqualsTheFastWriterForAsciiDocuments) {
    const Json::Value documents[] = {FileInfoShaped(), Json::Value(), Json::Value(Json::arrayValue),
                                     Json::Value(Json::objectValue), Json::Value("x")};
    for (const Json::Value& document : documents) {
        Json::FastWriter writer;
        EXPECT_EQ(writer.write(document), WriteCompactJson(document));
    }
}

TEST(JsonTextTest, AnsiBytesAreKeptAsTheyAre) {
    // "中" and a character whose trail byte is a backslash, in code page 936.
    const std::string text = "D:\\\xd6\xd0\\\x95\x5c";
    Json::Value root(Json::objectValue);
    root["path"] = text;
    std::string written = WriteCompactJson(root);
    // Only backslashes and quotes are escaped, and bytes of 0x80 and above are copied. A 0x5C
    // after 0x95 is therefore doubled like any backslash, and the round trip still gives the same
    // bytes.
    EXPECT_EQ("{\"path\":\"D:\\\\\xd6\xd0\\\\\x95\\\\\"}\n", written);
    Json::Value back;
    ASSERT_TRUE(ParseJson(written, back));
    EXPECT_EQ(text, back["path"].asString());
}

// A member of the wrong type leaves the out text untouched and reads as 0, as does 4294967296,
// which is past int. The decimal reader takes only strings, so "7" gives 7 and the number 7 gives
// 0.
TEST(JsonTextTest, MembersOfTheWrongTypeReadAsAbsent) {
    Json::Value root;
    ASSERT_TRUE(ParseJson(
        R"({"s":"7","i":7,"big":4294967296,"neg":-2,"f":1.5,"a":[],"o":{},"n":null,"b":true})", root));
    std::string text = "untouched";
    EXPECT_FALSE(MemberText(root, "i", text));
    EXPECT_FALSE(MemberText(root, "a", text));
    EXPECT_FALSE(MemberText(root, "missing", text));
    EXPECT_EQ("untouched", text);
    EXPECT_TRUE(MemberText(root, "s", text));
    EXPECT_EQ("7", text);

    EXPECT_EQ(7, MemberInt(root, "i"));
    EXPECT_EQ(-2, MemberInt(root, "neg"));
    for (const char* name : {"s", "big", "f", "a", "o", "n", "b", "missing"})
        EXPECT_EQ(0, MemberInt(root, name)) << name;
    EXPECT_EQ(7u, MemberDecimalU32(root, "s"));
    EXPECT_EQ(0u, MemberDecimalU32(root, "i"));

    Json::Value array;
    ASSERT_TRUE(ParseJson("[1]", array));
    // Looking a name up in an array or a plain number gives nothing rather than throwing.
    EXPECT_EQ(nullptr, FindMember(array, "s"));
    EXPECT_EQ(0, MemberInt(array, "s"));
    EXPECT_EQ("", MemberTextOr(Json::Value(5), "s"));
}

TEST(JsonTextTest, UnreadableTextIsRefusedWithoutThrowing) {
    Json::Value root;
    EXPECT_FALSE(ParseJson("", root));
    EXPECT_FALSE(ParseJson("{\"a\":", root));
    // 100000 opening brackets must come back as false rather than throw.
    EXPECT_FALSE(ParseJson(std::string(100000, '['), root));
}

// Leading spaces or a sign give 0, and digits stop at the first other character ("12ab" gives 12).
// Anything past 4294967295 saturates there, and leading zeros do not count toward overflow.
TEST(JsonTextTest, DecimalTextStopsAtTheFirstNonDigitAndSaturates) {
    const struct {
        const char* text;
        uint32_t number;
    } cases[] = {
        {"0", 0},
        {"300000", 300000},
        {"12ab", 12},
        {"", 0},
        {"-1", 0},
        {" 5", 0},
        {"4294967295", 4294967295u},
        {"4294967296", 4294967295u},
        {"99999999999999999999999", 4294967295u},
        {"0004294967295", 4294967295u},
    };
    for (const auto& c : cases) EXPECT_EQ(c.number, ParseDecimalU32(c.text)) << c.text;
    EXPECT_EQ("4294967295", FormatDecimalU32(4294967295u));
    EXPECT_EQ("0", FormatDecimalU32(0));
}

// The 64-bit reader keeps 4294967296 and above exactly and saturates past 18446744073709551615.
TEST(JsonTextTest, WideDecimalTextCarriesSizesPast4GiB) {
    const struct {
        const char* text;
        uint64_t number;
    } cases[] = {
        {"0", 0},
        {"12ab", 12},
        {"", 0},
        {"-1", 0},
        {"4294967295", 4294967295u},
        {"4294967296", 4294967296ull},
        {"4299161600", 4299161600ull},
        {"18446744073709551615", UINT64_MAX},
        {"18446744073709551616", UINT64_MAX},
        {"99999999999999999999999", UINT64_MAX},
    };
    for (const auto& c : cases) EXPECT_EQ(c.number, ParseDecimalU64(c.text)) << c.text;
    Json::Value root;
    ASSERT_TRUE(ParseJson("{\"s\":\"5368709120\",\"i\":5}", root));
    EXPECT_EQ(5368709120ull, MemberDecimalU64(root, "s"));
    EXPECT_EQ(0u, MemberDecimalU64(root, "i"));
    // Below 2^32 the text is the one the 32-bit form writes.
    for (uint32_t n : {0u, 7u, 300000u, 4294967295u}) EXPECT_EQ(FormatDecimalU32(n), FormatDecimalU64(n));
    // Below 2^32 the 64-bit writer gives the 32-bit text. Above it, the value is written in full,
    // with no saturation.
    EXPECT_EQ("4299161600", FormatDecimalU64(4299161600ull));
    EXPECT_EQ("18446744073709551615", FormatDecimalU64(UINT64_MAX));
}

}  // namespace
