#include "app/DownLoadDlg.h"

#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <atomic>

#include "app/DownLoadWebHandler.h"
#include "app/ExitProcedure.h"
#include "app/FirstRun.h"
#include "app/FolderChoice.h"
#include "app/ProgressJob.h"
#include "app/ProgressText.h"
#include "app/TrayIcon.h"
#include "base/AppMessages.h"
#include "base/Autorun.h"
#include "base/Log.h"
#include "base/MainWindow.h"
#include "base/ServiceHost.h"
#include "download/DiskSpace.h"
#include "download/EngineJobs.h"
#include "download/ReachabilityPoll.h"
#include "download/SegmentInfo.h"
#include "download/SegmentPlanning.h"
#include "download/SegmentTable.h"
#include "download/ThreadPool.h"
#include "download/TickScheduler.h"
#include "download/VerifyQueue.h"
#include "download/WebRequest.h"
#include "service/AddressService.h"
#include "service/FileNames.h"
#include "service/NetworkThread.h"
#include "service/RegistryStore.h"
#include "service/StatReporter.h"
#include "ui/ButtonUI.h"
#include "ui/ControlLookup.h"
#include "ui/EditUI.h"
#include "ui/LabelUI.h"
#include "ui/ProgressUI.h"
#include "ui/WebBrowserUI.h"
#include "windows/ExitTipDlg.h"
#include "windows/KVMsgBox.h"
#include "windows/SettingsDlg.h"
#include "windows/TrayMenuDlg.h"

using namespace SkinUI;

namespace {

// Texts the player sees.
const wchar_t kNoNetwork[] =
    L"\u8bf7\u68c0\u67e5\u7f51\u7edc\u8fde\u63a5\u662f\u5426\u901a\u7545";  // 请检查网络连接是否通畅
const wchar_t
    kDiskFull
        [] = L"\u5f53\u524d\u78c1\u76d8\u7a7a\u95f4\u4e0d\u8db3\uff0c\u8bf7\u5148\u6e05\u7406\u78c1\u76d8"
             L"\uff01";  // 当前磁盘空间不足，请先清理磁盘！
const wchar_t
    kPathTooLong
        [] = L"\u6587\u4ef6\u8def\u5f84\u8fc7\u957f\uff0c\u8bf7\u9009\u62e9\u8f83\u77ed\u7684\u6587\u4ef6"
             L"\u5939";  // 文件路径过长，请选择较短的文件夹
const wchar_t kNoDownloadInfo[] =
    L"\u6ca1\u6709\u83b7\u53d6\u5230\u4e0b\u8f7d\u7684\u4fe1\u606f";  // 没有获取到下载的信息
const wchar_t kNoFileInfoReport[] =
    L"\u6ca1\u6709\u83b7\u53d6\u5230\u8981\u4e0b\u8f7d\u6587\u4ef6\u7684\u4fe1\u606f";  // 没有获取到要下载文件的信息
const wchar_t kAlreadyDone[] = L"\u6e38\u620f\u5df2\u7ecf\u4e0b\u8f7d\u6210\u529f";  // 游戏已经下载成功
const wchar_t kInstallPrompt[] =
    L"\u6e38\u620f\u4e0b\u8f7d\u6210\u529f\uff0c\u70b9\u51fb\u786e\u5b9a\u5f00\u59cb\u5b89\u88c5";  // 游戏下载成功，点击确定开始安装
const wchar_t kDriveTooFull[] =
    L"\u4f60\u6240\u9009\u62e9\u7684\u76d8\u7b26\u7a7a\u95f4\u4e0d\u8db3";  // 你所选择的盘符空间不足
const wchar_t
    kNotWritable
        [] = L"\u4f60\u6240\u9009\u62e9\u7684\u76ee\u5f55\uff0c\u7a0b\u5e8f\u6ca1\u6709\u8bfb\u5199\u6743"
             L"\u9650";  // 你所选择的目录，程序没有读写权限
const wchar_t kNameNotHeld[] =
    L"\u6240\u9009\u6587\u4ef6\u5939\u7684\u540d\u79f0\u5305\u542b\u7cfb\u7edf\u65e0\u6cd5\u8bc6\u522b\u7684"
    L"\u5b57\u7b26"
    L"\uff0c\u8bf7\u9009\u62e9\u5176\u4ed6\u6587\u4ef6\u5939";  // 所选文件夹的名称包含系统无法识别的字符，请选择其他文件夹
const wchar_t kNoDriveLetter[] =
    L"\u6240\u9009\u6587\u4ef6\u5939\u4e0d\u5728\u672c\u673a\u7684\u78c1\u76d8\u4e0a"
    L"\uff0c\u8bf7\u9009\u62e9\u5176\u4ed6\u6587\u4ef6\u5939";  // 所选文件夹不在本机的磁盘上，请选择其他文件夹
const wchar_t kForeignOwner[] =
    L"\u6240\u9009\u6587\u4ef6\u5939\u4e0d\u5c5e\u4e8e\u5f53\u524d\u7528\u6237\uff0c\u5176\u4ed6\u7528\u6237"
    L"\u53ef\u4ee5\u4fee\u6539\u5176\u4e2d\u7684\u6587\u4ef6\uff0c\u8bf7\u9009\u62e9\u5176\u4ed6\u6587\u4ef6"
    L"\u5939";  // 所选文件夹不属于当前用户，其他用户可以修改其中的文件，请选择其他文件夹
const wchar_t kChooseFolder[] = L"\u9009\u62e9\u6587\u4ef6\u5939";  // 选择文件夹
const wchar_t kStartingText[] =
    L"0KB/S \u5269\u4f59\u65f6\u95f4 \u5927\u4e8e1\u5929";  // 0KB/S 剩余时间 大于1天

const wchar_t kConnecting[] = L"\u6b63\u5728\u8fde\u63a5\u670d\u52a1\u5668\u2026";  // 正在连接服务器…

const wchar_t kStartImage[] = L"startDownload.png";
const wchar_t kStopImage[] = L"stopDownload.png";
const wchar_t kContinueImage[] = L"keepOnDownload.png";

constexpr DWORD kInvalidWindowHandle = 1400;
constexpr UINT_PTR kCheckTimerId = 0x4B56;  // the line follows a digest check
// A tray icon the shell refused (no notification area yet at logon) is added again this often.
constexpr UINT_PTR kTrayRetryTimerId = 0x4B57;
constexpr UINT kTrayRetryMs = 3000;
// Where the window was last closed: "x,y" of its top-left corner.
const wchar_t kPlacementValue[] = L"windowPos";
const wchar_t kProductName[] = L"\u300a\u4e91\u57a3\u300b\u4e0b\u8f7d\u5668";  // 《云垣》下载器
const wchar_t kFinishedNote[] = L"\u6e38\u620f\u4e0b\u8f7d\u5b8c\u6210";       // 游戏下载完成
const wchar_t kDiskFullNote[] =
    L"\u78c1\u76d8\u7a7a\u95f4\u4e0d\u8db3\uff0c\u4e0b\u8f7d\u5df2\u6682\u505c";  // 磁盘空间不足，下载已暂停

UINT TaskbarCreatedMessage() {
    static const UINT message = RegisterWindowMessageW(L"TaskbarCreated");
    return message;
}

UINT TaskbarButtonCreatedMessage() {
    static const UINT message = RegisterWindowMessageW(L"TaskbarButtonCreated");
    return message;
}
// How long the line says a file is fetched again after its digest check failed.
constexpr DWORD kFetchAgainShownMs = 5000;
// Windows waits about five seconds for a window that ends its session.
constexpr DWORD kSessionDrainMs = 4000;
constexpr DWORD kElevationCancelled = 1223;

bool HasAddress(const TaskRecord& task) { return !task.url.empty() && task.size > 0; }

bool FileHasSize(const std::wstring& path, uint64_t size) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return false;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return false;
    return ((uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow) == size;
}

// Last error after asking the shell to open a path.
DWORD ShellOpenError(HWND owner, const std::wstring& path) {
    SetLastError(0);
    ShellExecuteW(owner, L"open", path.c_str(), nullptr, nullptr, SW_SHOW);
    return GetLastError();
}

std::wstring FolderOf(const std::wstring& path) {
    const size_t slash = path.rfind(L'\\');
    return slash == std::wstring::npos ? path : path.substr(0, slash);
}

// The folder the player picks; empty on cancel or without a file-system path.
std::wstring BrowseForFolder(HWND owner) {
    BROWSEINFOW info = {};
    info.hwndOwner = owner;
    info.lpszTitle = kChooseFolder;
    info.ulFlags = BIF_NEWDIALOGSTYLE | BIF_EDITBOX;
    PIDLIST_ABSOLUTE items = SHBrowseForFolderW(&info);
    if (!items) return L"";
    wchar_t path[MAX_PATH] = {0};
    const bool hasPath = SHGetPathFromIDListW(items, path) != FALSE;
    CoTaskMemFree(items);
    return hasPath ? path : L"";
}

// Serial numbers of address requests, process-wide: a reply meant for a window
// that is gone is never taken for the answer to another window's request.
std::atomic<long> g_askSerial{0};

// What a previous run left on disk, in hundredths of a percent of the whole
// download: the files complete and the current file's complete segments.
uint32_t StoredProgress(const CDownLoadConfig& config) {
    uint64_t total = 0, done = 0;
    for (const auto& item : config.TaskSnapshot()) {
        const TaskRecord& task = item.second;
        total += task.size;
        const int32_t status = task.status.load();
        if (status == kTaskVerified || status == kTaskAwaitingCheck) {
            done += task.size;
        } else if (status == kTaskCurrent) {
            const uint64_t segments = uint64_t(task.sel.load() < 0 ? 0 : task.sel.load());
            done += std::min<uint64_t>(task.size, segments * kSegmentSize);
        }
    }
    if (total == 0) return 0;
    return uint32_t(std::min<uint64_t>(9999, done * 10000 / total));
}

}  // namespace

