/*
 * Turns the text of the profile, security, withdrawal and settings pages into the lines and field
 * values the main window's controls receive. Each reader works only on the page text and the
 * markers passed in: it locates values with TextBetween, decodes their character references
 * through DecodedBetween, and matches fixed phrases encoded with Gbk so that they compare against
 * the GBK page. Callers fetch and convert the page first and write the results into controls
 * afterwards.
 */
#include "account/tab_page_readers.h"

#include "text/charset.h"
#include "text/html_references.h"
#include "text/regex.h"
#include "text/text.h"

namespace corvale::account {
namespace {

using text::Gbk;

// TextBetween, with the character references of the text cut out decoded: what the page means.
std::string DecodedBetween(std::string_view page, std::string_view start, std::string_view end) {
    return text::DecodeCharacterReferences(text::TextBetween(page, start, end));
}

// There are three cases: the page lacks "当前开启了网赚模式" (mode off), the page offers "网赚模式→切换到一般" (the
// enhanced mode is on), or neither (the ordinary mode is on).
std::string EarningModeLine(std::string_view page) {
    if (!text::Contains(page, Gbk("当前开启了网赚模式"))) {
        return Gbk("网赚模式：关闭一切网赚，文件下载纯净无广告！");
    }
    std::string line = Gbk("网赚模式：已开启网赚模式");
    if (text::Contains(page, Gbk("网赚模式→切换到一般"))) {
        return line + Gbk("，当前为加强版模式，收入较高，设置合理！");
    }
    return line + Gbk("，当前为一般网赚模式，广告一般，收入低！");
}

// Tests the same phrases in the same order as EarningModeLine, so the plan line and the mode line
// always name the same case.
std::string PlanLine(std::string_view page) {
    if (!text::Contains(page, Gbk("当前开启了网赚模式"))) {
        return Gbk("分享回报计划：1000IP=0元，下线提成95%+推广总额6%。");
    }
    if (text::Contains(page, Gbk("网赚模式→切换到一般"))) {
        return Gbk("分享回报计划：1000IP=100元（移动端30元），下线提成95%+推广总额6%。");
    }
    return Gbk("分享回报计划：1000IP=30元，下线提成95%+推广总额6%。");
}

// "name" + the page's text after name up to the next "。" + "。"
std::string Figure(std::string_view page, const std::string& name) {
    // For example, with name "总IP数量：" and a page holding "总IP数量：120。", the result is "总IP数量：120。".
    // A name absent from the page leaves only what TextBetween gives between the fixed parts.
    return name + DecodedBetween(page, name, Gbk("。")) + Gbk("。");
}

}  // namespace

ProfileLines ReadProfilePage(std::string_view page) {
    ProfileLines lines;
    lines.earningMode = EarningModeLine(page);
    lines.plan = PlanLine(page);
    lines.totals = Figure(page, Gbk("总IP数量：")) + Figure(page, Gbk("总下载量：")) +
                   Figure(page, Gbk("可提现收入："));
    // Today's IP count is the text after "<br />IP数量" up to "。", and its downloads the text after
    // "。下载量：" up to "次". The fixed pieces rebuild the sentence around both.
    lines.today = Gbk("今天的数据：") + DecodedBetween(page, Gbk("<br />IP数量"), Gbk("。")) +
                  Gbk("。下载量：") + DecodedBetween(page, Gbk("。下载量："), Gbk("次")) +
                  Gbk("次。");
    // The "<br />" tags are removed before decoding, so only real tags go and escaped text that
    // decodes to "<br />" stays.
    const std::string inviteIps = text::ReplaceAll(
        text::TextBetween(page, Gbk("人，总IP数量："), Gbk("。<br />")), "<br />", "");
    lines.invites = Gbk("下线提成数据：") + DecodedBetween(page, Gbk("总邀请数量："), Gbk("，")) +
                    Gbk("。，总IP数量：") + text::DecodeCharacterReferences(inviteIps);
    return lines;
}

std::optional<SecurityState> ReadSecurityPage(std::string_view page,
                                              std::string_view questionMarker) {
    if (page.empty()) return std::nullopt;
    // A default SecurityState has questionSet false and an empty question.
    if (text::Contains(page, Gbk("还没有设置，危险！"))) return SecurityState{};
    // The question runs from the caller's marker up to the next double quote.
    return SecurityState{true, DecodedBetween(page, questionMarker, "\"")};
}

WithdrawalPage ReadWithdrawalPage(std::string_view page, const WithdrawalMarkers& markers) {
    WithdrawalPage read;
    read.paidLine =
        Gbk("已提现佣金：") + DecodedBetween(page, Gbk("已提现佣金："), "<br />") + Gbk("。");
    // Only a page saying "已锁定" yields the account, holder, email and records; an unlocked page
    // returns only the paid line.
    read.locked = text::Contains(page, Gbk("已锁定"));
    if (!read.locked) return read;
    read.account = DecodedBetween(page, markers.account, "\"");
    read.holder = DecodedBetween(page, markers.holder, "\"");
    read.email = DecodedBetween(page, markers.email, "\"");
    // Each match of the record pattern gives the text between its first ">" and the next "<". A
    // match "<td>2.00元</td>", for example, gives "2.00元".
    for (const std::string& match : text::RegexMatchAll(markers.recordPattern, page)) {
        read.records.push_back(DecodedBetween(match, ">", "<"));
    }
    return read;
}

SettingsPage ReadSettingsPage(std::string_view page, const SettingsMarkers& markers) {
    auto caption = [page](const std::string& marker) { return DecodedBetween(page, marker, "<"); };
    SettingsPage read;
    // "selected [3]" gives 3, so item 2 of 组合框2 is selected. Anything ToInt reads as below 1
    // becomes -1.
    const int mode = text::ToInt(text::TextBetween(page, "selected [", "]"));
    read.modeSelection = mode >= 1 ? mode - 1 : -1;
    read.forcedChargeCaption = caption(markers.forcedCharge);
    read.earningCaption = caption(markers.earning);
    read.advertisingCaption = caption(markers.advertising);
    read.nameLine = caption(markers.nameLine);
    read.nameCaption = caption(markers.nameSwitch);
    read.countLine = caption(markers.countLine);
    read.countCaption = caption(markers.countSwitch);
    // Unlike the captions, the access password stops at a double quote rather than at "<".
    read.accessPassword = DecodedBetween(page, markers.accessPassword, "\"");
    read.notice = caption(markers.notice);
    return read;
}

}  // namespace corvale::account
