/*
 * Checks the rule that decides from a list of network interfaces whether the machine can reach
 * anything. The rule takes plain data, so a table of made-up machines covers it without touching
 * the network; one last test reads the real machine's list.
 */
#include <gtest/gtest.h>

#include "backends/desktop/NetworkReachability.h"

namespace {

using desktop::InterfaceAddress;
using Family = InterfaceAddress::Family;

InterfaceAddress iface(const char* name, bool up, bool running, bool loopback, Family family) {
    InterfaceAddress i;
    i.name = name;
    i.up = up;
    i.running = running;
    i.loopback = loopback;
    i.family = family;
    return i;
}

// One made-up machine and the verdict expected for it; the name becomes the test's suffix.
struct Case {
    const char* name;
    std::vector<InterfaceAddress> interfaces;
    bool reachable;
};

class NetworkReachabilityTest : public ::testing::TestWithParam<Case> {};

TEST_P(NetworkReachabilityTest, Decides) {
    EXPECT_EQ(desktop::anyReachable(GetParam().interfaces), GetParam().reachable);
}

// The cases expecting true have an interface that is up, running, not loopback and holds an Ipv4
// or Ipv6 address. Most of the others spoil few of these at a time: UpButNotRunning has an Ipv4
// address but no running flag, and RunningWithLinkLocalOnly has the flag but only a link-local
// address.
INSTANTIATE_TEST_SUITE_P(
    Machines, NetworkReachabilityTest,
    ::testing::Values(
        Case{"Nothing", {}, false},
        Case{"LoopbackOnly",
             {iface("lo", true, true, true, Family::Ipv4), iface("lo", true, true, true, Family::Ipv6)},
             false},
        Case{"WiredWithIpv4",
             {iface("lo", true, true, true, Family::Ipv4), iface("eth0", true, true, false, Family::Ipv4)},
             true},
        Case{"Ipv6Only", {iface("wlan0", true, true, false, Family::Ipv6)}, true},
        Case{"CableUnpluggedKeepsLinkLocal",
             {iface("eth0", true, false, false, Family::Ipv6LinkLocal)},
             false},
        Case{"UpButNotRunning", {iface("eth0", true, false, false, Family::Ipv4)}, false},
        Case{"RunningWithLinkLocalOnly", {iface("eth0", true, true, false, Family::Ipv6LinkLocal)}, false},
        Case{"DownWithAnAddress", {iface("eth0", false, false, false, Family::Ipv4)}, false},
        Case{"UpWithoutAddress", {iface("ifb0", true, true, false, Family::None)}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NetworkReachability, TheMachineListsItsLoopback) {
    bool loopback = false;
    // Relies on the host having a loopback interface; an empty list fails.
    for (auto& i : desktop::machineInterfaces()) loopback = loopback || i.loopback;
    EXPECT_TRUE(loopback);
}

}  // namespace
