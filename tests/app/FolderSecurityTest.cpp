// Who may change the download folder: the access list of a folder the
// program creates, read back from the file system, and the owners a chosen
// folder may have.
#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "AppTestSupport.h"
#include "app/FolderChoice.h"
#include "app/FolderSecurity.h"

namespace {

struct LocalFreeDeleter {
    void operator()(void* p) const { LocalFree(p); }
};

const wchar_t kSystem[] = L"S-1-5-18";
const wchar_t kAdministrators[] = L"S-1-5-32-544";

std::wstring SidText(PSID sid) {
    LPWSTR text = nullptr;
    if (!ConvertSidToStringSidW(sid, &text)) return L"";
    std::unique_ptr<void, LocalFreeDeleter> owned(text);
    return text;
}

// The SIDs the descriptor's DACL allows, with the access each has; false
// when a deny entry or another kind of entry is present.
bool AllowedSids(PSECURITY_DESCRIPTOR descriptor, std::set<std::wstring>& fullControl,
                 std::set<std::wstring>& other) {
    BOOL present = FALSE, defaulted = FALSE;
    PACL dacl = nullptr;
    if (!GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted) || !present || !dacl)
        return false;
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
        ACE_HEADER* header = nullptr;
        if (!GetAce(dacl, i, reinterpret_cast<void**>(&header))) return false;
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE) return false;
        auto* ace = reinterpret_cast<ACCESS_ALLOWED_ACE*>(header);
        const std::wstring sid = SidText(&ace->SidStart);
        ((ace->Mask & FILE_ALL_ACCESS) == FILE_ALL_ACCESS ? fullControl : other).insert(sid);
    }
    return true;
}

// What the program asks for: a protected list (nothing inherited from the
// parent) of three full-control entries handed down to everything inside.
TEST(FolderSecurity, TheRequestedListIsProtectedAndNamesThreeOwners) {
    const std::wstring player = PlayerSid();
    ASSERT_EQ(0u, player.find(L"S-1-5-")) << "no SID read from the token";
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(PrivateFolderSddl(player).c_str(),
                                                                     SDDL_REVISION_1, &descriptor, nullptr));
    std::unique_ptr<void, LocalFreeDeleter> owned(descriptor);
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    ASSERT_TRUE(GetSecurityDescriptorControl(descriptor, &control, &revision));
    EXPECT_TRUE(control & SE_DACL_PROTECTED) << "the parent's entries would be inherited";
    std::set<std::wstring> full, other;
    ASSERT_TRUE(AllowedSids(descriptor, full, other));
    EXPECT_EQ((std::set<std::wstring>{player, kSystem, kAdministrators}), full);
    EXPECT_TRUE(other.empty());
    BOOL present = FALSE, defaulted = FALSE;
    PACL dacl = nullptr;
    ASSERT_TRUE(GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted));
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
        ACE_HEADER* header = nullptr;
        ASSERT_TRUE(GetAce(dacl, i, reinterpret_cast<void**>(&header)));
        EXPECT_EQ(OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE, header->AceFlags & 0x0F);
    }
}

// Read back from the file system: a folder the program creates lets no one
// but the player, SYSTEM and the administrators in (a folder made plainly
// beside it lets everyone read), and an existing folder is left as it is.
TEST(FolderSecurity, AFolderTheProgramCreatesLetsNoOneElseIn) {
    CreateDirectoryW(L"C:\\kvtest", nullptr);
    const std::wstring plain = L"C:\\kvtest\\plain folder", created = L"C:\\kvtest\\own folder\\";
    RemoveDirectoryW(plain.c_str());
    RemoveDirectoryW(created.c_str());
    ASSERT_TRUE(CreateDirectoryW(plain.c_str(), nullptr));
    ASSERT_EQ(FolderCreation::kCreated, CreatePrivateFolder(created));
    EXPECT_EQ(FolderCreation::kExisted, CreatePrivateFolder(created));
    EXPECT_EQ(FolderCreation::kExisted, CreatePrivateFolder(plain));

    const std::set<std::wstring> allowed = {PlayerSid(), kSystem, kAdministrators};
    std::set<std::wstring> full, other;
    ASSERT_TRUE(apptest::AllowedSidsOf(created, full, other));
    EXPECT_EQ(1u, full.count(PlayerSid())) << "the player has no full control";
    for (const auto* set : {&full, &other})
        for (const std::wstring& sid : *set)
            EXPECT_EQ(1u, allowed.count(sid)) << "also allowed in: " << std::string(sid.begin(), sid.end());

    std::set<std::wstring> plainFull, plainOther;
    ASSERT_TRUE(apptest::AllowedSidsOf(plain, plainFull, plainOther));
    plainFull.insert(plainOther.begin(), plainOther.end());
    bool someoneElse = false;
    for (const std::wstring& sid : plainFull) someoneElse |= allowed.count(sid) == 0;
    EXPECT_TRUE(someoneElse) << "this file system shows no difference: the test proves nothing here";
    RemoveDirectoryW(plain.c_str());
    RemoveDirectoryW(created.c_str());
}

TEST(FolderSecurity, AChosenFolderBelongsToThePlayerOrTheAdministrators) {
    const std::wstring player = PlayerSid();
    struct Case {
        std::wstring owner;
        bool accepted;
    };
    const Case cases[] = {
        {player, true},
        {kAdministrators, true},
        {kSystem, true},
        {L"S-1-5-21-1111-2222-3333-1001", false},  // another user of the machine
        {L"S-1-5-32-545", false},                  // Users
        {L"S-1-1-0", false},                       // Everyone
        {L"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.accepted, AcceptedFolderOwner(c.owner, player))
            << std::string(c.owner.begin(), c.owner.end());
    EXPECT_FALSE(AcceptedFolderOwner(L"", L""));
}

std::wstring g_owner;
std::wstring OwnerForTest(const std::wstring&) { return g_owner; }

// The whole choice: the owner as the file system tells it for a folder of
// the player's, and a folder another user owns refused after every other
// check passed.
TEST(FolderSecurity, AFolderOwnedByAnotherUserIsRefusedAtChoiceTime) {
    CreateDirectoryW(L"C:\\kvtest", nullptr);
    const std::wstring chosen = L"C:\\kvtest\\chosen by the player";
    CreateDirectoryW(chosen.c_str(), nullptr);
    EXPECT_EQ(PlayerSid(), FolderOwnerSid(chosen));
    EXPECT_EQ(FolderVerdict::kAccepted, CheckChosenFolder(chosen, 1000));
    g_owner = L"S-1-5-21-1111-2222-3333-1001";
    EXPECT_EQ(FolderVerdict::kForeignOwner, CheckChosenFolder(chosen, 1000, OwnerForTest));
    g_owner = kAdministrators;
    EXPECT_EQ(FolderVerdict::kAccepted, CheckChosenFolder(chosen, 1000, OwnerForTest));
    RemoveDirectoryW(chosen.c_str());
}

}  // namespace
