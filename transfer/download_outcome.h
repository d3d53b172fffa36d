#pragma once
// How a download task ended, for the window that tells the member: whether the file is
// complete, and if not, why, and whether a later start continues it.

#include <cstdint>
#include <filesystem>

namespace corvale::transfer {

enum class DownloadFault {
    None,
    Stopped,          // stopped by the program (the member or its end)
    Unreachable,      // no connection or no answer, after every try
    Interrupted,      // the connection broke off again and again
    ServerError,      // 5xx, after every try
    Refused,          // the server refused the request for good (4xx)
    ChangedOnServer,  // the file on the server is not the one being written
    NotAFile,         // a web page came where a file was expected
    DiskFull,         // no room for the file (or over the process's file size limit)
    CannotWrite,      // the folder cannot be written, or the file name is unusable
    NameTaken,        // the file exists and is kept
};

struct DownloadOutcome {
    bool complete = false;
    DownloadFault fault = DownloadFault::None;
    int status = 0;                 // the HTTP status behind Refused or ServerError
    bool continuable = false;       // a part file and its record are kept
    std::int64_t bytesDone = 0;     // bytes of the file written
    std::int64_t size = -1;         // -1 while unknown
    std::int64_t resumedFrom = -1;  // bytes already there when the task continued; -1: fresh
    std::filesystem::path file;     // the final file when complete, else the part file
};

}  // namespace corvale::transfer
