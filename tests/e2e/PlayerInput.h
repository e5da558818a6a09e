#pragma once
// Driving the running program as a player does: clicks at the places the
// skin's layouts give its controls, keys, the tray icon's callback message
// (the test display has no notification area), and reading back what the
// screen shows.
#include <windows.h>

#include <string>

namespace e2e {

// Window titles of the program's windows.
extern const wchar_t kTrayMenuTitle[];
extern const wchar_t kExitPromptTitle[];
extern const wchar_t kSettingsTitle[];

// Centre of a named control of a layout file laid out in the window's
// client area; {-1, -1} when the layout has no such control.
POINT ControlCentre(HWND window, const wchar_t* layout, const wchar_t* control);
// A left click (move, press, release; posted) at a control's centre.
void ClickControl(HWND window, const wchar_t* layout, const wchar_t* control);
void PressKey(HWND window, UINT key);

// A visible top-level window of process pid with this title, or null.
HWND VisibleWindow(const wchar_t* title, DWORD pid);
HWND WaitForVisibleWindow(const wchar_t* title, DWORD pid, DWORD timeoutMs);

// Waits until a control's place on screen shows its image: the window is
// laid out and painted, so a click finds the control.
bool WaitUntilPainted(HWND window, const wchar_t* layout, const wchar_t* control, const wchar_t* image);
// One click on "btnDownLoad" once it is painted; true when the download
// started (the service sees a file request, or the button offers to pause).
bool StartDownloadByButton(HWND main);

// Right click on the tray icon, then the menu's "退出": the exit prompt.
HWND OpenExitPromptFromTray(HWND main);
// The tray menu's "退出", then "直接退出" and the confirm button of the exit
// prompt. The number of prompts it took (a click may land before the
// prompt's layout); 0 when a confirmed quit left the window.
int QuitFromTray(HWND main);
// The settings button, "optSpeed" ticked, `kbps` typed into "txtSpeed",
// "btnSubmit". True once the dialog closed.
bool SetSpeedLimitInSettings(HWND main, int kbps);

// Which of the download button's three images the screen shows:
// "startDownload.png", "stopDownload.png", "keepOnDownload.png", or empty
// when the pixels match none of them.
std::wstring DownloadButtonImage(HWND main);
// Whether a control's place on screen shows an opaque skin image.
bool ControlShowsImage(HWND window, const wchar_t* layout, const wchar_t* control, const wchar_t* image);

}  // namespace e2e
