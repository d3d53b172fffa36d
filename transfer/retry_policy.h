#pragma once
// How the transfer facilities retry a transient fault (a connection refused, reset or timed out,
// a body or data connection that ends short, a server error): up to kMaxTries tries of the same
// piece of work, each continuing from what is already done, with waits of 1, 2, 4 and 8 s
// between them. The wait follows a try that moved nothing; a try that moved bytes (the server
// worked until the connection broke) is followed by the next at once, so a broken connection
// costs no more time than it takes to connect again. Permanent faults (the server refuses the
// request or the file for good) end the task at once.

#include <chrono>

namespace corvale::transfer {

inline constexpr int kMaxTries = 5;

// The wait before try number `next` (2 .. kMaxTries): 1 s before the second, doubling after.
inline std::chrono::milliseconds RetryWait(int next) {
    return std::chrono::milliseconds(1000LL << (next < 2 ? 0 : next - 2));
}

}  // namespace corvale::transfer
