#pragma once
// How much a worker reads at a time without a speed limit. A read waits for
// its whole size (Wine's WinINet fills it before it returns), so a read sized
// from a fast spell holds the worker for half a minute once the link slows to
// a trickle, with a pause or the exit unseen. A worker therefore never reads
// more than it knows has arrived: once what it learnt is read, it asks again
// what has arrived (InternetQueryDataAvailable). On a fast link one answer
// covers several reads, since the socket holds what the server sent ahead;
// on a slow one every read returns with what is there, and the flags are
// looked at between reads.
#include <windows.h>

#include <cstdint>

// The read size without a speed limit (never more than the buffer has room for).
constexpr uint32_t kUnlimitedReadSize = 524288;

class CReadPace {
public:
    // A new body: nothing is known to have arrived.
    void Begin() { known_ = 0; }
    bool MustAsk() const { return known_ == 0; }
    // What the answer to the question said has arrived; 0 when it could not
    // be learnt (the next read then asks for `room` and learns by reading).
    void Arrived(uint32_t available) { known_ = available; }
    // The next read's size, given the room left in the buffer.
    uint32_t Size(uint32_t room) const;
    void Read(uint32_t got) { known_ -= got < known_ ? got : known_; }

private:
    uint32_t known_ = 0;  // arrived and not yet read
};
