/*
 * Wraps the JsonCpp reader and writer. Writing is compact and passes bytes through unchanged, and
 * parsing turns any exception into false. The member readers build on FindMember, so a missing
 * member and a member of the wrong type give the same default. Decimal text parsing stops at the
 * first non-digit and saturates.
 */
#include "service/JsonText.h"

#include <cstdio>
#include <memory>

std::string WriteCompactJson(const Json::Value& value) {
    Json::StreamWriterBuilder builder;
    // An empty indentation drops every line break and space between tokens.
    builder["indentation"] = "";
    builder["commentStyle"] = "None";
    // Pass bytes above 0x7F through unchanged: documents are ANSI text.
    builder["emitUTF8"] = true;
    return Json::writeString(builder, value) + "\n";
}

bool ParseJson(const std::string& text, Json::Value& root) {
    try {
        Json::Reader reader;
        // The false argument discards comments instead of attaching them to values.
        return reader.parse(text, root, false);
    } catch (const std::exception&) {
        // Nesting beyond the reader's stack limit.
        return false;
    }
}

const Json::Value* FindMember(const Json::Value& value, const char* name) {
    if (!value.isObject()) return nullptr;
    // The length-bounded lookup returns nullptr when the member is absent.
    return value.find(name, name + std::char_traits<char>::length(name));
}

bool MemberText(const Json::Value& value, const char* name, std::string& text) {
    const Json::Value* member = FindMember(value, name);
    if (!member || !member->isString()) return false;
    text = member->asString();
    return true;
}

std::string MemberTextOr(const Json::Value& value, const char* name) {
    std::string text;
    // The result is ignored: on failure, text stays empty.
    MemberText(value, name, text);
    return text;
}

int32_t MemberInt(const Json::Value& value, const char* name) {
    const Json::Value* member = FindMember(value, name);
    if (!member || !member->isInt()) return 0;
    return member->asInt();
}

uint32_t MemberDecimalU32(const Json::Value& value, const char* name) {
    std::string text;
    if (!MemberText(value, name, text)) return 0;
    return ParseDecimalU32(text);
}

uint32_t ParseDecimalU32(const std::string& text) {
    uint64_t number = 0;
    for (char c : text) {
        if (c < '0' || c > '9') break;
        number = number * 10 + static_cast<uint64_t>(c - '0');
        // The check runs after each digit, so number stays at most UINT32_MAX and number*10+9
        // always fits in 64 bits. "4294967296" returns 4294967295, "12ab" returns 12 and ""
        // returns 0.
        if (number > UINT32_MAX) return UINT32_MAX;
    }
    return static_cast<uint32_t>(number);
}

uint64_t MemberDecimalU64(const Json::Value& value, const char* name) {
    std::string text;
    if (!MemberText(value, name, text)) return 0;
    return ParseDecimalU64(text);
}

uint64_t ParseDecimalU64(const std::string& text) {
    uint64_t number = 0;
    for (char c : text) {
        if (c < '0' || c > '9') break;
        const uint64_t digit = static_cast<uint64_t>(c - '0');
        // number*10+digit exceeds the maximum exactly when number > (max-digit)/10, and this is
        // tested before the multiply can wrap.
        if (number > (UINT64_MAX - digit) / 10) return UINT64_MAX;
        number = number * 10 + digit;
    }
    return number;
}

std::string FormatDecimalU64(uint64_t number) {
    char text[24];
    std::snprintf(text, sizeof(text), "%llu", static_cast<unsigned long long>(number));
    return text;
}

std::string FormatDecimalU32(uint32_t number) {
    char text[16];
    std::snprintf(text, sizeof(text), "%lu", static_cast<unsigned long>(number));
    return text;
}
