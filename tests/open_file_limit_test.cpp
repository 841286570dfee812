// The window program lifts its soft limit of open files to the hard limit at start.
#include "platform/process/open_file_limit.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <sys/resource.h>

namespace tarnwick {
namespace {

TEST(OpenFileLimit, TheSoftLimitRisesToTheHardLimit) {
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
    // A low soft limit, as many desktops give their programs.
    rlimit low = before;
    low.rlim_cur = std::min<rlim_t>(before.rlim_max, 256);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);

    EXPECT_EQ(RaiseOpenFileLimit(), static_cast<std::uint64_t>(before.rlim_max));
    rlimit after{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &after), 0);
    EXPECT_EQ(after.rlim_cur, before.rlim_max);
    EXPECT_EQ(after.rlim_max, before.rlim_max);
    // Already at the hard limit: nothing changes.
    EXPECT_EQ(RaiseOpenFileLimit(), static_cast<std::uint64_t>(before.rlim_max));
    ::setrlimit(RLIMIT_NOFILE, &before);
}

} // namespace
} // namespace tarnwick
