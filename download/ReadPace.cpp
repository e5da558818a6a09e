/*
 * Each read's timing switches asking on or off: a read over 50 ms turns it on, and 512 KiB
 * arriving within 50 ms turns it off.
 */
#include "download/ReadPace.h"

void CReadPace::Note(DWORD began, DWORD now, uint32_t got) {
    if (!askFirst_) {
        askFirst_ = now - began > kSlowReadMs;
        spellStart_ = now;
        spellBytes_ = 0;
        return;
    }
    if (spellBytes_ == 0 || now - spellStart_ > kSlowReadMs) {
        // A new spell is dated from the read's own start.
        spellStart_ = began;
        spellBytes_ = 0;
    }
    spellBytes_ += got;
    if (spellBytes_ >= kUnlimitedReadSize && now - spellStart_ <= kSlowReadMs) askFirst_ = false;
}
