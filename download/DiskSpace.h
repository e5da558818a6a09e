#pragma once
// Whether what is still to be written for the job fits on the volume of the
// download folder. A job that does not fit is not fetched: every write would
// fail, and every failed write used to send the segment back to the file
// server.
#include <cstdint>
#include <string>

// The bytes every unfinished file of the job still needs on its volume: its
// size less what its ".temp" file holds allocated already (a file sized up
// front holds all of it where the file system allocates on SetEndOfFile; a
// sparse one holds only what was written). Only the files on `volume` (a
// root as GetVolumePathNameW gives it) count; all of them when it is empty.
uint64_t BytesStillToWrite(const std::wstring& volume);

// False when the volume of `path` has less free space than BytesStillToWrite;
// true too when the free space cannot be learnt (the writes then tell).
bool JobFitsOnDisk(const std::wstring& path);
