/*
 * Reads and sets who may change a folder through the Windows security functions, handling every
 * SID as its string form. PlayerSid reads the process token's user, and PrivateFolderSddl turns
 * that SID into a protected access list that CreatePrivateFolder applies when it makes a folder.
 * FolderOwnerSid reads an existing folder's owner so that AcceptedFolderOwner can compare it with
 * the player and two well-known SIDs. Buffers the system hands back for LocalFree are released
 * through LocalMemory, and failures come back as an empty string or kFailed.
 */
#include "app/FolderSecurity.h"

#include <aclapi.h>
#include <sddl.h>

#include <memory>

#include "base/ScopedHandles.h"

namespace {

// Well-known SIDs, compared as text with what FolderOwnerSid returns.
const wchar_t kSystemSid[] = L"S-1-5-18";
const wchar_t kAdministratorsSid[] = L"S-1-5-32-544";

// Lets unique_ptr free buffers the system returns for LocalFree, on every return path.
struct LocalFreeDeleter {
    void operator()(void* p) const { LocalFree(p); }
};
using LocalMemory = std::unique_ptr<void, LocalFreeDeleter>;

// The text is copied into the returned wstring before the system's buffer is freed; a null SID or
// a failed conversion gives an empty string.
std::wstring SidText(PSID sid) {
    LPWSTR text = nullptr;
    if (!sid || !ConvertSidToStringSidW(sid, &text)) return L"";
    LocalMemory owned(text);
    return text;
}

}  // namespace

std::wstring PrivateFolderSddl(const std::wstring& playerSid) {
    // P: the parent's entries are not inherited; OICI: files and folders
    // inside get the same entries; FA: full control.
    return L"D:P(A;OICI;FA;;;" + playerSid + L")(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";
}

// GetTokenInformation is called twice: first with no buffer, only to learn the size, which stays 0
// if the token cannot be queried, then into a buffer of that size. The TOKEN_USER's SID points
// into that buffer, so it is turned into text while the buffer still lives.
std::wstring PlayerSid() {
    HANDLE raw = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw)) return L"";
    CHandle token(raw);
    DWORD size = 0;
    GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
    if (size == 0) return L"";
    std::unique_ptr<BYTE[]> buffer(new BYTE[size]);
    if (!GetTokenInformation(token.get(), TokenUser, buffer.get(), size, &size)) return L"";
    return SidText(reinterpret_cast<TOKEN_USER*>(buffer.get())->User.Sid);
}

// Any existing path, file or folder, counts as kExisted and keeps its access list. A folder made
// by someone else between this check and CreateDirectoryW is reported the same way, through
// ERROR_ALREADY_EXISTS.
FolderCreation CreatePrivateFolder(const std::wstring& path) {
    if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) return FolderCreation::kExisted;
    const std::wstring player = PlayerSid();
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    // Without the player's SID no list is made that would shut the player out.
    if (player.empty() || !ConvertStringSecurityDescriptorToSecurityDescriptorW(
                              PrivateFolderSddl(player).c_str(), SDDL_REVISION_1, &descriptor, nullptr))
        return FolderCreation::kFailed;
    // The descriptor must outlive CreateDirectoryW, which reads it; it is freed only when the
    // function returns.
    LocalMemory owned(descriptor);
    SECURITY_ATTRIBUTES attributes = {sizeof(attributes), descriptor, FALSE};
    if (CreateDirectoryW(path.c_str(), &attributes)) return FolderCreation::kCreated;
    return GetLastError() == ERROR_ALREADY_EXISTS ? FolderCreation::kExisted : FolderCreation::kFailed;
}

// An empty owner, which FolderOwnerSid gives when it cannot read one, is never accepted. An empty
// player SID matches nothing, so two empty strings do not pass as equal.
bool AcceptedFolderOwner(const std::wstring& ownerSid, const std::wstring& playerSid) {
    if (ownerSid.empty()) return false;
    return (!playerSid.empty() && ownerSid == playerSid) || ownerSid == kAdministratorsSid ||
           ownerSid == kSystemSid;
}

// owner points inside descriptor, so SidText must run before owned frees the descriptor at the end
// of the function.
std::wstring FolderOwnerSid(const std::wstring& path) {
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr,
                              nullptr, nullptr, &descriptor) != ERROR_SUCCESS)
        return L"";
    LocalMemory owned(descriptor);
    return SidText(owner);
}
