#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "platform/keyboard.h"
#include "platform/signals.h"

namespace tilmak::test {

// The keyboard as it starts: no key source, nothing typed ahead.
class Keyboard : public ::testing::Test {
protected:
    void SetUp() override { pc::ResetKeyboard(); }
    void TearDown() override { pc::ResetKeyboard(); }
};

TEST(KeyBytes, CharacterAndScanCode) {
    struct { uint8_t b, ch, scan; } table[] = {
        {9, 9, 15}, {13, 13, 28}, {27, 27, 1}, {10, 10, 28}, {' ', ' ', 57}, {'a', 'a', 30},
        {'A', 'A', 30}, {'q', 'q', 16}, {'1', '1', 2}, {'0', '0', 11}, {'/', '/', 53}, {127, 8, 14},
        {3, 3, 46},  // Ctrl+C: the C key
        {0xE9, 0xE9, 0},
    };
    for (auto t : table) {
        pc::Key k = pc::KeyFromByte(t.b);
        EXPECT_EQ(k.ch, t.ch) << int(t.b);
        EXPECT_EQ(k.scan, t.scan) << int(t.b);
    }
}

TEST_F(Keyboard, TheTypeAheadBufferHoldsFifteenKeys) {
    for (int i = 0; i < 20; i++) pc::PushKey({uint8_t('a' + i), 0});
    for (int i = 0; i < 15; i++) EXPECT_EQ(pc::ReadKey().ch, 'a' + i);
    pc::Key k;
    EXPECT_FALSE(pc::KeyWaiting(&k));
    EXPECT_EQ(pc::ReadKey().ch, pc::PLAINKEY.ch);  // nothing left: a plain key
}

TEST_F(Keyboard, PipedBytesAreTakenOnePerWait) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_EQ(write(fds[1], "\t\r\x1bz", 4), 4);
    close(fds[1]);
    pc::SetKeySource(pc::KEYS_PIPE, fds[0]);
    pc::Key k;
    // Looking and flushing leave the pipe alone.
    EXPECT_FALSE(pc::KeyWaiting(&k));
    pc::FlushTypeAhead();
    struct { uint8_t ch, scan; } expect[] = {{9, 15}, {13, 28}, {27, 1}, {'z', 44}};
    for (auto e : expect) {
        k = pc::ReadKey();
        EXPECT_EQ(k.ch, e.ch);
        EXPECT_EQ(k.scan, e.scan);
    }
    // The end of the input never hangs a wait.
    k = pc::ReadKey();
    EXPECT_EQ(k.ch, pc::PLAINKEY.ch);
    EXPECT_EQ(k.scan, pc::PLAINKEY.scan);
    pc::CloseKeySource();
    close(fds[0]);
}

// A wait for a piped key that never comes ends when a stop signal does.
TEST_F(Keyboard, AStopSignalEndsTheWaitAsEsc) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pc::SetKeySource(pc::KEYS_PIPE, fds[0]);
    std::thread later([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        pc::stopSignal = SIGINT;
    });
    pc::Key k = pc::ReadKey();
    later.join();
    EXPECT_EQ(k.ch, 27);
    EXPECT_EQ(k.scan, 1);
    // And it stays: read, looked at or flushed.
    pc::FlushTypeAhead();
    ASSERT_TRUE(pc::KeyWaiting(&k));
    EXPECT_EQ(k.scan, 1);
    EXPECT_EQ(pc::ReadKey().scan, 1);
    pc::stopSignal = 0;
    pc::CloseKeySource();
    close(fds[0]);
    close(fds[1]);
}

}  // namespace tilmak::test
