#pragma once
// The client's list patterns and pages shaped like the service's file list, as GBK bytes.

#include <string>

#include "text/charset.h"

namespace corvale::text {

inline const std::string kFileListPattern =
    Gbk("<div style=\"float:left;\">.*?&nbsp;.*?&nbsp.*?&nbsp;下载量：.*?");
inline const std::string kFolderPattern = "<div  style=\"height:35px;\">.*?id=\"x.*?\">";
inline const std::string kRecordPattern =
    "<div style=\"margin-bottom:5px;    margin-top: 5px;\">.*?&nbsp;.*?&nbsp;.*?</div>";
inline const std::string kStatisticsPattern =
    "<div style=\"margin-top:5px;\">.*?&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;.*?&nbsp;.*?</div>";

inline std::string FileEntry(int i, const std::string& countLabel = "下载量：") {
    return Gbk("<div style=\"float:left;\"><a href=\"ym.php?pid=" + std::to_string(i) + "\">资料" +
               std::to_string(i) + ".rar</a>&nbsp;" + std::to_string(i * 3) +
               "KB&nbsp;\r\n2024-01-0" + std::to_string(i % 9 + 1) + "&nbsp;" + countLabel +
               std::to_string(i % 7) + "</div>\n");
}

inline std::string FileListPage(int entries, const std::string& countLabel = "下载量：") {
    std::string page = Gbk("<html><body><p>共有文件</p>\n");
    for (int i = 0; i < entries; ++i) page += FileEntry(i, countLabel);
    return page + Gbk("总共有3页</body></html>");
}

}  // namespace corvale::text
