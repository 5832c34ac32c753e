// Safe mode's window length, saved word and second-fault halt, and the status LED and bar.
#include <gtest/gtest.h>

#include <math.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "platform/host/host.h"
#include "supervisor/port.h"
#include "supervisor/shared/background_callback.h"
#include "supervisor/shared/safe_mode.h"
#include "supervisor/shared/serial.h"
#include "supervisor/shared/status.h"

namespace {

TEST(SafeMode, WindowLength) {
    struct {
        float seconds;
        uint32_t ms;
    } cases[] = {
        {0.0f, 0}, {2.5f, 2500}, {1.0f, 1000}, {4000000.0f, 4000000000u},
        // Negative, not a number, or too many milliseconds for 32 bits: the default.
        {-0.5f, 1000}, {NAN, 1000}, {INFINITY, 1000}, {4294968.0f, 1000}, {4294967296.0f, 1000},
    };
    for (auto &c : cases) {
        EXPECT_EQ(safe_mode_window_ms(c.seconds), c.ms) << c.seconds;
    }
}

TEST(SafeMode, RequestTakenOnceThenTheWindowRestoresTheWord) {
    set_safe_mode(SAFE_MODE_NONE);
    port_set_saved_word(0xAD1205AF); // bits 16-23 are ignored
    EXPECT_EQ(wait_for_safe_mode_reset(), SAFE_MODE_INTERRUPT_ERROR);
    EXPECT_EQ(get_safe_mode(), SAFE_MODE_INTERRUPT_ERROR);
    EXPECT_EQ(port_get_saved_word(), 0xAD1200AFu);
    // No request now: the one-second window runs and leaves the word as it found it.
    port_set_saved_word(0xAD0000AF);
    EXPECT_EQ(wait_for_safe_mode_reset(), SAFE_MODE_NONE);
    EXPECT_EQ(port_get_saved_word(), 0xAD0000AFu);
    EXPECT_FALSE(status_led_claimed());
}

TEST(SafeModeDeathTest, SecondFaultHaltsInsteadOfResetting) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // From brownout a fault still resets (the stand-in's reset without a restart just exits).
    EXPECT_EXIT({ set_safe_mode(SAFE_MODE_BROWNOUT); reset_into_safe_mode(SAFE_MODE_NO_HEAP); },
        testing::ExitedWithCode(0), "reboot");
    // Already in safe mode for a crash-like reason: the kernel log tells why, and the processor idles.
    EXPECT_EXIT({ alarm(1); set_safe_mode(SAFE_MODE_USER); reset_into_safe_mode(SAFE_MODE_NO_HEAP); },
        testing::KilledBySignal(SIGALRM), "Already in safe mode\nReason: 9\nCurrent safe mode: 17\n");
}

TEST(StatusLed, BrightnessScalesEachChannel) {
    EXPECT_EQ(color_brightness(0x303000, 255), 0x303000u);
    EXPECT_EQ(color_brightness(0xFF8040, 128), 0x804020u);
    EXPECT_EQ(color_brightness(0x303000, 5), 0u);
    EXPECT_EQ(color_brightness(0xFF0000, 5), 0x050000u);
    struct {
        uint8_t brightness;
        uint32_t color;
        bool lit;
    } cases[] = {{0, 0xFFFFFF, false}, {5, 0x303000, false}, {5, 0xFF0000, true}, {255, 0x000001, true}};
    for (auto &c : cases) {
        set_status_brightness(c.brightness);
        status_led_init();
        new_status_color(0);
        new_status_color(c.color);
        EXPECT_EQ(status_led_lit(), c.lit) << (int)c.brightness << " " << std::hex << c.color;
        status_led_deinit();
    }
    set_status_brightness(255);
}

TEST(StatusLed, InitShowsTheRememberedColour) {
    status_led_init();
    new_status_color(0x003000);
    status_led_deinit();
    EXPECT_FALSE(status_led_lit());
    // The pin is free between patterns; the next claim shows the colour at once.
    status_led_init();
    EXPECT_TRUE(status_led_lit());
    new_status_color(0);
    EXPECT_FALSE(status_led_lit());
    status_led_deinit();
}

class StatusBar : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        host_console_start(false);
        serial_early_init();
        serial_init();
    }
    std::string run(void (*fn)(void)) {
        testing::internal::CaptureStdout();
        fn();
        return testing::internal::GetCapturedStdout();
    }
};

TEST_F(StatusBar, SuspendedUpdateWaitsForResume) {
    supervisor_status_bar_init();
    EXPECT_EQ(run([] { supervisor_status_bar_suspend(); supervisor_status_bar_update(); background_callback_run_all(); }), "");
    std::string resumed = run([] { supervisor_status_bar_resume(); background_callback_run_all(); });
    EXPECT_EQ(resumed.rfind("\x1b]0;\xf0\x9f\x90\x8d", 0), 0u) << resumed;
    EXPECT_EQ(resumed.substr(resumed.size() - 2), "\x1b\\");
    // Once done, a resume with nothing asked for writes nothing.
    EXPECT_EQ(run([] { supervisor_status_bar_suspend(); supervisor_status_bar_resume(); background_callback_run_all(); }), "");
}

TEST_F(StatusBar, ConsoleOffClearsTheTitleFirst) {
    supervisor_status_bar_init();
    run(supervisor_status_bar_update);
    // The clear reaches the console; the update after it, with the console off, does not.
    EXPECT_EQ(run([] { supervisor_status_bar_set_console(false); }), "\x1b]0;\x1b\\");
    EXPECT_EQ(run([] { supervisor_status_bar_set_console(false); }), "");
    EXPECT_NE(run([] { supervisor_status_bar_set_console(true); }).find("\xf0\x9f\x90\x8d"), std::string::npos);
}

} // namespace
