#include "download/AddressExpiry.h"

#include "base/AppMessages.h"
#include "base/MainWindow.h"

CAddressExpiry& CAddressExpiry::Instance() {
    static CAddressExpiry* expiry = new CAddressExpiry;  // lives until the process ends
    return *expiry;
}

bool CAddressExpiry::Answer(const std::wstring& key, DWORD status, DWORD now) {
    if (status == 0) return false;  // no answer: neither a refusal nor one that ends a run of them
    {
        CLock lock(lock_);
        if (!Refusal(status)) {
            inARow_.erase(key);
            return false;
        }
        int& refusals = inARow_[key];
        if (++refusals < kRefusalsInARow) return false;
        if (asked_ && now - askedAt_ < kLeastMsBetweenRequests) return false;
        refusals = 0;
        asked_ = true;
        askedAt_ = now;
    }
    PostToMainWindow(WM_ADDRESSES_EXPIRED, 0, 0);
    return true;
}

void CAddressExpiry::ResetForTest() {
    CLock lock(lock_);
    inARow_.clear();
    asked_ = false;
    askedAt_ = 0;
}
