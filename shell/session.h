#pragma once
// The signed-in member. Written by the sign-in (a worker thread), read by every operation.

#include <mutex>
#include <string>

namespace corvale::shell {

struct SessionFields {
    std::string memberId;
    std::string accountKey;  // empty: nobody is signed in
    std::string accountName;
    int loggedInViaQq = 0;  // 12 after a QQ sign-in, never cleared
};

// Thread-safe holder: every read returns a consistent copy.
class Session {
public:
    SessionFields get() const {
        std::lock_guard lock(mutex_);
        return fields_;
    }
    std::string memberId() const { return get().memberId; }
    std::string accountKey() const { return get().accountKey; }
    bool signedIn() const { return !accountKey().empty(); }
    bool viaQq() const { return get().loggedInViaQq == 12; }

    template <typename Change>
    void update(Change&& change) {
        std::lock_guard lock(mutex_);
        change(fields_);
    }

private:
    mutable std::mutex mutex_;
    SessionFields fields_;
};

}  // namespace corvale::shell
