#pragma once

// Network reachability from the machine's interfaces, as a phone reports "mobile data or a
// local network": reachable while some interface is up and running, is not the loopback,
// and holds an IPv4 address or an IPv6 address beyond the link-local one. (An unplugged
// cable or a disconnected radio leaves its interface up, and often with a link-local
// address, so neither counts.)
// Implements: the decision over a list of interfaces, and the list from getifaddrs.
// Does not: probe any server; a network without a route to the world still counts.

#include <string>
#include <vector>

namespace desktop {

struct InterfaceAddress {
    std::string name;
    bool up = false;
    bool running = false;
    bool loopback = false;
    enum class Family { None, Ipv4, Ipv6, Ipv6LinkLocal } family = Family::None;
};

bool anyReachable(const std::vector<InterfaceAddress>& interfaces);

// One entry per address of every interface of the machine (getifaddrs).
std::vector<InterfaceAddress> machineInterfaces();

}  // namespace desktop
