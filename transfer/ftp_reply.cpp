/*
 * Cuts FTP replies out of raw control-connection bytes and reads numbers from two reply forms.
 * takeLine cuts LF-ended lines from pending_. nextReply builds one-line or multi-line replies,
 * keeping an unfinished one in open_ across feeds. next stops the reader for good after its first
 * code-0 reply. PassivePort and SizeOfReply work on reply text alone.
 */
#include "transfer/ftp_reply.h"

#include <cctype>
#include <vector>

namespace corvale::transfer::detail {

namespace {

// "ddd" at the start of line, or -1.
int ReplyCode(std::string_view line) {
    if (line.size() < 3) return -1;
    int code = 0;
    for (int i = 0; i < 3; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(line[i]))) return -1;
        code = code * 10 + (line[i] - '0');
    }
    return code;
}

bool ClosesReply(std::string_view line, int code) {
    // Only the same code followed by a blank, or nothing, closes a multi-line reply. After
    // "211-x", the lines "211-y" and "212 z" leave it open and "211 end" closes it.
    return ReplyCode(line) == code && (line.size() == 3 || line[3] == ' ');
}

}  // namespace

std::optional<std::string> FtpReplyReader::takeLine() {
    const std::size_t end = pending_.find('\n');
    if (end == std::string::npos) return std::nullopt;
    std::string line = pending_.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    pending_.erase(0, end + 1);
    return line;
}

std::optional<FtpReply> FtpReplyReader::next() {
    if (broken_) return std::nullopt;
    std::optional<FtpReply> reply = nextReply();
    // Pending bytes are dropped, and every later call returns nullopt.
    if (reply && reply->code == 0) {
        broken_ = true;
        pending_.clear();
    }
    return reply;
}

std::optional<FtpReply> FtpReplyReader::nextReply() {
    for (;;) {
        std::optional<std::string> line = takeLine();
        if (!line) {
            // A partial line already over the limit fails at once rather than buffering without
            // end.
            if (pending_.size() > kMaxLineLength) return FtpReply{};
            return std::nullopt;
        }
        if (line->size() > kMaxLineLength) return FtpReply{};
        if (open_) {
            // openLines_ counts lines after the opening one, so the 201st such line gives code 0.
            if (++openLines_ > kMaxReplyLines) return FtpReply{};
            open_->text += "\r\n" + *line;
            if (!ClosesReply(*line, open_->code)) continue;
            FtpReply reply = std::move(*open_);
            open_.reset();
            return reply;
        }
        const int code = ReplyCode(*line);
        if (code < 0) return FtpReply{};
        FtpReply reply{code, *line};
        // "ddd-" opens a multi-line reply; any other fourth byte, or none, makes a one-line reply.
        if (line->size() > 3 && (*line)[3] == '-') {
            open_ = std::move(reply);
            openLines_ = 0;
            continue;
        }
        return reply;
    }
}

int PassivePort(std::string_view replyText) {
    // The search starts at offset 4, past the code, so its digits are not read as numbers. For
    // "227 Entering Passive Mode (10,0,0,1,19,137)" the port is 19*256+137 = 5001.
    std::size_t position = replyText.find_first_of("0123456789", 4);
    std::vector<int> numbers;
    while (position < replyText.size() && numbers.size() < 6) {
        int value = 0;
        std::size_t digits = 0;
        while (position < replyText.size() &&
               std::isdigit(static_cast<unsigned char>(replyText[position])) && digits < 4) {
            value = value * 10 + (replyText[position++] - '0');
            ++digits;
        }
        if (digits == 0 || value > 255) return -1;
        numbers.push_back(value);
        if (numbers.size() < 6) {
            // The first five numbers must each be followed directly by ",", so a blank after a
            // comma fails.
            if (position >= replyText.size() || replyText[position] != ',') return -1;
            ++position;
        }
    }
    if (numbers.size() != 6) return -1;
    const int port = numbers[4] * 256 + numbers[5];
    return port > 0 ? port : -1;
}

std::optional<std::int64_t> SizeOfReply(std::string_view replyText) {
    if (replyText.size() < 5 || replyText.substr(0, 4) != "213 ") return std::nullopt;
    std::string_view digits = replyText.substr(4);
    while (!digits.empty() && digits.back() == ' ') digits.remove_suffix(1);
    if (digits.empty() || digits.size() > 18) return std::nullopt;  // 18 digits fit in int64
    std::int64_t size = 0;
    for (char c : digits) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
        size = size * 10 + (c - '0');
    }
    return size;
}

}  // namespace corvale::transfer::detail
