// Opening a file that the user named (a profile, a firmware image, an export target) or that the
// program keeps (the event log) without ever blocking on it. A FIFO opened for reading waits for a
// writer, one opened for writing takes only as much as its pipe holds, and a device may wait for
// its hardware, which would freeze the thread that opens it: a name that stat shows to be anything
// but a regular file is not opened at all, the file is opened with O_NONBLOCK and kept only when
// fstat shows a regular file (symbolic links are followed).
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// What a path names, as far as a chosen file goes.
enum class ChosenFileKind {
    Missing,  // nothing of that name (or a link to nothing)
    Regular,
    Folder,
    Fifo,
    Device,   // character or block device
    Socket,
    Unknown,  // it could not be looked at (see the error number)
};

// The kind of `path` (stat, which never blocks on a FIFO); `error` gets errno for Unknown.
ChosenFileKind KindOfPath(const std::string& path, int* error = nullptr);

// Opens `path` read-only (O_NONBLOCK, close-on-exec, never as the controlling terminal) and keeps
// the descriptor only for a regular file. Returns the descriptor, or -1 with `kind` set to what
// the path is (Unknown with `error` = errno when the open itself failed for an existing path).
// `size` (may be null) gets the file's size at the open. The caller closes the descriptor; reads
// from it block normally (the flag means nothing for a regular file).
int OpenRegularFileForReading(const std::string& path, ChosenFileKind* kind, int* error, int64_t* size = nullptr);

// The same with the open(2) access flags `flags` (O_RDONLY, O_WRONLY or O_RDWR, with O_APPEND and
// O_CREAT as needed; a file made by O_CREAT gets mode 0666 less the umask). O_NONBLOCK, O_CLOEXEC
// and O_NOCTTY are always added.
int OpenRegularFile(const std::string& path, int flags, ChosenFileKind* kind, int* error, int64_t* size = nullptr);

// Reads `fd` from where it stands until the end of the file or until `capacity` bytes are in
// `buffer`, whichever comes first (short reads are continued, EINTR is retried). Returns the number
// of bytes read, or -1 with `error` (may be null) set to errno.
int64_t ReadUpTo(int fd, char* buffer, int64_t capacity, int* error);

}  // namespace platform
