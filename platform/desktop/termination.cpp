/*
 * Blocks SIGTERM, SIGINT and SIGHUP so that a detached thread can take the first one with sigwait
 * and pass it to a callback. BlockTerminationSignals must run before threads start, so that they
 * inherit the mask and none of them takes the signal instead.
 */
#include "platform/desktop/termination.h"

#include <pthread.h>
#include <signal.h>

#include <thread>

namespace corvale::desktop {

namespace {

sigset_t TerminationSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGHUP);
    return signals;
}

}  // namespace

void BlockTerminationSignals() {
    ::signal(SIGXFSZ, SIG_IGN);
    const sigset_t signals = TerminationSignals();
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
}

void WatchTerminationSignals(std::function<void(int signal)> onSignal) {
    // Detached: it lives until the process ends, which it brings about itself.
    std::thread([onSignal = std::move(onSignal)] {
        const sigset_t signals = TerminationSignals();
        int signal = 0;
        // A nonzero return means sigwait failed without taking a signal, so it waits again; only
        // the first signal reaches onSignal, after which the thread ends.
        while (sigwait(&signals, &signal) != 0) {
        }
        onSignal(signal);
    }).detach();
}

}  // namespace corvale::desktop
