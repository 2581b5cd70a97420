// The single-instance name on a private session bus: the first claim owns and exports, later
// claims and gdbus hand their command line over, a silent owner or a missing bus are survived.
#include "shell/instance/single_instance.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include "shell/instance/tests/bus_fixture.h"
#include "test_support/child_process.h"

namespace quelvar::shell {
namespace {

using test_support::run_command;

// gdbus call wants the interface and method joined by a dot in its --method argument, so kMethod
// is built that way once for both calls below.
const std::string kDest(kSingleInstanceBusName);
const std::string kPath(kSingleInstancePath);
const std::string kMethod = std::string(kSingleInstanceInterface) + ".ExecuteCallback";

using SingleInstanceTest = PrivateBus;

// Introspection runs in a separate gdbus process, so the object is seen the way another bus client
// sees it, not through the owner's own connection.
TEST_F(SingleInstanceTest, FirstClaimOwnsTheNameAndExportsTheMethod) {
  Owner owner;
  ASSERT_EQ(owner.claim(), Claim::first);
  ASSERT_NE(owner.instance(), nullptr);
  auto introspect = run_command({"gdbus", "introspect", "--session", "--dest", kDest, "--object-path", kPath});
  ASSERT_EQ(introspect.status, 0) << introspect.output;
  EXPECT_NE(introspect.output.find("interface org.SingleInstance.DBus {"), std::string::npos) << introspect.output;
  // The doubled spaces are gdbus's own column layout. The argument names come from the exported
  // interface description, so renaming one there breaks these checks.
  EXPECT_NE(introspect.output.find("ExecuteCallback(in  as arguments,"), std::string::npos) << introspect.output;
  EXPECT_NE(introspect.output.find("in  s working_directory);"), std::string::npos) << introspect.output;
}

TEST_F(SingleInstanceTest, LaterClaimHandsItsCommandLineToTheOwner) {
  Owner owner;
  ASSERT_EQ(owner.claim(), Claim::first);
  // The program path goes along as the first element, and the trailing empty string checks that an
  // empty argument is neither dropped nor merged on the way.
  const std::vector<std::string> args{"/usr/bin/quelvar", "quelvar://requests/R1", "quelvar://requests/R2", ""};
  ClaimOutcome later = claim_single_instance(args, "/tmp/somewhere", {});
  EXPECT_EQ(later.claim, Claim::handed_over);
  EXPECT_EQ(later.failure, "");
  EXPECT_EQ(later.instance, nullptr);
  // Comparing the whole list checks order, directory and the number of deliveries together.
  EXPECT_EQ(owner.wait_for(1), (std::vector<Received>{{args, "/tmp/somewhere"}}));
}

TEST_F(SingleInstanceTest, GdbusCallReachesTheOwnerAndBadArgumentsDoNot) {
  Owner owner;
  ASSERT_EQ(owner.claim(), Claim::first);
  // Passes the string array but no working directory, so the call does not match the method's two
  // inputs and gdbus exits with an error.
  auto wrong = run_command({"gdbus", "call", "--session", "--dest", kDest, "--object-path", kPath, "--method",
                            kMethod, "['quelvar']"});
  EXPECT_NE(wrong.status, 0) << wrong.output;
  auto good = run_command({"gdbus", "call", "--session", "--dest", kDest, "--object-path", kPath, "--method", kMethod,
                           "['quelvar','quelvar://requests/X']", "."});
  EXPECT_EQ(good.status, 0) << good.output;
  EXPECT_EQ(good.output, "()\n");
  // The list must hold the good call alone: had the malformed one reached the owner, it would
  // stand first and the comparison would fail.
  EXPECT_EQ(owner.wait_for(1), (std::vector<Received>{{{"quelvar", "quelvar://requests/X"}, "."}}));
}

TEST_F(SingleInstanceTest, OwnerWithoutTheMethodIsAFailedHandOverInOneLine) {
  GDBusConnection* squatter = squat_single_instance_name();
  ASSERT_NE(squatter, nullptr);
  ClaimOutcome later = claim_single_instance(std::vector<std::string>{"quelvar"}, "/", {});
  // The claim still counts as handed over because somebody else owns the name; only the failure
  // text tells that the command line did not arrive.
  EXPECT_EQ(later.claim, Claim::handed_over);
  EXPECT_NE(later.failure.find(kPath), std::string::npos) << later.failure;
  EXPECT_EQ(later.failure.find('\n'), std::string::npos) << later.failure;
  g_object_unref(squatter);
}

TEST_F(SingleInstanceTest, ReleasedNameGoesToTheNextClaimWhileTheOwnerLives) {
  Owner owner;
  ASSERT_EQ(owner.claim(), Claim::first);
  // Gives up the name while the instance object stays alive in owner, so the next claim succeeds
  // because of the release and not because of a destructor.
  release_single_instance(*owner.instance());
  ClaimOutcome next = claim_single_instance(std::vector<std::string>{"quelvar"}, "/", {});
  EXPECT_EQ(next.claim, Claim::first);
  EXPECT_NE(next.instance, nullptr);
}

// A plain TEST without the PrivateBus fixture, since the loop sets the bus address itself.
TEST(SingleInstanceWithoutBus, RunsAloneSilently) {
  for (const char* address : {"unix:path=/nonexistent/quelvar-bus", ""}) {
    SCOPED_TRACE(address);
    ::setenv("DBUS_SESSION_BUS_ADDRESS", address, 1);
    ::unsetenv("DISPLAY");  // no X display to start a bus for
    ::testing::internal::CaptureStderr();
    ClaimOutcome outcome = claim_single_instance(std::vector<std::string>{"quelvar"}, "/", {});
    // Ends the capture begun just before the claim, so the text checked below is what was printed
    // to stderr during that call.
    const std::string printed = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(outcome.claim, Claim::alone);
    EXPECT_EQ(outcome.instance, nullptr);
    EXPECT_EQ(printed, "");
  }
  ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

}  // namespace
}  // namespace quelvar::shell
