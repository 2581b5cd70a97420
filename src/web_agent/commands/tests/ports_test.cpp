// Which ports the program's agent tries: the fixed ones, or in a test build the list a test
// gives, so window tests can keep off the ports the whole machine shares.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "web_agent/commands/commands.h"
#include "web_agent/server/server.h"

namespace quelvar::web_agent::commands {
namespace {

class ListenPorts : public ::testing::Test {
 protected:
  void TearDown() override { ::unsetenv("QUELVAR_TEST_AGENT_PORTS"); }
};

TEST_F(ListenPorts, FixedPortsUnlessATestBuildIsGivenAList) {
  ::unsetenv("QUELVAR_TEST_AGENT_PORTS");
  EXPECT_EQ(listen_ports(), server::kDefaultPorts);
  ::setenv("QUELVAR_TEST_AGENT_PORTS", "", 1);
  EXPECT_EQ(listen_ports(), server::kDefaultPorts);
  ::setenv("QUELVAR_TEST_AGENT_PORTS", "0", 1);
#ifndef QUELVAR_RELEASE
  EXPECT_EQ(listen_ports(), std::vector<std::uint16_t>{0});
  ::setenv("QUELVAR_TEST_AGENT_PORTS", "47813,0", 1);
  EXPECT_EQ(listen_ports(), (std::vector<std::uint16_t>{47813, 0}));
  // A list it cannot read is ignored: the program still has its agent.
  ::setenv("QUELVAR_TEST_AGENT_PORTS", "zero", 1);
  EXPECT_EQ(listen_ports(), server::kDefaultPorts);
#else
  EXPECT_EQ(listen_ports(), server::kDefaultPorts);
#endif
}

}  // namespace
}  // namespace quelvar::web_agent::commands
