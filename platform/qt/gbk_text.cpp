/*
 * Converts between the program's GBK byte strings and Qt text, going through UTF-8 with the
 * text/charset converters; ToGbk falls back to ToGbkExact one character at a time, and the
 * line-break pair swaps "\r\n" and "\n".
 */
#include "platform/qt/gbk_text.h"

#include <QList>

#include "text/charset.h"

namespace corvale::qt {

QString FromGbk(std::string_view gbk) { return QString::fromStdString(text::ToUtf8Lossy(gbk)); }

std::optional<std::string> ToGbkExact(const QString& text) {
    if (text.isEmpty()) return std::string();
    bool ok = false;
    std::string gbk = text::FromUtf8(text.toStdString(), &ok);
    if (!ok) return std::nullopt;
    return gbk;
}

std::string ToGbk(const QString& text) {
    if (std::optional<std::string> whole = ToGbkExact(text)) return *whole;
    // Character by character, so one character without a GBK form spoils only itself.
    std::string gbk;
    // Code points rather than UTF-16 units, so a character outside the BMP becomes one "?", not
    // two.
    for (uint value : text.toUcs4()) {
        char32_t codePoint = value;
        std::optional<std::string> one = ToGbkExact(QString::fromUcs4(&codePoint, 1));
        gbk += one ? *one : std::string("?");
    }
    return gbk;
}

QString ShownLines(std::string_view gbk) {
    QString shown = FromGbk(gbk);
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return shown;
}

std::string HeldLines(const QString& shown) {
    QString held = shown;
    // Collapsing first keeps an existing "\r\n" from turning into "\r\r\n".
    held.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    held.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    return ToGbk(held);
}

std::optional<std::string> FileSystemPath(std::string_view gbkPath) {
    bool ok = false;
    std::string utf8 = text::ToUtf8(gbkPath, &ok);
    // An empty path gives an empty result whatever the converter reports.
    if (!ok && !gbkPath.empty()) return std::nullopt;
    return utf8;
}

}  // namespace corvale::qt
