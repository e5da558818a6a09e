/*
 * Checks the string store on the current user's program key. Values written by WriteRegString come
 * back both through ReadRegString and through a raw registry read, and they are kept as REG_SZ
 * with their terminator. Malformed, missing and expandable values give the results each test
 * spells out. Every RegistryStoreTest starts and ends with the program key deleted, so a test that
 * needs the key creates it by writing. The parent-key test runs outside that fixture and puts back
 * any guid it found.
 */
#include <windows.h>

#include <string>

#include <gtest/gtest.h>

#include "service/RegistryStore.h"
#include "service/StoreTestSupport.h"

namespace {

using storetest::ProgramKeyTest;

class RegistryStoreTest : public ProgramKeyTest {};

TEST_F(RegistryStoreTest, WriteCreatesTheKeyAndReadsBack) {
    // The fixture deleted the key, so this write must create it rather than find it.
    ASSERT_FALSE(storetest::ProgramKeyExists());
    WriteRegString(L"{\"a\":1}\n", L"fileInfo");
    std::wstring raw;
    ASSERT_TRUE(storetest::RawRead(L"fileInfo", raw));
    EXPECT_EQ(L"{\"a\":1}\n", raw);
    std::wstring text;
    EXPECT_TRUE(ReadRegString(L"fileInfo", text));
    EXPECT_EQ(L"{\"a\":1}\n", text);
}

TEST_F(RegistryStoreTest, StoredAsRegSzWithItsTerminator) {
    WriteRegString(L"abc", L"setting");
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CURRENT_USER, kProgramKeyPath, 0, KEY_READ, &key));
    DWORD type = 0, bytes = 0;
    EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExW(key, L"setting", nullptr, &type, nullptr, &bytes));
    RegCloseKey(key);
    EXPECT_EQ(static_cast<DWORD>(REG_SZ), type);
    // Three characters plus the terminator make 4 wide characters of 2 bytes each, which is 8
    // bytes.
    EXPECT_EQ(2u * 4u, bytes);
}

TEST_F(RegistryStoreTest, ValuesOfAnyLengthReadBack) {
    // The lengths fall just either side of 2560 characters and far past it. The text starts as
    // "stale", so a read that left it alone would fail.
    for (size_t length : {0u, 1u, 2558u, 2559u, 2560u, 2561u, 10000u, 200000u}) {
        SCOPED_TRACE(length);
        std::wstring value(length, L'x');
        // A last character outside ASCII would not survive a read that narrowed characters to 8
        // bits.
        if (length > 0) value[length - 1] = L'端';
        WriteRegString(value, L"fileInfo");
        std::wstring text = L"stale";
        EXPECT_TRUE(ReadRegString(L"fileInfo", text));
        EXPECT_EQ(value, text);
    }
}

TEST_F(RegistryStoreTest, ReadEndsAtTheFirstZeroCharacter) {
    const wchar_t value[] = L"ab\0cd";
    // sizeof counts both parts and the final terminator, so the stored data holds a zero in the
    // middle.
    storetest::RawWrite(L"setting", REG_SZ, value, sizeof(value));
    std::wstring text;
    EXPECT_TRUE(ReadRegString(L"setting", text));
    EXPECT_EQ(L"ab", text);
}

TEST_F(RegistryStoreTest, ExpandStringsAreRead) {
    const wchar_t value[] = L"%TEMP%";
    storetest::RawWrite(L"setting", REG_EXPAND_SZ, value, sizeof(value));
    std::wstring text;
    EXPECT_TRUE(ReadRegString(L"setting", text));
    EXPECT_EQ(L"%TEMP%", text);
}

TEST_F(RegistryStoreTest, MalformedValuesReadAsAbsentAndEmptyTheText) {
    const DWORD number = 7;
    // The system adds a terminator the caller left out when the character
    // after the data is a zero (Windows does so, and Wine with it): a
    // character that is not zero follows the two written here, wherever the
    // compiler puts the array.
    const wchar_t unterminated[] = {L'a', L'b', L'c'};
    // Five bytes are not a whole number of 2-byte characters.
    const char oddBytes[] = {'a', 0, 'b', 0, 0};
    struct Case {
        const char* what;
        DWORD type;
        const void* bytes;
        DWORD size;
    } cases[] = {
        {"REG_DWORD", REG_DWORD, &number, sizeof(number)},
        {"REG_BINARY", REG_BINARY, L"ab", 6},
        {"no terminator", REG_SZ, unterminated, 2 * sizeof(wchar_t)},
        {"odd size", REG_SZ, oddBytes, sizeof(oddBytes)},
        {"empty data", REG_SZ, L"", 0},
    };
    // Every case overwrites the same value, and each read must fail and empty the text.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        storetest::RawWrite(L"fileInfo", c.type, c.bytes, c.size);
        std::wstring text = L"stale";
        EXPECT_FALSE(ReadRegString(L"fileInfo", text));
        EXPECT_EQ(L"", text);
    }
}

TEST_F(RegistryStoreTest, MissingValueEmptiesTheText) {
    WriteRegString(L"x", L"setting");
    std::wstring text = L"stale";
    EXPECT_FALSE(ReadRegString(L"fileInfo", text));
    EXPECT_EQ(L"", text);
}

// With no program key, a read fails without touching the text, unlike a missing value in an
// existing key. Neither the read nor the delete creates the key.
TEST_F(RegistryStoreTest, MissingKeyLeavesTextAndIsNotCreated) {
    std::wstring text = L"stale";
    EXPECT_FALSE(ReadRegString(L"setting", text));
    EXPECT_EQ(L"stale", text);
    EXPECT_FALSE(DeleteRegValue(L"setting"));
    EXPECT_FALSE(storetest::ProgramKeyExists());
}

// Delete reports success once the key opens, whether or not the value is there.
TEST_F(RegistryStoreTest, DeleteSucceedsWhenTheKeyOpens) {
    WriteRegString(L"x", L"tasking");
    EXPECT_TRUE(DeleteRegValue(L"tasking"));
    std::wstring raw;
    EXPECT_FALSE(storetest::RawRead(L"tasking", raw));
    EXPECT_TRUE(DeleteRegValue(L"tasking"));  // already gone
}

TEST(ParentKeyStoreTest, WritesAndReadsBesideTheProgramKey) {
    std::wstring saved;
    // This test changes the real parent key. It keeps any existing guid and restores it at the
    // end, or else deletes the one it wrote.
    bool hadGuid = ReadParentRegString(L"guid", saved);
    ASSERT_TRUE(WriteParentRegString(L"0123456789abcdef0123456789abcdef", L"guid"));
    std::wstring text;
    EXPECT_TRUE(ReadParentRegString(L"guid", text));
    EXPECT_EQ(L"0123456789abcdef0123456789abcdef", text);
    std::wstring programValue;
    // A value in the parent key is not seen through the program key's read.
    EXPECT_FALSE(ReadRegString(L"guid", programValue));
    if (hadGuid)
        WriteParentRegString(saved, L"guid");
    else
        RegDeleteKeyValueW(HKEY_CURRENT_USER, kParentKeyPath, L"guid");
}

}  // namespace
