#pragma once
// The main window and the owner of the download's life: it shows the game,
// the folder or the progress, the speed and remaining time, and one button
// that starts, pauses and continues the download or hands the finished
// installer to the shell. Other threads reach it only by posted messages.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/HeldInstaller.h"
#include "app/ProgressText.h"
#include "app/SlidesPanel.h"
#include "app/TaskbarProgress.h"
#include "app/WindowPlacement.h"
#include "service/DownLoadConfig.h"
#include "ui/WindowImplBase.h"

namespace SkinUI {
class CButtonUI;
class CControlUI;
class CLabelUI;
class CProgressUI;
class CEditUI;
class CWebBrowserUI;
}  // namespace SkinUI

class CDownLoadWebHandler;
class CExitTipDlg;
struct AddressFetch;
struct ServiceReply;

enum DownloadStatus : int {
    kNotStarted = 0,
    kDownloading = 1,
    kPaused = 2,
    kFinished = 3,
};

class CDownLoadDlg : public SkinUI::WindowImplBase {
public:
    CDownLoadDlg();
    ~CDownLoadDlg() override;

    // Commands of the download button and the folder button.
    void OnDownloadButton();
    void StartDownload();
    // why: what the speed line says while the download is held.
    void PauseDownload(LineState why = LineState::kPaused);
    // The volume filled up under the transfer: held, and the line says so.
    void PauseForFullDisk();
    // byPlayer: the player's own command (a failed check shows a message);
    // otherwise the reachability poll's (a failed check polls on). Both
    // return at once; the service's reply carries the command on.
    void ContinueDownload(bool byPlayer = true);
    void OnOpenPathButton();
    // The folder checks and the move of every task, for a path the player chose.
    bool ApplyChosenFolder(const std::wstring& chosen);
    // Opens the installer after a verified download, then quits.
    void LaunchInstaller();

    // Tray and placement.
    void OnTrayNotify(UINT mouseMessage);
    void CenterOnMonitor();
    // Once after the window is shown: where it was last closed (else centred).
    void PlaceOnScreen();
    // Adds the tray icon, trying again every few seconds while the shell refuses it.
    void ShowTrayIcon();
    // Millisecond tick for the tray click debounce and the slides' patience
    // (GetTickCount by default).
    void SetTickSource(std::function<DWORD()> tick) { tick_ = std::move(tick); }

    int Status() const { return status_; }
    bool Paused() const { return paused_ != 0; }
    bool Connected() const { return connected_ != 0; }
    // An address request is on its way to the service; the window waits for
    // its reply message (WM_SERVICE_REPLY), never for the request itself.
    bool AskingService() const { return asking_ != 0; }
    const TaskRecord& CurrentTask() const { return taskInfo_; }
    CDownLoadWebHandler* WebHandler() const { return webHandler_.get(); }
    const CSlidesPanel& Slides() const { return slides_; }

protected:
    LPCWSTR GetWindowClass() const override { return L"DownLoadDlg"; }
    void InitWindow() override;
    std::wstring GetSkinFolder() override { return L"Skin"; }
    std::wstring GetLayoutFileName() override { return L"downLoad.xml"; }
    LRESULT OnClose(UINT msg, WPARAM wParam, LPARAM lParam, BOOL& handled) override;
    LRESULT OnSysCommand(UINT msg, WPARAM wParam, LPARAM lParam, BOOL& handled) override;
    LRESULT HandleCustomMessage(UINT msg, WPARAM wParam, LPARAM lParam, BOOL& handled) override;
    void Notify(SkinUI::TNotifyUI& msg) override;
    LRESULT MessageHandler(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) override;

private:
    enum class CheckOutcome { kTaskToFetch, kNothingLeft };
    enum class InstallerReady {
        kNone,       // no installer among the files: nothing to open
        kHeld,       // its digest matches and it is held shut to writers
        kFetchAgain  // it differs: its task was reset and its file deleted
    };
    // Why the address request was sent: what its reply goes on with.
    enum class ServiceAsk : int { kStartup = 1, kStart, kContinueByPlayer, kServiceBack, kRenewAddresses };

