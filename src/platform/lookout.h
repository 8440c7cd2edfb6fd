// A helper thread that has just finished its work looks a moment for more
// before it sleeps: work handed over meanwhile then costs the thread that
// hands it no system call to wake it. Worth it with cores to spare.
#pragma once
#include <atomic>
#include <chrono>

namespace tilmak::pc {

inline constexpr auto LOOKOUT = std::chrono::microseconds(250);

// Returns once news is set, or after LOOKOUT.
inline void LookOut(const std::atomic<bool>& news) {
    const auto until = std::chrono::steady_clock::now() + LOOKOUT;
    for (int n = 0; !news.load(std::memory_order_acquire); n++) {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
        if (n % 64 == 63 && std::chrono::steady_clock::now() >= until) return;
    }
}

}  // namespace tilmak::pc
