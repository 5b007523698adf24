#include "backends/desktop/NetworkReachability.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

namespace desktop {

bool anyReachable(const std::vector<InterfaceAddress>& interfaces) {
    for (const InterfaceAddress& i : interfaces) {
        bool routable =
            i.family == InterfaceAddress::Family::Ipv4 || i.family == InterfaceAddress::Family::Ipv6;
        if (i.up && i.running && !i.loopback && routable) return true;
    }
    return false;
}

std::vector<InterfaceAddress> machineInterfaces() {
    std::vector<InterfaceAddress> out;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return out;
    for (ifaddrs* a = list; a; a = a->ifa_next) {
        InterfaceAddress entry;
        entry.name = a->ifa_name ? a->ifa_name : "";
        entry.up = (a->ifa_flags & IFF_UP) != 0;
        entry.running = (a->ifa_flags & IFF_RUNNING) != 0;
        entry.loopback = (a->ifa_flags & IFF_LOOPBACK) != 0;
        if (a->ifa_addr && a->ifa_addr->sa_family == AF_INET) {
            entry.family = InterfaceAddress::Family::Ipv4;
        } else if (a->ifa_addr && a->ifa_addr->sa_family == AF_INET6) {
            const auto* v6 = reinterpret_cast<const sockaddr_in6*>(a->ifa_addr);
            entry.family = IN6_IS_ADDR_LINKLOCAL(&v6->sin6_addr) ? InterfaceAddress::Family::Ipv6LinkLocal
                                                                 : InterfaceAddress::Family::Ipv6;
        }
        out.push_back(std::move(entry));
    }
    freeifaddrs(list);
    return out;
}

}  // namespace desktop
