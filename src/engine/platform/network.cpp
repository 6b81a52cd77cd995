/*
 * Builds the list of network interfaces from a JSON setting or from the operating system.
 * GetAllNetworkInterfaces picks the source: a null setting gives an empty list, the text "host"
 * leads to getifaddrs, and other values go through FromJson. Both paths fill the same structures,
 * but only the JSON path has to validate address texts, since the host supplies binary addresses
 * that are turned into text here. Problems are logged and never thrown by the code here, and what
 * was read before a bad JSON entry is still returned.
 */
#include "engine/platform/network.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <map>
#include <utility>

#include "engine/log.h"
#include "engine/platform/application.h"

namespace engine {

namespace {

// FromJson compares these labels exactly, including case, so "ethernet" is refused while
// "Ethernet" is accepted.
const std::pair<const char*, NetworkInterfaceType> kTypes[] = {
    {"Unknown", NetworkInterfaceType::Unknown},     {"Ethernet", NetworkInterfaceType::Ethernet},
    {"Ppp", NetworkInterfaceType::Ppp},             {"Loopback", NetworkInterfaceType::Loopback},
    {"Wireless80211", NetworkInterfaceType::Wireless80211}, {"Tunnel", NetworkInterfaceType::Tunnel},
    {"Wwanpp", NetworkInterfaceType::Wwanpp},       {"Wwanpp2", NetworkInterfaceType::Wwanpp2},
};
const std::pair<const char*, OperationalStatus> kStates[] = {
    {"Up", OperationalStatus::Up},           {"Down", OperationalStatus::Down},
    {"Testing", OperationalStatus::Testing}, {"Unknown", OperationalStatus::Unknown},
    {"Dormant", OperationalStatus::Dormant}, {"NotPresent", OperationalStatus::NotPresent},
    {"LowerLayerDown", OperationalStatus::LowerLayerDown},
};

// The family of an address text; false when it is neither an IPv4 nor an IPv6 address.
bool FamilyOf(const std::string& text, AddressFamily& family) {
    // Large enough for either family, as an IPv4 address needs 4 bytes and an IPv6 address 16. The
    // parsed bytes are dropped; only the success of the parse matters.
    unsigned char buf[sizeof(in6_addr)];
    if (inet_pton(AF_INET, text.c_str(), buf) == 1) {
        family = AddressFamily::InterNetwork;
        return true;
    }
    // A zone suffix ("fe80::1%wlan0") is part of the text form.
    std::string bare = text.substr(0, text.find('%'));
    if (inet_pton(AF_INET6, bare.c_str(), buf) == 1) {
        family = AddressFamily::InterNetworkV6;
        return true;
    }
    return false;
}

NetworkInterfaceType TypeOfHostInterface(const std::string& name, unsigned flags) {
    // The loopback flag outranks the name. The rest is judged by name prefix: "wlan0" gives
    // Wireless80211, "enp3s0" Ethernet, "rmnet0" Wwanpp, and "docker0" matches nothing and gives
    // Unknown.
    if (flags & IFF_LOOPBACK) return NetworkInterfaceType::Loopback;
    auto starts = [&](const char* p) { return name.rfind(p, 0) == 0; };
    if (starts("wl")) return NetworkInterfaceType::Wireless80211;
    if (starts("eth") || starts("en")) return NetworkInterfaceType::Ethernet;
    if (starts("rmnet") || starts("ccmni") || starts("wwan")) return NetworkInterfaceType::Wwanpp;
    if (starts("tun") || starts("tap")) return NetworkInterfaceType::Tunnel;
    if (starts("ppp")) return NetworkInterfaceType::Ppp;
    return NetworkInterfaceType::Unknown;
}

}  // namespace

std::vector<NetworkInterface> NetworkInterfaces::FromJson(const Json& list, std::string* error) {
    std::vector<NetworkInterface> out;
    // Returns a copy of the interfaces finished so far; the one being read is not in it yet. With
    // a bad type in the second entry, the caller gets the first interface and an error starting
    // "interface 1".
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return out;
    };
    if (!list.is_array()) return fail("the interfaces are not a list");
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Json& j = list[i];
        const std::string where = "interface " + std::to_string(i);
        if (!j.is_object()) return fail(where + " is not an object");
        NetworkInterface n;
        // A missing key is no error here or below: the field keeps its default, so an empty object
        // gives a nameless interface of unknown type and state.
        if (auto it = j.find("name"); it != j.end()) {
            if (!it->is_string()) return fail(where + ": its name is not text");
            n.name = it->get<std::string>();
        }
        if (auto it = j.find("type"); it != j.end()) {
            bool known = false;
            if (it->is_string())
                for (auto& [label, type] : kTypes)
                    if (*it == label) n.type = type, known = true;
            if (!known) return fail(where + ": unknown type " + it->dump());
        }
        if (auto it = j.find("state"); it != j.end()) {
            bool known = false;
            if (it->is_string())
                for (auto& [label, state] : kStates)
                    if (*it == label) n.operationalStatus = state, known = true;
            if (!known) return fail(where + ": unknown state " + it->dump());
        }
        if (auto it = j.find("addresses"); it != j.end()) {
            if (!it->is_array()) return fail(where + ": its addresses are not a list");
            for (const Json& a : *it) {
                UnicastAddress u;
                // The text test comes first, so the value is read as a string only when it is one.
                if (!a.is_string() || !FamilyOf(a.get<std::string>(), u.family))
                    return fail(where + ": " + a.dump() + " is not an IPv4 or IPv6 address");
                // Stored as written, so a zone suffix stays in the address.
                u.address = a.get<std::string>();
                n.unicastAddresses.push_back(std::move(u));
            }
        }
        out.push_back(std::move(n));
    }
    return out;
}