    void BindControls();
    void RegisterJobs();
    void ShowStoredState();
    void RestoreState();
    void ResumeAtStartup();
    bool AskService(ServiceAsk ask);
    static void SendAddressRequest(long serial, ServiceAsk ask);
    void OnServiceReply(ServiceReply* reply);
    void FinishStartup(const AddressFetch& fetch);
    void FinishStart(const AddressFetch& fetch);
    void FinishContinue(const AddressFetch& fetch);
    void OnServiceBack(const AddressFetch& fetch);
    void GoOn();
    CheckOutcome RunCompletedFileCheck();
    void ShowNothingLeft();
    void ShowVerifyPending();
    void ShowCheckProgress();
    void ShowLine(LineState state, uint32_t percentChecked = 0);
    void ShowLabels();
    bool EnsureAddress(const AddressFetch& fetch);
    void InitSlides();

    void OnAllBlocksDone(LPARAM lParam);
    void OnNetworkState(LPARAM lParam);
    void OnVerifyDone(WPARAM wParam);
    void OnDiskFull();
    void OnAddressesExpired();
    void FinishRenewal(const AddressFetch& fetch);
    // engineRan: the last check just passed (the pool stops for good).
    void FinishDownload(bool engineRan);
    InstallerReady HoldInstaller();
    void FetchInstallerAgain(bool engineRan);
    void OnExitPromptClosed();
    void OnSessionEnding();
    void ShowProgress(uint32_t progress, wchar_t* text);

    void PlanAndDispatch(const TaskRecord& task);
    bool PlanTask(TaskRecord& task);
    void Dispatch();
    void ShowProgressRows(bool progress);
    void SetButtonImage(const wchar_t* image);
    void ReportNoSpace();
    void ShellOpen(const std::wstring& path);
    void Hide();
    void Tell(const wchar_t* text);
    void UpdateShell();
    void SavePlacement();

    int status_ = kNotStarted;
    std::unique_ptr<CDownLoadWebHandler> webHandler_;
    CSlidesPanel slides_;
    TaskRecord taskInfo_;
    int connected_ = 0;
    int slidesStarted_ = 0;
    std::unique_ptr<CExitTipDlg> exitPrompt_;
    int paused_ = 1;

    int addressReceived_ = 0;  // this run's download-address request succeeded
    int asking_ = 0;           // an address request awaits its reply
    int fetchingAgain_ = 0;    // a file failed its digest check: the line says so for a while
    DWORD fetchAgainSince_ = 0;
    bool diskFull_ = false;       // held because the volume is full
    bool serverFailing_ = false;  // the line names a failing file server
    uint32_t shownProgress_ = 0;
    CTaskbarProgress taskbar_;
    long pendingAsk_ = 0;        // the serial number of that request
    bool askForPlayer_ = false;  // that request carries a press of the player's
    int clickWaiting_ = 0;       // a press came while the window asked on its own
    CTrayClickFilter trayClicks_;
    std::function<DWORD()> tick_;
    CHeldInstaller installer_;
    bool refetching_ = false;  // a start that follows an installer found changed is under way

    SkinUI::CLabelUI* gameName_ = nullptr;
    SkinUI::CLabelUI* gameSize_ = nullptr;
    SkinUI::CLabelUI* speedTime_ = nullptr;
    SkinUI::CProgressUI* progress_ = nullptr;
    SkinUI::CButtonUI* downloadButton_ = nullptr;
    SkinUI::CButtonUI* settingButton_ = nullptr;
    SkinUI::CButtonUI* minButton_ = nullptr;
    SkinUI::CButtonUI* closeButton_ = nullptr;
    SkinUI::CControlUI* progressRow_ = nullptr;
    SkinUI::CControlUI* defaultImage_ = nullptr;
    SkinUI::CControlUI* pathRow_ = nullptr;
    SkinUI::CLabelUI* percent_ = nullptr;
    SkinUI::CEditUI* pathBox_ = nullptr;
    SkinUI::CButtonUI* openPathButton_ = nullptr;
    SkinUI::CWebBrowserUI* browser_ = nullptr;
};
