#pragma once
// The member's invite text on the page "下线推广": a fixed invitation followed by the member's
// registration link. The window definition shows it with no member id yet; the folder-list load
// and the page load fill it in.

#include <string>
#include <string_view>

namespace corvale::shell {

// GBK; serviceBaseUrl and memberId as GBK (ASCII) text.
std::string InviteText(std::string_view serviceBaseUrl, std::string_view memberId);

}  // namespace corvale::shell
