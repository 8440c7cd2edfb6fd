#include <pthread.h>
#include <signal.h>

#include <thread>

#include <gtest/gtest.h>

#include "platform/signals.h"

namespace tilmak::test {

// A helper thread started while they are blocked never takes a stop signal,
// so each comes to the main thread, its waits and its hold; the main thread
// takes them again afterwards.
TEST(StopSignals, HelperThreadsKeepThemBlocked) {
    sigset_t inHelper;
    sigemptyset(&inHelper);
    {
        pc::StopSignalsBlocked mask;
        std::thread helper([&] { pthread_sigmask(SIG_SETMASK, nullptr, &inHelper); });
        helper.join();
    }
    sigset_t now;
    pthread_sigmask(SIG_SETMASK, nullptr, &now);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        EXPECT_TRUE(sigismember(&inHelper, sig)) << sig;
        EXPECT_FALSE(sigismember(&now, sig)) << sig;
    }
}

}  // namespace tilmak::test