std::vector<NetworkInterface> NetworkInterfaces::FromHost() {
    std::vector<NetworkInterface> out;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) {
        Debug::LogError("NetworkInterfaces: the host's interfaces cannot be listed");
        return out;
    }
    // getifaddrs lists an interface once per address, so entries with the same name must be
    // merged. The map holds positions in out rather than pointers, because push_back may move the
    // elements. For entries eth0, wlan0, eth0 the third finds position 0 and adds its address
    // there.
    std::map<std::string, std::size_t> index;
    for (ifaddrs* a = list; a; a = a->ifa_next) {
        if (!a->ifa_name) continue;
        std::string name = a->ifa_name;
        auto [it, fresh] = index.emplace(name, out.size());
        if (fresh) {
            NetworkInterface n;
            n.name = name;
            // Type and state come from the first entry of a name; later entries add addresses
            // only.
            n.type = TypeOfHostInterface(name, a->ifa_flags);
            // Both flags are needed: an interface that is enabled but not running, such as one
            // without a cable, counts as Down.
            n.operationalStatus = (a->ifa_flags & IFF_UP) && (a->ifa_flags & IFF_RUNNING) ? OperationalStatus::Up
                                                                                         : OperationalStatus::Down;
            out.push_back(std::move(n));
        }
        // The address pointer may be null. The interface has been added by now, so it is listed
        // even without addresses.
        if (!a->ifa_addr) continue;
        char text[INET6_ADDRSTRLEN] = {};
        UnicastAddress u;
        if (a->ifa_addr->sa_family == AF_INET) {
            inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(a->ifa_addr)->sin_addr, text, sizeof text);
            u.family = AddressFamily::InterNetwork;
        } else if (a->ifa_addr->sa_family == AF_INET6) {
            // Only the address bytes are converted, so a link-local address appears here without
            // its zone.
            inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(a->ifa_addr)->sin6_addr, text, sizeof text);
            u.family = AddressFamily::InterNetworkV6;
        } else {
            // Other families, such as link-layer entries, add no address.
            continue;
        }
        u.address = text;
        out[it->second].unicastAddresses.push_back(std::move(u));
    }
    // Names and addresses have been copied into strings by now, so nothing in out points into the
    // freed list.
    freeifaddrs(list);
    return out;
}

std::vector<NetworkInterface> NetworkInterfaces::GetAllNetworkInterfaces() {
    Json setting = Application::Setting("networkInterfaces");
    if (setting.is_null()) return {};
    if (setting.is_string() && setting == "host") return FromHost();
    std::string error;
    auto out = FromJson(setting, &error);
    if (!error.empty()) Debug::LogError("NetworkInterfaces: the setting \"networkInterfaces\": " + error);
    return out;
}

}  // namespace engine
