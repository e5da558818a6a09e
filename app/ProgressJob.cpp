#include "app/ProgressJob.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "app/ProgressText.h"
#include "base/AppMessages.h"
#include "base/MainWindow.h"
#include "download/SegmentPlanning.h"
#include "download/SegmentTable.h"
#include "download/SpeedMeter.h"
#include "download/ThreadByteCounters.h"
#include "service/DownLoadConfig.h"

namespace {

// Touched by the scheduler thread only.
ProgressTextState g_previous;

unsigned SeededRandom() {
    std::srand(unsigned(std::time(nullptr)));
    return unsigned(std::rand());
}

wchar_t* HeapCopy(const std::wstring& text) {
    wchar_t* buffer = new wchar_t[text.size() + 1];
    std::memcpy(buffer, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
    return buffer;
}

}  // namespace

void ProgressJob() {
    CSegmentTable& table = CSegmentTable::Instance();
    if (!table.HasCurrentTask()) return;
    const uint32_t progress = OverallProgress(nullptr);
    CDownLoadConfig& config = CDownLoadConfig::Instance();
    const SpeedTimeText line =
        FormatSpeedAndTime(table.Total(), progress, CSpeedMeter::Instance().Speed(),
                           config.isLimit.load() != 0, config.speed.load(), SeededRandom, g_previous);
    wchar_t* text = HeapCopy(line.text);
    if (!PostToMainWindow(WM_PROGRESS, progress, reinterpret_cast<LPARAM>(text))) delete[] text;
}
