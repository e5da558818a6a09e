#pragma once
// JSON helpers for the stored documents and the service's replies. Stored
// documents hold ANSI code page text; the writer keeps those bytes as they
// are instead of reading them as UTF-8. Readers never throw: a member of the
// wrong type is reported as absent.
#include <cstdint>
#include <string>

#include <json/json.h>

// Compact text of a value (no blanks, members in name order) ending with a
// line feed, as the program has always stored its documents.
std::string WriteCompactJson(const Json::Value& value);

// Parses text; false leaves root unspecified.
bool ParseJson(const std::string& text, Json::Value& root);

// The member of an object; nullptr when value is not an object or lacks it.
const Json::Value* FindMember(const Json::Value& value, const char* name);

// A string member's text; false (text untouched) when absent or not a string.
bool MemberText(const Json::Value& value, const char* name, std::string& text);
// A string member's text, or empty.
std::string MemberTextOr(const Json::Value& value, const char* name);
// An integer member; 0 when absent or not representable as a 32-bit integer.
int32_t MemberInt(const Json::Value& value, const char* name);
// A string member read as an unsigned decimal number (see ParseDecimalU32);
// 0 when absent or not a string.
uint32_t MemberDecimalU32(const Json::Value& value, const char* name);

// The leading decimal digits of text as an unsigned 32-bit number, stopping
// at the first non-digit and saturating at 4294967295.
uint32_t ParseDecimalU32(const std::string& text);
// "%lu" of an unsigned 32-bit number.
std::string FormatDecimalU32(uint32_t number);

// The same for file sizes and offsets, which pass 4 GiB: saturating at
// 18446744073709551615; under 2^32 the text is that of the 32-bit forms.
uint64_t MemberDecimalU64(const Json::Value& value, const char* name);
uint64_t ParseDecimalU64(const std::string& text);
std::string FormatDecimalU64(uint64_t number);
