// The quiet time of --watch as TILMAK_WATCH_QUIET_MS gives it: unset or
// empty is the default, a whole number of milliseconds is taken, anything
// else is refused and leaves the default.
#include "driver/watch.h"

#include <gtest/gtest.h>

namespace tilmak {
namespace {

TEST(WatchQuietTime, TakesWholeMillisecondsAndRefusesTheRest) {
    const struct {
        const char* text;
        int ms;
        bool valid;
    } cases[] = {
        {nullptr, SETTLEMS, true},
        {"", SETTLEMS, true},
        {"0", 0, true},
        {"2000", 2000, true},
        {"007", 7, true},
        {"3600000", MAXSETTLEMS, true},
        {"3600001", SETTLEMS, false},
        {"99999999999999999999999", SETTLEMS, false},
        {"-5", SETTLEMS, false},
        {"+5", SETTLEMS, false},
        {" 5", SETTLEMS, false},
        {"5 ", SETTLEMS, false},
        {"1.5", SETTLEMS, false},
        {"12x", SETTLEMS, false},
        {"fast", SETTLEMS, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(unset)");
        bool valid = !c.valid;
        EXPECT_EQ(QuietTime(c.text, &valid), c.ms);
        EXPECT_EQ(valid, c.valid);
    }
}

}  // namespace
}  // namespace tilmak
