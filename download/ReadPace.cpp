#include "download/ReadPace.h"

uint32_t CReadPace::Size(uint32_t room) const {
    uint32_t size = room < kUnlimitedReadSize ? room : kUnlimitedReadSize;
    if (known_ > 0 && known_ < size) size = known_;
    return size;
}
