/*
 * Computes a file's MD5 through OpenSSL's EVP digest interface, reading the descriptor in fixed
 * blocks so that memory use does not depend on the file's size. FdCloser closes the descriptor on
 * every return path and the unique_ptr frees the digest context. Any failure along the way returns
 * an empty string with bytesRead left at 0.
 */
#include "transfer/md5.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <vector>

namespace corvale::transfer {

namespace {

// 64 KiB; the one buffer is reused for every read.
constexpr std::size_t kBlockSize = 1 << 16;

struct FdCloser {
    int fd;
    ~FdCloser() {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

std::string Md5HexOfFile(const std::filesystem::path& path, std::int64_t* bytesRead) {
    if (bytesRead) *bytesRead = 0;
    FdCloser file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    if (file.fd < 0) return {};

    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                    &EVP_MD_CTX_free);
    if (!context || EVP_DigestInit_ex(context.get(), EVP_md5(), nullptr) != 1) return {};

    std::vector<unsigned char> block(kBlockSize);
    std::int64_t total = 0;
    for (;;) {
        ssize_t got = ::read(file.fd, block.data(), block.size());
        if (got < 0) {
            // A read interrupted by a signal is repeated rather than treated as a failure.
            if (errno == EINTR) continue;
            return {};  // a directory or an I/O error: no digest
        }
        if (got == 0) break;
        if (EVP_DigestUpdate(context.get(), block.data(), static_cast<std::size_t>(got)) != 1)
            return {};
        total += got;
    }

    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;
    if (EVP_DigestFinal_ex(context.get(), digest, &digestLength) != 1) return {};

    static const char kHex[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(digestLength * 2);
    for (unsigned int i = 0; i < digestLength; ++i) {
        // High nibble first, so the byte 0x3f gives "3f".
        hex.push_back(kHex[digest[i] >> 4]);
        hex.push_back(kHex[digest[i] & 0x0f]);
    }
    // Set only after the digest finished, so a failure anywhere above leaves the 0 written on
    // entry.
    if (bytesRead) *bytesRead = total;
    return hex;
}

}  // namespace corvale::transfer
