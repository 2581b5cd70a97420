// The real program launched while another instance owns the single-instance name: it hands its
// command line over and exits 0 before it opens a display (none is set here), also when the
// owner cannot take it (then with one line on standard error).
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "shell/instance/tests/bus_fixture.h"
#include "test_support/child_process.h"

namespace quelvar::shell {
namespace {

using test_support::run_command;

class SecondLaunch : public PrivateBus {
 protected:
  void SetUp() override {
    PrivateBus::SetUp();
    ::unsetenv("DISPLAY");  // a launch that went on to open a display would stop with 101
    ::unsetenv("WAYLAND_DISPLAY");
  }
};

TEST_F(SecondLaunch, HandsTheCommandLineAndDirectoryOverAndExitsZero) {
  Owner owner;
  ASSERT_EQ(owner.claim(), Claim::first);
  auto second = run_command({QUELVAR_EXE, "quelvar://requests/R1", "quelvar://requests/R2", "--x"});
  EXPECT_EQ(second.status, 0) << second.output;
  EXPECT_EQ(second.output, "");
  const std::vector<Received> expected{
      {{QUELVAR_EXE, "quelvar://requests/R1", "quelvar://requests/R2", "--x"}, std::filesystem::current_path()}};
  EXPECT_EQ(owner.wait_for(1), expected);
}

TEST_F(SecondLaunch, OwnerThatCannotTakeItStillMeansExitZeroWithOneLine) {
  GDBusConnection* squatter = squat_single_instance_name();
  ASSERT_NE(squatter, nullptr);
  auto second = run_command({QUELVAR_EXE, "quelvar://requests/R1"});
  EXPECT_EQ(second.status, 0) << second.output;
  const std::string prefix = "Quelvar is already running, but the command line could not be handed to it: ";
  EXPECT_EQ(second.output.rfind(prefix, 0), 0u) << second.output;
  EXPECT_EQ(second.output.find('\n'), second.output.size() - 1) << second.output;
  g_object_unref(squatter);
}

TEST_F(SecondLaunch, FirstLaunchWithTheNameFreeGoesOnToTheDisplay) {
  // The control: with nobody owning the name the launch proceeds, and without a display stops.
  auto first = run_command({QUELVAR_EXE});
  EXPECT_EQ(first.status, 101) << first.output;
}

}  // namespace
}  // namespace quelvar::shell
