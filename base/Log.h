#pragma once
// Diagnostic log for support: "log.txt" beside the executable, one record per
// call (the text + CR LF, in the ANSI code page), no time stamps or levels.
#include <string>

void WriteLogLine(const std::wstring& text);

// Full path of the running executable.
std::wstring ExecutablePath();
// The executable's folder including its trailing backslash.
std::wstring ExecutableFolder();
// Full path of the log file.
std::wstring LogFilePath();
