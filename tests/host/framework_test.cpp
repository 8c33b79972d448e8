// The framework's own state, without a window: timing, DELAY, the key tables and the hook switch.
#include "host/form_framework.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace kx::host {
namespace {

void markingHook(script::TPSExec&, void*) {}

class FrameworkTest : public ::testing::Test {
  protected:
    TformGL form;  // never created: the framework must not need a window for these
    Application application{form};
    script::TPSExec engine;
    // As at start-up, the engine has its hook before the framework is made.
    bool hooked = (engine.setRunLineHook(markingHook, &engine), true);
    TFormFramework framework{application, engine, LogFile{}};
};

TEST_F(FrameworkTest, TimingStartsFromCreationWithTheDefaultFrameTime) {
    EXPECT_EQ(framework.LASTFRAMETIME(), 0.01);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    double sinceCreation = framework.QUERYTIMER();
    EXPECT_GE(sinceCreation, 0.005);
    EXPECT_LT(sinceCreation, 1.0);
    framework.STARTTIMER();
    EXPECT_LT(framework.QUERYTIMER(), sinceCreation);
}

TEST_F(FrameworkTest, DelayProcessesMessagesAtLeastOnceAndSleeps) {
    for (double seconds : {0.0, -1.0}) {
        std::uint64_t pumps = application.pumpCount();
        auto start = std::chrono::steady_clock::now();
        framework.DELAY(seconds);
        EXPECT_EQ(application.pumpCount(), pumps + 1) << seconds;
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1)) << seconds;
    }
    std::uint64_t pumps = application.pumpCount();
    auto start = std::chrono::steady_clock::now();
    framework.DELAY(0.02);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(20));
    EXPECT_GT(application.pumpCount(), pumps + 1);
}

TEST_F(FrameworkTest, KeyPressedLatchesUntilReadAndKeyDownFollowsTheKey) {
    EXPECT_FALSE(framework.KEYPRESSED(27));
    framework.keyWentDown(27);
    EXPECT_TRUE(framework.KEYDOWN(27));
    EXPECT_TRUE(framework.KEYPRESSED(27));
    EXPECT_FALSE(framework.KEYPRESSED(27));
    EXPECT_TRUE(framework.KEYDOWN(27));
    framework.keyWentDown(27);  // an auto-repeat sets the latch again
    framework.keyWentUp(27);
    EXPECT_FALSE(framework.KEYDOWN(27));
    EXPECT_TRUE(framework.KEYPRESSED(27));
    framework.keyWentDown(0x1A5);  // the tables take the low byte of the code
    EXPECT_TRUE(framework.KEYDOWN(0xA5));
}

TEST_F(FrameworkTest, AutoProcessSwitchesTheEnginesHookOffAndBack) {
    framework.DISABLEAUTOPROCESS();
    EXPECT_EQ(engine.runLineHook(), nullptr);
    framework.ENABLEAUTOPROCESS();
    EXPECT_EQ(engine.runLineHook(), &markingHook);
    EXPECT_EQ(engine.runLineHookData(), &engine);
}

TEST_F(FrameworkTest, TimerOperationsReachTheApplicationsTimer) {
    EXPECT_TRUE(framework.TIMERISENABLED());
    EXPECT_EQ(framework.TIMERGETINTERVAL(), 1000);
    framework.TIMERSETINTERVAL(25);
    framework.TIMERDISABLE();
    EXPECT_FALSE(application.timer().enabled());
    EXPECT_EQ(application.timer().interval(), 25);
    framework.TIMERENABLE();
    EXPECT_TRUE(framework.TIMERISENABLED());
}

}  // namespace
}  // namespace kx::host
