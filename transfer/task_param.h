#pragma once
// The record that describes one transfer task to the upload and download facilities.

#include <cstdint>
#include <functional>
#include <string>

namespace corvale::transfer {

struct TaskParam;

// Notification codes raised by the facilities.
enum NoticeCode : int {
    NoticeAsk = 2,         // a question; the answer is read
    NoticeSize = 3,        // value: total bytes to move
    NoticeEnded = 4,       // value: bytes moved; the task has ended (successfully or not)
    NoticeBlock = 17,      // value: bytes of one block sent
    NoticeNameTaken = 18,  // a file of the chosen name exists; answer 0 = pick another name
    NoticeContinued = 19,  // value: bytes already in place; the task goes on from there
};

// Runs on a facility thread, never on the window thread. The answer is read for codes 2 and 18.
using NoticeCallback = std::function<int(int code, const TaskParam& task, double value)>;
using MessageCallback = std::function<void(const std::string& message)>;

// Field 17: how an upload sends the file; ByExtension decides per file (FtpUpload).
enum class TransferType : int { Binary = 1, Ascii = 2, ByExtension = 3 };
// Field 1.
enum class TaskKind : int { Download = 1, Upload = 2 };

struct TaskParam {
    TaskKind kind = TaskKind::Download;                // 1
    std::string remoteUrl;                             // 2
    std::string localPath;                             // 3  GBK; a directory when it ends in "/"
    std::string userName = "anonymous";                // 4
    std::string password = "anonymous@example.com";    // 5
    int connections = 1;                               // 6
    std::int64_t speedLimit = 0;                       // 7  bytes per second, 0 = none
    int connectTimeoutMs = 20000;                      // 8
    int sendTimeoutMs = 20000;                         // 9
    int receiveTimeoutMs = 20000;                      // 10
    int stopWaitMs = 1000;                             // 11
    int receiveBlockSize = 20480;                      // 12
    int sendBlockSize = 1024;                          // 13
    MessageCallback onMessage;                         // 14
    NoticeCallback onNotice;                           // 15
    std::string text16;                                // 16 not used
    TransferType transferType = TransferType::Binary;  // 17
    std::string binaryExtensions = ".exe|.rar|.zip|.gif|.jpg|.mp3|.rm";  // 18
    std::string text19;                                                  // 19 not used
    std::string text20;                                                  // 20 not used
    // Beyond the twenty: an upload that an earlier run may have begun asks the server what it
    // holds of the file before its first try, and goes on from there (FtpUpload).
    bool continueFromServer = false;
};

}  // namespace corvale::transfer
