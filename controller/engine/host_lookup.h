#pragma once

#include <netinet/in.h>

#include <functional>
#include <string>

namespace gantrix {

// What one lookup of a host name gave: its IPv4 address, or why there is none.
struct HostLookupResult {
    bool found = false;
    in_addr address{};          // when found
    std::string canonicalName;  // when found: the name the lookup gave, else the host as given
    int error = 0;              // when not found: getaddrinfo's code, or errno for a system error
    std::string why;            // when not found: the error as text
};

// Looks a host name up; may take seconds (a name server that does not answer), so it runs on
// the destinations' lookup threads only, never on the polling thread. Replaceable in tests.
using HostLookup = std::function<HostLookupResult(const std::string& host)>;

// The system's lookup (getaddrinfo, IPv4 only).
HostLookupResult lookUpHost(const std::string& host);

// A host that needs no lookup: a dotted IPv4 address, or "localhost" (always the loopback
// address). False for a host name.
bool fixedHostAddress(const std::string& host, in_addr& address);

}  // namespace gantrix
