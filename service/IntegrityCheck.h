#pragma once
// Where files found complete on disk are handed for their digest check. The
// download engine installs its check queue here at start-up; until then (and
// in code that runs without an engine) handed paths are dropped.
#include <string>

class IIntegrityCheck {
public:
    // Queues a task's final path for the digest check; returns at once. The
    // task record's lock may be held by the caller: never wait here for
    // anything that takes it.
    virtual void Enqueue(const std::wstring& finalPath) = 0;

protected:
    ~IIntegrityCheck() = default;
};

// Installs the process-wide check (nullptr restores the no-op). The object
// must outlive every later call of QueueIntegrityCheck.
void SetIntegrityCheck(IIntegrityCheck* check);
// Hands one final path to the installed check.
void QueueIntegrityCheck(const std::wstring& finalPath);
