#pragma once
// The edge between the program's GBK texts and the texts Qt shows and takes.

#include <QString>
#include <optional>
#include <string>
#include <string_view>

namespace corvale::qt {

// GBK bytes as Qt text; bytes that are not GBK show as U+FFFD.
QString FromGbk(std::string_view gbk);
// Qt text as GBK bytes. A character without a GBK form becomes "?", as a text box of a GBK
// desktop turns it into when the member types it.
std::string ToGbk(const QString& text);
// Qt text as GBK bytes, or nothing when a character has no GBK form (for file names, which must
// never silently name another file).
std::optional<std::string> ToGbkExact(const QString& text);

// How a text box or label shows a text: the program's line breaks are "\r\n"; Qt's are "\n".
QString ShownLines(std::string_view gbk);
// A multi-line box's text as the program holds it: "\n" becomes "\r\n".
std::string HeldLines(const QString& shown);

// A local path (GBK) as a file-system path (UTF-8 on Linux); nothing when it is not clean GBK.
std::optional<std::string> FileSystemPath(std::string_view gbkPath);

}  // namespace corvale::qt
