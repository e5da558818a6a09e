#include "app/FirstRun.h"

#include <string>

#include "service/RegistryStore.h"
#include "service/StatReporter.h"

void CheckFirstRun() {
    std::wstring marker;
    ReadRegString(L"firstRun", marker);
    if (marker != L"1") {
        WriteRegString(L"1", L"firstRun");  // a failed write still counts the start
        ReportEvent(L"tool_firstrun");
    }
    ReportEvent(L"tool_startup");
}
