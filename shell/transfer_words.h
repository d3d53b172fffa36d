#pragma once
// What the windows say about a transfer that did not simply work: why it failed, in words a
// member understands, and that it continued where it stopped. GBK texts.

#include <string>

#include "transfer/download_outcome.h"

namespace corvale::shell {

// "无法连接服务器", "磁盘空间不足", ... ; "服务器拒绝了请求（HTTP 404）" with the status.
std::string DownloadFaultText(const transfer::DownloadOutcome& outcome);

// Bytes done of size as a whole percent, rounded down (so 99.9 % is not told as 100 %);
// 0 while the size is unknown.
int DonePercent(double bytesDone, double size);

// "已从N%处继续"
std::string ContinuedFromText(double bytesDone, double size);

}  // namespace corvale::shell
