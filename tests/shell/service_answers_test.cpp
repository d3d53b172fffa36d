// The readers of the service's short answers that decide whether a member is signed in, whether
// the QQ login is done, whether a new version exists and whether the sign-in was displaced.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "shell/invite_text.h"
#include "shell/sign_in.h"
#include "shell/update_check.h"
#include "shell/watchdog.h"
#include "text/charset.h"

namespace corvale::shell {
namespace {

struct LoginCase {
    const char* answer;
    std::optional<LoginAnswer> expected;
};

TEST(ReadLoginAnswer, SignsInOnlyWithAMemberIdAndAKey) {
    const LoginCase cases[] = {
        {"10001x4d25c594", LoginAnswer{"10001", "4d25c594"}},
        {"10001x4d25\r\nc594\r\n", LoginAnswer{"10001", "4d25c594"}},  // line breaks removed
        {"1x2", std::nullopt},                                         // three bytes
        {"1x23", LoginAnswer{"1", "23"}},                              // four bytes
        {"12x34x56xmore", LoginAnswer{"12", "34"}},                    // further fields ignored
        {"\r\n\r\n", std::nullopt},
        {"\r\n1\r\n\r\n", std::nullopt},
        {"0", std::nullopt},
        {"", std::nullopt},
        // Longer than three bytes but not memberId x key: a failure, never half a Session.
        {"12345678", std::nullopt},
        {"<html>error</html>", std::nullopt},
        {"12345x", std::nullopt},
        {"x12345", std::nullopt},
        {"12xx34", std::nullopt},
    };
    for (const LoginCase& c : cases) {
        SCOPED_TRACE(c.answer);
        const std::optional<LoginAnswer> read = ReadLoginAnswer(c.answer);
        ASSERT_EQ(read.has_value(), c.expected.has_value());
        if (!read) continue;
        EXPECT_EQ(read->memberId, c.expected->memberId);
        EXPECT_EQ(read->accountKey, c.expected->accountKey);
    }
}

struct QqCase {
    const char* answer;
    std::optional<QqAnswer> expected;
};

TEST(ReadQqAnswer, NeedsMoreThanTwoFieldsWithKeyAndMemberId) {
    const QqCase cases[] = {
        {"key7|QQname|10003|secret", QqAnswer{"key7", "QQname", "10003", "secret"}},
        {"key7|QQname|10003|pass|word", QqAnswer{"key7", "QQname", "10003", "pass"}},
        {"key7|QQname|10003|sec\r\nret\r\n", QqAnswer{"key7", "QQname", "10003", "secret"}},
        {"key7|QQname|10003", QqAnswer{"key7", "QQname", "10003", ""}},  // no password field
        {"key7|QQname|10003|", QqAnswer{"key7", "QQname", "10003", ""}},
        {"", std::nullopt},
        {"\r\n", std::nullopt},
        {"key7|QQname", std::nullopt},
        {"key7|QQname|", std::nullopt},
        {"|QQname|10003|secret", std::nullopt},  // no key: nobody would be signed in
        {"key7|QQname||secret", std::nullopt},   // no member id for the list pages
    };
    for (const QqCase& c : cases) {
        SCOPED_TRACE(c.answer);
        const std::optional<QqAnswer> read = ReadQqAnswer(c.answer);
        ASSERT_EQ(read.has_value(), c.expected.has_value());
        if (!read) continue;
        EXPECT_EQ(read->accountKey, c.expected->accountKey);
        EXPECT_EQ(read->accountName, c.expected->accountName);
        EXPECT_EQ(read->memberId, c.expected->memberId);
        EXPECT_EQ(read->password, c.expected->password);
    }
}

TEST(ReadVersionFile, TakesVersionAndAddressAsText) {
    const auto read = ReadVersionFile("055|http://127.0.0.1/rj/index.php|extra");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->version, "055");
    EXPECT_EQ(read->address, "http://127.0.0.1/rj/index.php");

    const auto blank = ReadVersionFile("55 |addr");
    ASSERT_TRUE(blank);
    EXPECT_EQ(blank->version, "55 ");
}

TEST(ReadVersionFile, UnreadableFileAnnouncesNothing) {
    // An outage must not look like a new version: each of these leaves the client running.
    for (const char* page : {"", "56", "56|", "|", "<html>502 Bad Gateway</html>"}) {
        EXPECT_FALSE(ReadVersionFile(page)) << page;
    }
}

TEST(IsSignInDisplaced, OnlyTheDisplacedPageFromByte11) {
    const struct {
        const char* page;
        bool displaced;
    } cases[] = {
        {"\r\n\r\n\r\n<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0\"", true},
        {"0123456789CTYPE html PUBLIC \"", true},
        {"<a href=\"sxwj.php?zh=4d25c594\">", false},
        {"<a href=\"sxwj.php?zh=\">", false},  // marker with an empty key
        {"<a href=\"sxwj.php?zh=CTYPE html PUBLIC \"", true},
        {"<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0\"", false},  // no leading line breaks
        {"0123456789CTYPE html PUBLIC", false},                      // no closing quote
        {"0123456789CTYPE html PUBLIC  \"", false},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsSignInDisplaced(c.page), c.displaced) << c.page;
    }
}

TEST(InviteText, FixedTextThenTheMembersLink) {
    EXPECT_EQ(InviteText("http://127.0.0.1:18080/", "10042"),
              text::Gbk("哥们儿，快加入Corvale网盘联盟跟我一起赚外快吧，安全放心！到这里注册：") +
                  "http://127.0.0.1:18080/zhuce.php?yq=10042");
}

}  // namespace
}  // namespace corvale::shell
