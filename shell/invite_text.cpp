/*
 * Builds the GBK invitation, followed by the service base URL, the registration script and the
 * member id as its yq parameter.
 */
#include "shell/invite_text.h"

#include "text/charset.h"

namespace corvale::shell {

std::string InviteText(std::string_view serviceBaseUrl, std::string_view memberId) {
    return text::Gbk("哥们儿，快加入Corvale网盘联盟跟我一起赚外快吧，安全放心！到这里注册：") +
           std::string(serviceBaseUrl) + "zhuce.php?yq=" + std::string(memberId);
}

}  // namespace corvale::shell
