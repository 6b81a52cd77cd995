// The device's network interfaces as the system lists them: type, state and unicast addresses.
// Answered from the setting "networkInterfaces" (a list of interfaces); the setting "host" asks the
// host's real list (getifaddrs). Without the setting the device has no interfaces.
#pragma once

#include <string>
#include <vector>

#include "engine/json_types.h"

namespace engine {

// Numbered like the platform's interface types.
enum class NetworkInterfaceType {
    Unknown = 1, Ethernet = 6, Ppp = 23, Loopback = 24, Wireless80211 = 71, Tunnel = 131, Wwanpp = 243, Wwanpp2 = 244
};
enum class OperationalStatus { Up = 1, Down = 2, Testing = 3, Unknown = 4, Dormant = 5, NotPresent = 6, LowerLayerDown = 7 };
enum class AddressFamily { InterNetwork = 2, InterNetworkV6 = 23 };

struct UnicastAddress {
    std::string address;  // the text form ("192.168.1.4", "fe80::1")
    AddressFamily family = AddressFamily::InterNetwork;
};

struct NetworkInterface {
    std::string name;
    NetworkInterfaceType type = NetworkInterfaceType::Unknown;
    OperationalStatus operationalStatus = OperationalStatus::Unknown;
    std::vector<UnicastAddress> unicastAddresses;  // in system order
};

class NetworkInterfaces {
public:
    // In system order. A malformed setting logs one error and gives the interfaces read before it.
    static std::vector<NetworkInterface> GetAllNetworkInterfaces();
    // From a list like the setting's: [{"name", "type", "state", "addresses": [text, ...]}, ...]
    // with type "Wireless80211" | "Ethernet" | "Loopback" | "Wwanpp" | ... and state "Up" | "Down" | ...
    static std::vector<NetworkInterface> FromJson(const Json& list, std::string* error = nullptr);
    // The host's own interfaces (getifaddrs), grouped by name in the order first listed.
    static std::vector<NetworkInterface> FromHost();
};

}  // namespace engine
