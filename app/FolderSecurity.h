#pragma once
// Who may change the download folder. A folder the program creates gets an
// access list of its own instead of its parent's (a folder on a drive root
// would otherwise let every signed-in user replace the installer or plant a
// DLL beside it); a folder the player chooses must belong to the player or
// to the administrators.
#include <windows.h>

#include <string>

enum class FolderCreation {
    kCreated,  // made now, with the program's own access list
    kExisted,  // left as it is
    kFailed,
};

// The access list of a folder the program creates, as SDDL: not inherited
// from the parent, full control for the player, SYSTEM and Administrators,
// handed down to every file and folder inside.
std::wstring PrivateFolderSddl(const std::wstring& playerSid);

// The player's SID as text ("S-1-5-21-..."); empty when the token cannot be read.
std::wstring PlayerSid();

// Creates the folder (not the ones above it) with the private access list.
FolderCreation CreatePrivateFolder(const std::wstring& path);

// True for the owners a download folder may have: the player, the
// Administrators group or SYSTEM (what an elevated administrator or the
// system creates). Any other owner could change the files inside.
bool AcceptedFolderOwner(const std::wstring& ownerSid, const std::wstring& playerSid);

// The owner of a file or folder as SID text; empty when it cannot be read.
std::wstring FolderOwnerSid(const std::wstring& path);
