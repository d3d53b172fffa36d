/*
 * Turns a download's outcome and progress into GBK sentences for the windows. DownloadFaultText
 * maps each fault to a fixed text and adds the HTTP status for server errors and refusals.
 * DonePercent gives the whole percent that ContinuedFromText puts into its "continued from"
 * wording.
 */
#include "shell/transfer_words.h"

#include <algorithm>
#include <cmath>

#include "text/charset.h"

namespace corvale::shell {

using transfer::DownloadFault;

std::string DownloadFaultText(const transfer::DownloadOutcome& outcome) {
    // A status of 0 or below counts as unknown, so a refusal without a status is told without the
    // bracketed HTTP part.
    const std::string status = outcome.status > 0 ? std::to_string(outcome.status) : "";
    switch (outcome.fault) {
        case DownloadFault::None:
            return {};
        case DownloadFault::Stopped:
            return text::Gbk("下载已停止");
        case DownloadFault::Unreachable:
            return text::Gbk("无法连接服务器");
        case DownloadFault::Interrupted:
            return text::Gbk("连接多次中断");
        case DownloadFault::ServerError:
            return text::Gbk("服务器出错（HTTP ") + status + text::Gbk("）");
        case DownloadFault::Refused:
            return status.empty() ? text::Gbk("服务器拒绝了请求")
                                  : text::Gbk("服务器拒绝了请求（HTTP ") + status + text::Gbk("）");
        case DownloadFault::ChangedOnServer:
            return text::Gbk("服务器上的文件已经改变");
        case DownloadFault::NotAFile:
            return text::Gbk("服务器返回的是网页，不是文件");
        case DownloadFault::DiskFull:
            return text::Gbk("磁盘空间不足");
        case DownloadFault::CannotWrite:
            return text::Gbk("无法写入保存位置");
        case DownloadFault::NameTaken:
            return text::Gbk("同名文件已存在");
    }
    // Reached only for a fault value outside the listed cases, which is then told with empty text,
    // like None.
    return {};
}

int DonePercent(double bytesDone, double size) {
    if (size <= 0) return 0;
    // The clamp bounds odd counts: 1500 bytes done of 1000 gives 150, told as 100, and a negative
    // count is told as 0.
    return static_cast<int>(std::clamp(std::floor(bytesDone / size * 100), 0.0, 100.0));
}

std::string ContinuedFromText(double bytesDone, double size) {
    return text::Gbk("已从") + std::to_string(DonePercent(bytesDone, size)) + text::Gbk("%处继续");
}

}  // namespace corvale::shell