// The address request's reply as the network thread posts it.
struct ServiceReply {
    long serial = 0;
    int ask = 0;
    AddressFetch fetch;
};

CDownLoadDlg::CDownLoadDlg() : tick_(GetTickCount) {}

CDownLoadDlg::~CDownLoadDlg() {
    exitPrompt_.reset();
    if (browser_) browser_->SetWebBrowserEventHandler(nullptr);
    webHandler_.reset();
    if (MainWindow() == m_hWnd) SetMainWindow(nullptr);
}

// ---- initialisation ----

void CDownLoadDlg::InitWindow() {
    // Posts of the engine and the slides handler may come while this runs.
    SetMainWindow(m_hWnd);
    SetIcon(107);
    ::SendMessageW(m_hWnd, WM_SETICON, ICON_SMALL,
                   reinterpret_cast<LPARAM>(LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(108))));
    EnableMenuItem(GetSystemMenu(m_hWnd, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
    DrawMenuBar(m_hWnd);

    BindControls();
    m_PaintManager.SetInitialFocus(downloadButton_);  // Enter starts, pauses or continues
    CheckFirstRun();
    RegisterJobs();
    CVerifyQueue::Instance();  // installs the check that files found complete at start-up are handed to
    // The window shows what is stored at once; the service's answer follows
    // as a message (FinishStartup).
    CDownLoadConfig::Instance().LoadStoredState();
    CSegmentTable::Instance().SetTotal(CDownLoadConfig::Instance().TotalSize());
    ShowStoredState();
    InitSlides();
    ShowLabels();
    AskService(ServiceAsk::kStartup);
}

// What the documents say before the service answers: the folder, or what is
// on disk of a download that was running, or the digest check it awaits.
void CDownLoadDlg::ShowStoredState() {
    CDownLoadConfig& config = CDownLoadConfig::Instance();
    const int stored = config.GetOverallStatus();
    if (speedTime_) speedTime_->SetText(kConnecting);
    if (stored != kDownloading) {
        if (pathBox_) pathBox_->SetText(config.Folder());
        return;
    }
    if (config.AwaitingCheckOnly()) {
        ShowVerifyPending();
        return;
    }
    ShowProgressRows(true);
    const uint32_t progress = StoredProgress(config);
    if (progress_) progress_->SetValue(int(progress / 100));
    if (percent_) percent_->SetText(FormatPercent(progress));
}

// The address request goes out on the network thread; its reply comes back
// as WM_SERVICE_REPLY, tagged with why it was sent.
void CDownLoadDlg::SendAddressRequest(long serial, ServiceAsk ask) {
    const int why = int(ask);
    CNetworkThread::Instance().Post([serial, why] {
        auto reply = std::make_unique<ServiceReply>();
        reply->serial = serial;
        reply->ask = why;
        reply->fetch = FetchAddressReply();
        if (PostToMainWindow(WM_SERVICE_REPLY, 0, reinterpret_cast<LPARAM>(reply.get()))) reply.release();
    });
}

bool CDownLoadDlg::AskService(ServiceAsk ask) {
    if (asking_) return false;
    asking_ = 1;
    askForPlayer_ = ask == ServiceAsk::kStart || ask == ServiceAsk::kContinueByPlayer;
    const long serial = ++g_askSerial;
    pendingAsk_ = serial;
    SendAddressRequest(serial, ask);
    return true;
}

void CDownLoadDlg::OnServiceReply(ServiceReply* received) {
    std::unique_ptr<ServiceReply> reply(received);
    if (reply && ServiceAsk(reply->ask) == ServiceAsk::kRenewAddresses) {
        FinishRenewal(reply->fetch);  // asked for the engine, apart from the player's presses
        return;
    }
    if (!reply || !asking_ || reply->serial != pendingAsk_) return;
    asking_ = 0;
    connected_ = reply->fetch.answered;
    switch (ServiceAsk(reply->ask)) {
    case ServiceAsk::kStartup: FinishStartup(reply->fetch); break;
    case ServiceAsk::kStart: FinishStart(reply->fetch); break;
    case ServiceAsk::kContinueByPlayer: FinishContinue(reply->fetch); break;
    case ServiceAsk::kServiceBack: OnServiceBack(reply->fetch); break;
    }
    if (clickWaiting_ && !asking_) {
        clickWaiting_ = 0;
        // A press meant to start never pauses a download the answer resumed.
        if (status_ != kDownloading) OnDownloadButton();
    }
}

void CDownLoadDlg::FinishStartup(const AddressFetch& fetch) {
    CDownLoadConfig& config = CDownLoadConfig::Instance();
    MergeFetchedAddress(config, fetch);
    addressReceived_ = connected_;
    config.WriteFileInfo();
    config.UpdateOverallStatus();
    CSegmentTable::Instance().SetTotal(config.RecountTotalSize());
    if (speedTime_ && speedTime_->GetText() == kConnecting) speedTime_->SetText(L"");
    // A digest check that passed meanwhile has finished the download already.
    if (status_ != kFinished) RestoreState();
    if (connected_) {
        slidesStarted_ = 1;
        InitSlides();
    }
    ShowLabels();
    if (!connected_) StartReachabilityPoll();
}

void CDownLoadDlg::BindControls() {
    CPaintManagerUI& pm = m_PaintManager;
    gameName_ = FindControlAs<CLabelUI>(pm, L"lbGameName");
    gameSize_ = FindControlAs<CLabelUI>(pm, L"lbGameSize");
    speedTime_ = FindControlAs<CLabelUI>(pm, L"lbSpeedTime");
    progress_ = FindControlAs<CProgressUI>(pm, L"progress");
    downloadButton_ = FindControlAs<CButtonUI>(pm, L"btnDownLoad");
    settingButton_ = FindControlAs<CButtonUI>(pm, L"btnSetting");
    minButton_ = FindControlAs<CButtonUI>(pm, L"btnMin");
    closeButton_ = FindControlAs<CButtonUI>(pm, L"btnClose");
    progressRow_ = pm.FindControl(L"layProgress");
    defaultImage_ = pm.FindControl(L"layDefaultImg");
    pathRow_ = pm.FindControl(L"layPath");
    percent_ = FindControlAs<CLabelUI>(pm, L"lbProgress");
    pathBox_ = FindControlAs<CEditUI>(pm, L"txtPath");
    openPathButton_ = FindControlAs<CButtonUI>(pm, L"btnOpenPath");
    browser_ = FindControlAs<CWebBrowserUI>(pm, L"actBrowser");
    slides_.Bind(m_hWnd, browser_);
    if (progress_)
        progress_->SetFixedHeight(pm.Unscale(progress_->GetMaxHeight()));  // sizes are set in layout units
}

void CDownLoadDlg::RegisterJobs() {
    // Once per process: a window made again (as in tests) finds them running.
    if (!CTickScheduler::Instance().HasJob(kJobProgress)) StartTickJobs(ProgressJob);
}

void CDownLoadDlg::RestoreState() {
    CDownLoadConfig& config = CDownLoadConfig::Instance();
    status_ = config.GetOverallStatus();
    if (status_ == kNotStarted || status_ == kFinished) {
        if (pathBox_) pathBox_->SetText(config.Folder());
    } else if (status_ == kDownloading) {
        CreatePrivateFolder(config.Folder());
        ResumeAtStartup();
    }
}

void CDownLoadDlg::ResumeAtStartup() {
    ShowProgressRows(true);
    if (RunCompletedFileCheck() == CheckOutcome::kNothingLeft) {
        ShowNothingLeft();
        return;
    }
    if (!HasAddress(taskInfo_)) return;
    paused_ = 0;
    const bool planned = PlanTask(taskInfo_);
    CSegmentTable::Instance().SetCurrentTask(taskInfo_.path);
    if (connected_ && planned) {
        status_ = kDownloading;
        SetButtonImage(kStopImage);
        CThreadPool::Instance().Start();
    } else {
        PauseDownload(connected_ ? LineState::kDiskFull : LineState::kServiceAway);
    }
}

CDownLoadDlg::CheckOutcome CDownLoadDlg::RunCompletedFileCheck() {
    CDownLoadConfig& config = CDownLoadConfig::Instance();
    while (config.NextTask(taskInfo_)) {
        if (!FileHasSize(taskInfo_.path, taskInfo_.size)) {
            DeleteFileW(taskInfo_.path.c_str());
            return CheckOutcome::kTaskToFetch;
        }
        config.MarkTaskDone(taskInfo_.path);
    }
    return CheckOutcome::kNothingLeft;
}

// Every file is on disk: either all verified, or some still wait for their
// digest check, whose result finishes the download.
void CDownLoadDlg::ShowNothingLeft() {
    if (CDownLoadConfig::Instance().GetOverallStatus() == kOverallAllVerified) {
        FinishDownload(false);
    } else if (CDownLoadConfig::Instance().AwaitingCheckOnly()) {
        ShowVerifyPending();
    }
}

// Only digest checks are left: the line follows the check of the file the
// thread works on, from the window's own timer (no file is in transfer).
void CDownLoadDlg::ShowVerifyPending() {
    ShowProgressRows(true);
    status_ = kDownloading;
    paused_ = 0;
    ShowProgress(9999, nullptr);
    SetButtonImage(kStopImage);
    ShowCheckProgress();
    SetTimer(m_hWnd, kCheckTimerId, 500, nullptr);
}

void CDownLoadDlg::ShowCheckProgress() {
    uint64_t size = 0, hashed = 0;
    for (const auto& item : CDownLoadConfig::Instance().TaskSnapshot()) {
        if (item.second.status.load() != kTaskAwaitingCheck || item.second.size == 0) continue;
        size = item.second.size;
        hashed = std::min<uint64_t>(size, CVerifyQueue::Instance().HashedAhead(item.first));
        break;
    }
    if (size == 0) {
        KillTimer(m_hWnd, kCheckTimerId);
        return;
    }
    ShowLine(LineState::kVerifying, uint32_t(hashed * 100 / size));
}

void CDownLoadDlg::ShowLine(LineState state, uint32_t percentChecked) {
    if (speedTime_) speedTime_->SetText(StateLineText(state, percentChecked));
    diskFull_ = state == LineState::kDiskFull;
    UpdateShell();
}

void CDownLoadDlg::ShowLabels() {
    CDownLoadConfig& config = CDownLoadConfig::Instance();
    if (gameName_) gameName_->SetText(config.DisplayTitle());
    if (gameSize_) gameSize_->SetText(FormatSize(config.TotalSize()));
}

// A run that started while the service could not be reached asks for the
// addresses again once the service answers, instead of staying stranded.
bool CDownLoadDlg::EnsureAddress(const AddressFetch& fetch) {
    CDownLoadConfig& config = CDownLoadConfig::Instance();
    // A record without any task was never answered, whatever the start-up
    // check said: the service may have come up between the two.
    if (addressReceived_ && !config.HoldsNoTask()) return true;
    if (!MergeFetchedAddress(config, fetch)) return false;
    addressReceived_ = 1;
    config.WriteFileInfo();
    // Transfers resumed from the stored addresses go on from the new ones.
    for (const auto& item : config.TaskSnapshot()) CWebRequest::Instance().RenewAddress(item.first);
    config.UpdateOverallStatus();
    CSegmentTable::Instance().SetTotal(config.RecountTotalSize());
    if (status_ == kNotStarted && pathBox_) pathBox_->SetText(config.Folder());
    ShowLabels();
    return true;
}

void CDownLoadDlg::InitSlides() {
    if (!browser_) return;
    if (!webHandler_) {
        webHandler_ = std::make_unique<CDownLoadWebHandler>(browser_->GetDispatch(), browser_);
        browser_->SetWebBrowserEventHandler(webHandler_.get());
        browser_->DoCreateControl();
    }
    if (connected_) {
        slides_.Navigate(ServiceBaseUrl() + L"/qx/slides/", tick_());
    } else {
        slides_.ShowPicture();
    }
}

// ---- messages ----

LRESULT CDownLoadDlg::HandleCustomMessage(UINT msg, WPARAM wParam, LPARAM lParam, BOOL& handled) {
    handled = TRUE;
    if (msg == TaskbarCreatedMessage()) {
        ShowTrayIcon();  // Explorer started again: its notification area is new and empty
        return 0;
    }
    if (msg == TaskbarButtonCreatedMessage()) {
        taskbar_.Attach(m_hWnd);
        UpdateShell();
        return 0;
    }
    switch (msg) {
    case WM_TRAY_NOTIFY:
        if (wParam == TRAY_ICON_ID) OnTrayNotify(UINT(lParam));
        return 0;
    case WM_SHOW_EXIT_PROMPT:
        if (!exitPrompt_) exitPrompt_ = std::make_unique<CExitTipDlg>(m_hWnd);
        exitPrompt_->ShowPrompt();
        return 0;
    case WM_ACTIVATE_MAIN:
        ::ShowWindow(m_hWnd, SW_SHOWNORMAL);
        SetForegroundWindow(m_hWnd);
        return 0;
    case WM_REFRESH_SLIDES:
        if (browser_) browser_->Refresh();
        return 0;
    case WM_SLIDES_LOADED:
        if (wParam)
            slides_.OnPageComplete();
        else
            slides_.OnNavigateError();
        return 0;
    case WM_TIMER:
        if (wParam == kCheckTimerId) {
            ShowCheckProgress();
            return 0;
        }
        if (wParam == kTrayRetryTimerId) {
            if (AddTrayIcon(m_hWnd)) KillTimer(m_hWnd, kTrayRetryTimerId);
            return 0;
        }
        if (wParam != CSlidesPanel::kTimerId) break;
        slides_.OnTimer(tick_());
        return 0;
    case WM_TASK_BLOCKS_DONE: OnAllBlocksDone(lParam); return 0;
    case WM_REMOVE_TRAY_ICON: RemoveTrayIcon(m_hWnd); return 0;
    case WM_NETWORK_STATE: OnNetworkState(lParam); return 0;
    case WM_PROGRESS: ShowProgress(uint32_t(wParam), reinterpret_cast<wchar_t*>(lParam)); return 0;
    case WM_VERIFY_DONE: OnVerifyDone(wParam); return 0;
    case WM_ADDRESSES_EXPIRED: OnAddressesExpired(); return 0;
    case WM_SERVICE_REPLY: OnServiceReply(reinterpret_cast<ServiceReply*>(lParam)); return 0;
    case WM_EXIT_PROMPT_CLOSED: OnExitPromptClosed(); return 0;
    case WM_DISK_FULL: OnDiskFull(); return 0;
    case WM_QUERYENDSESSION: return TRUE;  // the session may end: WM_ENDSESSION saves before it does
    case WM_ENDSESSION:
        if (wParam) OnSessionEnding();
        return 0;
    case WM_EXITSIZEMOVE: SavePlacement(); break;
    case WM_DESTROY:
        SavePlacement();
        RemoveTrayIcon(m_hWnd);  // however the window ends, no icon is left behind
        WriteLogLine(L"PostQuitMessage");
        PostQuitMessage(0);
        break;
    }
    handled = FALSE;
    return 0;
}

LRESULT CDownLoadDlg::OnClose(UINT, WPARAM, LPARAM, BOOL& handled) {
    handled = FALSE;  // default processing destroys the window
    return 0;
}

LRESULT CDownLoadDlg::OnSysCommand(UINT msg, WPARAM wParam, LPARAM lParam, BOOL& handled) {
    if ((wParam & 0xFFF0) == SC_CLOSE) {
        WriteLogLine(L"CDownLoadDlg::OnSysCommand CLOSE");
        if (!ExitRequested()) {
            Hide();
            handled = TRUE;
            return 0;
        }
    }
    return WindowImplBase::OnSysCommand(msg, wParam, lParam, handled);
}

LRESULT CDownLoadDlg::MessageHandler(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) {
    if (msg == WM_KEYDOWN && wParam == VK_ESCAPE) {
        Hide();
        handled = true;
        return 0;
    }
    return WindowImplBase::MessageHandler(msg, wParam, lParam, handled);
}

void CDownLoadDlg::Notify(TNotifyUI& msg) {
    if (msg.sType != L"click") return;
    if (msg.pSender == settingButton_) {
        CSettingsDlg(m_hWnd).Open();
    } else if (msg.pSender == closeButton_) {
        Hide();
    } else if (msg.pSender == minButton_) {
        ::ShowWindow(m_hWnd, SW_MINIMIZE);
    } else if (msg.pSender == openPathButton_) {
        OnOpenPathButton();
    } else if (msg.pSender == downloadButton_) {
        OnDownloadButton();
    }
}

void CDownLoadDlg::OnAllBlocksDone(LPARAM lParam) {
    if (lParam == 0) return;
    if (!CDownLoadConfig::Instance().NextTask(taskInfo_)) return;  // the last file awaits its check
    CSegmentTable::Instance().SetCurrentTask(taskInfo_.path);
    if (PlanTask(taskInfo_)) {
        Dispatch();
    } else {
        PauseDownload(LineState::kDiskFull);
        ReportNoSpace();
    }
}

void CDownLoadDlg::OnNetworkState(LPARAM lParam) {
    connected_ = lParam != 0;
    if (!connected_) {
        // A finished download stays finished.
        if (status_ != kFinished) PauseDownload(LineState::kServiceAway);
        return;
    }
    AskService(ServiceAsk::kServiceBack);
}

// The poll heard the service again and its address reply is in.
void CDownLoadDlg::OnServiceBack(const AddressFetch& fetch) {
    if (!connected_) {
        StartReachabilityPoll();  // gone again: watch on instead of waiting for a click
        return;
    }
    EnsureAddress(fetch);
    // Only a download the player started (and that was held) goes on.
    if (status_ == kPaused) GoOn();
    if (!slidesStarted_) {
        slidesStarted_ = 1;
        InitSlides();
    }
}

// A write failed: the engine holds already; the button shows the pause, and
// the player learns why and continues once there is room.
void CDownLoadDlg::OnDiskFull() {
    if (status_ == kFinished || status_ == kNotStarted) return;
    PauseForFullDisk();
    Tell(kDiskFull);
}

// A file server refused a file's address three times in a row: signed
// addresses expire. The service is asked again (at most once a minute, the
// engine's count sees to it), and a file whose address changed goes on from
// the new one with what is on disk.
void CDownLoadDlg::OnAddressesExpired() { SendAddressRequest(0, ServiceAsk::kRenewAddresses); }

void CDownLoadDlg::FinishRenewal(const AddressFetch& fetch) {
    CDownLoadConfig& config = CDownLoadConfig::Instance();
    if (MergeFetchedAddress(config, fetch, MergeScope::kAddressesOnly) != 1) return;
    config.WriteFileInfo();
    for (const auto& item : config.TaskSnapshot()) CWebRequest::Instance().RenewAddress(item.first);
    if (const std::optional<TaskRecord> task = config.FindTask(taskInfo_.path)) taskInfo_.url = task->url;
}

void CDownLoadDlg::OnVerifyDone(WPARAM wParam) {
    TaskRecord next;
    const bool remains = CDownLoadConfig::Instance().NextTask(next);
    if (wParam == 0) {
        if (!remains) return;
        fetchAgainSince_ = tick_();
        fetchingAgain_ = 1;
        if (!paused_) ShowLine(LineState::kFetchingAgain);
        taskInfo_ = next;
        PlanAndDispatch(taskInfo_);
        return;
    }
    if (remains) return;  // other files are still in transfer
    // Only the last check finishes the download, and only once: a check
    // reported before its neighbour's must not launch the installer while a
    // file still awaits its digest.
    if (status_ == kFinished || !CDownLoadConfig::Instance().EveryTaskVerified()) return;
    FinishDownload(true);
}

// The end of a download, whether its last check just passed or a start found
// every file verified already: reported once, autorun off, installer handed over.
void CDownLoadDlg::FinishDownload(bool engineRan) {
    if (HoldInstaller() == InstallerReady::kFetchAgain) {
        FetchInstallerAgain(engineRan);
        return;
    }
    ReportEvent(L"game_download_finish");
    ShowProgressRows(false);
    status_ = kFinished;
    if (pathBox_) pathBox_->SetText(CDownLoadConfig::Instance().Folder());
    if (speedTime_) speedTime_->SetText(L"");
    KillTimer(m_hWnd, kCheckTimerId);
    SetButtonImage(kStartImage);
    UpdateShell();
    if (!IsWindowVisible(m_hWnd)) ShowTrayBalloon(m_hWnd, kProductName, kFinishedNote);
    if (engineRan) CThreadPool::Instance().Stop();  // a start that found it all done has nothing to stop
    SetAutorun(false);
    LaunchInstaller();
}

void CDownLoadDlg::OnExitPromptClosed() {
    if (ExitRequested()) RunExitProcedure();
}

void CDownLoadDlg::ShowProgress(uint32_t progress, wchar_t* text) {
    std::unique_ptr<wchar_t[]> owned(text);
    // A finished download keeps its empty line; late progress of the last file changes nothing.
    if (status_ == kNotStarted || status_ == kFinished) return;
    // Held or not, the bar shows what is on disk; a held download's line says why it is held.
    if (progress_) progress_->SetValue(int(progress / 100));
    if (percent_) percent_->SetText(FormatPercent(progress));
    shownProgress_ = progress;
    if (!paused_ && !(fetchingAgain_ && tick_() - fetchAgainSince_ < kFetchAgainShownMs)) {
        fetchingAgain_ = 0;
        serverFailing_ = owned && StateLineText(LineState::kServerFailing) == owned.get();
        if (speedTime_) speedTime_->SetText(owned ? owned.get() : kNoSpeedText);
    }
    UpdateShell();
}

// Windows shutting down or the player logging off ends the process soon
// after this returns: the orderly exit's saving runs here, within the few
// seconds Windows gives. The workers stop between reads (no read waits for
// more than has arrived) and write what they received; the autorun entry
// stays as the player set it, so the download goes on at the next logon.
void CDownLoadDlg::OnSessionEnding() {
    WriteLogLine(L"WM_ENDSESSION");
    RunExitProcedure();
    WaitForEngineToEnd(kSessionDrainMs);
    SaveProgress();
}

// The installer is read once more through a handle that shuts writers out
// and compared with its record's digest; it stays held until the shell has
// started it. Whatever checked it earlier, a file changed since (by another
// program, another user, a disk fault) is never started.
CDownLoadDlg::InstallerReady CDownLoadDlg::HoldInstaller() {
    CDownLoadConfig& config = CDownLoadConfig::Instance();
    std::wstring path;
    if (!config.FindInstaller(path)) return InstallerReady::kNone;
    const std::optional<TaskRecord> task = config.FindTask(path);
    const std::string expected = task ? task->md5 : std::string();
    if (installer_.Check(path, expected) == InstallerCheck::kHeld) return InstallerReady::kHeld;
    CVerifyQueue::RecordMismatch(path, expected, installer_.Digest());
    return InstallerReady::kFetchAgain;
}

// As after any digest mismatch: with the engine running the next unfinished
// file (the installer) is planned; otherwise a start fetches it. A start
// that meets a changed installer again (one that could not be deleted) waits
// for the player.
void CDownLoadDlg::FetchInstallerAgain(bool engineRan) {
    if (engineRan) {
        OnVerifyDone(0);
        return;
    }
    if (refetching_) {
        status_ = kNotStarted;
        ShowProgressRows(false);
        SetButtonImage(kStartImage);
        return;
    }
    refetching_ = true;
    StartDownload();
    refetching_ = false;
}

void CDownLoadDlg::LaunchInstaller() {
    if (!installer_.Held()) {
        const InstallerReady ready = HoldInstaller();
        if (ready == InstallerReady::kNone) return;  // stays open, finished
        if (ready == InstallerReady::kFetchAgain) {
            FetchInstallerAgain(false);
            return;
        }
    }
    DWORD error = installer_.Start(m_hWnd);
    if (error != 0 && error != kInvalidWindowHandle) {
        Tell(kInstallPrompt);
        error = installer_.Start(m_hWnd);
        if (error == kElevationCancelled) ShellOpenError(m_hWnd, FolderOf(installer_.Path()));
        wchar_t line[64];
        swprintf(line, 64, L"MD5 Back GetLastError:%lu", error);
        WriteLogLine(line);
    }
    installer_.Release();
    ReportEvent(L"tool_game_install_guide");
    Sleep(1000);  // lets the statistics job send the event
    RunExitProcedure();
}

// ---- commands ----

void CDownLoadDlg::OnDownloadButton() {
    if (asking_) {
        // A press while the window asks on its own (start-up, the service
        // back) is carried out once the answer is in; one while a press of
        // the player's waits is the same press again.
        if (!askForPlayer_) clickWaiting_ = 1;
        return;
    }
    ReportEvent(L"game_download");
    switch (status_) {
    case kNotStarted: StartDownload(); break;
    case kDownloading: PauseDownload(); break;
    case kPaused: ContinueDownload(true); break;
    case kFinished: {
        Tell(kAlreadyDone);
        const InstallerReady ready = HoldInstaller();
        if (ready == InstallerReady::kNone) return;
        if (ready == InstallerReady::kFetchAgain) {
            FetchInstallerAgain(false);
            return;
        }
        ReportEvent(L"tool_game_install_guide");
        installer_.Start(m_hWnd);
        installer_.Release();
        Sleep(1000);
        RunExitProcedure();
        break;
    }
    }
}

void CDownLoadDlg::StartDownload() {
    CDownLoadConfig& config = CDownLoadConfig::Instance();
    const std::wstring folder = config.Folder();
    if (!folder.empty()) CreatePrivateFolder(folder);
    if (AskService(ServiceAsk::kStart) && speedTime_) speedTime_->SetText(kConnecting);
}

void CDownLoadDlg::FinishStart(const AddressFetch& fetch) {
    CDownLoadConfig& config = CDownLoadConfig::Instance();
    if (speedTime_) speedTime_->SetText(L"");
    if (!connected_) {
        Tell(kNoNetwork);
        return;
    }
    EnsureAddress(fetch);
    if (RunCompletedFileCheck() == CheckOutcome::kNothingLeft && !config.HoldsNoTask()) {
        ShowNothingLeft();
        return;
    }
    if (!HasAddress(taskInfo_)) {
        ReportException(1, kNoFileInfoReport);
        Tell(kNoDownloadInfo);
        return;
    }
    if (!PlanTask(taskInfo_)) {
        ReportNoSpace();
        ReportException(2, L"CreateFile Failed");
        return;
    }
    ShowProgressRows(true);
    status_ = kDownloading;
    SetButtonImage(kStopImage);
    if (speedTime_) speedTime_->SetText(kStartingText);
    paused_ = 0;
    CThreadPool::Instance().Start();
    CSegmentTable::Instance().SetCurrentTask(taskInfo_.path);
    config.SetOverallStatus(kOverallInProgress);
    UpdateShell();
}

void CDownLoadDlg::PauseDownload(LineState why) {
    if (paused_) return;
    paused_ = 1;
    status_ = kPaused;
    SetButtonImage(kContinueImage);
    CThreadPool::Instance().Pause();
    ShowLine(why);
}

void CDownLoadDlg::PauseForFullDisk() {
    if (status_ == kNotStarted || status_ == kFinished) return;
    PauseDownload(LineState::kDiskFull);
    ShowLine(LineState::kDiskFull);  // also when the player had paused already
    if (!IsWindowVisible(m_hWnd)) ShowTrayBalloon(m_hWnd, kProductName, kDiskFullNote);
}

void CDownLoadDlg::ContinueDownload(bool byPlayer) {
    if (!paused_) return;
    AskService(byPlayer ? ServiceAsk::kContinueByPlayer : ServiceAsk::kServiceBack);
}

void CDownLoadDlg::FinishContinue(const AddressFetch& fetch) {
    if (!connected_) {
        Tell(kNoNetwork);
        return;
    }
    EnsureAddress(fetch);
    GoOn();
}

void CDownLoadDlg::GoOn() {
    if (!paused_) return;
    // An empty queue may still mean segments held by the workers, or a file
    // awaiting its digest check: PlanTask only plans what nobody fetches.
    if (CThreadPool::Instance().QueueSize() == 0 && !PlanTask(taskInfo_)) {
        ShowLine(LineState::kDiskFull);
        ReportNoSpace();
        return;
    }
    // Segments a full disk sent back are still queued: they wait for room.
    if (!JobFitsOnDisk(taskInfo_.path)) {
        ShowLine(LineState::kDiskFull);
        Tell(kDiskFull);
        return;
    }
    status_ = kDownloading;
    SetButtonImage(kStopImage);
    paused_ = 0;
    diskFull_ = false;
    CThreadPool::Instance().Start();  // workers once, dispatching on, transfers released
    UpdateShell();
}

void CDownLoadDlg::OnOpenPathButton() {
    if (status_ != kNotStarted) {
        ShellOpen(pathBox_ ? pathBox_->GetText() : CDownLoadConfig::Instance().Folder());
        return;
    }
    const std::wstring chosen = BrowseForFolder(m_hWnd);
    if (!chosen.empty()) ApplyChosenFolder(chosen);
}

bool CDownLoadDlg::ApplyChosenFolder(const std::wstring& chosen) {
    CDownLoadConfig& config = CDownLoadConfig::Instance();
    switch (CheckChosenFolder(chosen, config.TotalSize())) {
    case FolderVerdict::kNameNotHeld: Tell(kNameNotHeld); return false;
    case FolderVerdict::kNoDriveLetter: Tell(kNoDriveLetter); return false;
    case FolderVerdict::kNoSpace: Tell(kDriveTooFull); return false;
    case FolderVerdict::kNotWritable: Tell(kNotWritable); return false;
    case FolderVerdict::kForeignOwner: Tell(kForeignOwner); return false;
    case FolderVerdict::kAccepted: break;
    }
    const std::wstring folder = chosen + L"\\";
    if (pathBox_) pathBox_->SetText(folder);
    config.SetFolder(folder);
    config.MoveTasksToFolder(folder);
    config.WriteFileInfo();  // a restart must find the tasks where the progress is saved
    return true;
}

// ---- tray and placement ----

void CDownLoadDlg::OnTrayNotify(UINT mouseMessage) {
    if (mouseMessage == NIN_BALLOONUSERCLICK) {
        PostToMainWindow(WM_ACTIVATE_MAIN, 0, 0);
    } else if (mouseMessage == WM_LBUTTONUP) {
        if (trayClicks_.Accept(tick_())) PostToMainWindow(WM_ACTIVATE_MAIN, 0, 0);
    } else if (mouseMessage == WM_RBUTTONUP) {
        CTrayMenuDlg::Open(m_hWnd);
    }
}

void CDownLoadDlg::CenterOnMonitor() {
    RECT rc;
    GetWindowRect(m_hWnd, &rc);
    HWND owner = GetWindow(m_hWnd, GW_OWNER);
    MONITORINFO monitor = {sizeof(monitor)};
    GetMonitorInfoW(MonitorFromWindow(owner ? owner : m_hWnd, MONITOR_DEFAULTTONEAREST), &monitor);
    RECT centring = monitor.rcWork;
    if (owner) GetWindowRect(owner, &centring);
    const POINT at = CenteredPosition({rc.right - rc.left, rc.bottom - rc.top}, centring, monitor.rcWork);
    SetWindowPos(m_hWnd, nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// ---- helpers ----

void CDownLoadDlg::PlanAndDispatch(const TaskRecord& task) {
    taskInfo_ = task;
    PlanTask(taskInfo_);
    CSegmentTable::Instance().SetCurrentTask(taskInfo_.path);
    Dispatch();
}

// Plans a task's segments unless they are already queued or with the
// workers, or the file is complete: planning twice would fetch every
// segment twice and reset the task's progress. True when nothing is missing.
bool CDownLoadDlg::PlanTask(TaskRecord& task) {
    const std::optional<TaskRecord> stored = CDownLoadConfig::Instance().FindTask(task.path);
    const int32_t status = stored ? stored->status.load() : kTaskNotStarted;
    if (status == kTaskAwaitingCheck || status == kTaskVerified) return true;
    if (CSegmentTable::Instance().InTransfer(task.path)) return true;
    return PlanSegments(task);
}

// Work for the workers; while the player holds the download it waits for
// the continue command, which dispatches it.
void CDownLoadDlg::Dispatch() {
    if (!paused_) CThreadPool::Instance().Start();
}

void CDownLoadDlg::ShowProgressRows(bool progress) {
    if (pathRow_) pathRow_->SetVisible(!progress);
    if (progressRow_) progressRow_->SetVisible(progress);
    if (percent_) percent_->SetVisible(progress);
}

void CDownLoadDlg::SetButtonImage(const wchar_t* image) {
    if (!downloadButton_) return;
    downloadButton_->SetNormalImage(image);
    // The words are pixels of the picture: its tool tip is what a screen reader says.
    const wchar_t* words = image == kStopImage ? L"暂停" : image == kContinueImage ? L"继续" : L"开始下载";
    downloadButton_->SetToolTip(words);
}

// The output file of the current task could not be made.
void CDownLoadDlg::ReportNoSpace() {
    if (!IsWindowVisible(m_hWnd)) ShowTrayBalloon(m_hWnd, kProductName, kDiskFullNote);
    const bool tooLong = PlanFailureFor(taskInfo_.path) == PlanFailure::kPathTooLong;
    Tell(tooLong ? kPathTooLong : kDiskFull);
}

void CDownLoadDlg::ShellOpen(const std::wstring& path) {
    ShellExecuteW(m_hWnd, L"open", path.c_str(), nullptr, nullptr, SW_SHOW);
}

void CDownLoadDlg::Hide() {
    SavePlacement();
    ::ShowWindow(m_hWnd, SW_HIDE);
}

// A message box needs a visible owner, on the taskbar, to be found at all:
// a hidden window comes back first.
void CDownLoadDlg::Tell(const wchar_t* text) {
    if (!IsWindowVisible(m_hWnd)) {
        ::ShowWindow(m_hWnd, SW_SHOWNORMAL);
        SetForegroundWindow(m_hWnd);
    }
    ShowMessageBox(m_hWnd, text);
}

// The taskbar button and the tray tooltip follow the download.
void CDownLoadDlg::UpdateShell() {
    TaskbarState state = TaskbarState::kNone;
    if (status_ == kDownloading) state = serverFailing_ ? TaskbarState::kError : TaskbarState::kNormal;
    if (status_ == kPaused) state = diskFull_ ? TaskbarState::kError : TaskbarState::kPaused;
    taskbar_.Show(state, shownProgress_);
    std::wstring tip = kProductName;
    if (status_ == kDownloading || status_ == kPaused) {
        tip = CDownLoadConfig::Instance().DisplayTitle() + L"\n" + FormatPercent(shownProgress_);
        if (speedTime_ && !speedTime_->GetText().empty()) tip += L" " + speedTime_->GetText();
    }
    SetTrayTip(m_hWnd, tip);
}

void CDownLoadDlg::ShowTrayIcon() {
    if (!AddTrayIcon(m_hWnd)) SetTimer(m_hWnd, kTrayRetryTimerId, kTrayRetryMs, nullptr);
}

void CDownLoadDlg::SavePlacement() {
    if (!m_hWnd || IsIconic(m_hWnd) || !IsWindowVisible(m_hWnd)) return;
    RECT rc;
    if (!GetWindowRect(m_hWnd, &rc)) return;
    WriteRegString(std::to_wstring(rc.left) + L"," + std::to_wstring(rc.top), kPlacementValue);
}

// Where the window was last closed, when that place is still on a monitor;
// else centred on the monitor of the pointer; without a stored place,
// centred as on the first start.
void CDownLoadDlg::PlaceOnScreen() {
    std::wstring stored;
    if (!ReadRegString(kPlacementValue, stored) || stored.empty()) {
        CenterOnMonitor();
        return;
    }
    RECT rc;
    GetWindowRect(m_hWnd, &rc);
    const SIZE size = {rc.right - rc.left, rc.bottom - rc.top};
    POINT at = {0, 0};
    const bool parsed = swscanf(stored.c_str(), L"%ld,%ld", &at.x, &at.y) == 2;
    // The caption's middle must be on a monitor, or the player could not drag the window back.
    const POINT caption = {at.x + size.cx / 2, at.y + 10};
    if (!parsed || !MonitorFromPoint(caption, MONITOR_DEFAULTTONULL)) {
        POINT pointer = {0, 0};
        GetCursorPos(&pointer);
        MONITORINFO monitor = {sizeof(monitor)};
        GetMonitorInfoW(MonitorFromPoint(pointer, MONITOR_DEFAULTTONEAREST), &monitor);
        at = CenteredPosition(size, monitor.rcWork, monitor.rcWork);
    }
    SetWindowPos(m_hWnd, nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}
