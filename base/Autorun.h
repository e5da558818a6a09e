#pragma once

// Registers (true) or removes (false) the program in the current user's Run
// key as "KVGAME_QX" = "\"<exe path>\" auto", so that an unfinished download
// continues after the next logon. A value an earlier version stored without
// quotes is replaced or removed all the same (by name). Failures are silent.
void SetAutorun(bool enable);

extern const wchar_t* const kRunKeyPath;
extern const wchar_t* const kAutorunValueName;
