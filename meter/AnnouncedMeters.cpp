/*
 * Browses for two service types through the Avahi client library, resolves what turns up to
 * addresses and formats these as resource strings. It all happens on the caller's thread:
 * findAnnouncedMeters runs the event loop until its deadline, and the callbacks run inside that
 * loop, a browser event starting a resolver and a resolver event adding a record to the shared
 * Search. Once the loop has ended, the records are reduced to one address for each service.
 */
#include "AnnouncedMeters.h"

#include <avahi-client/client.h>
#include <avahi-client/lookup.h>
#include <avahi-common/error.h>
#include <avahi-common/simple-watch.h>

#include <algorithm>
#include <arpa/inet.h>
#include <memory>
#include <net/if.h>
#include <netinet/in.h>

namespace meter {
namespace {

using Clock = std::chrono::steady_clock;

// What the callbacks of one search share.
struct Search {
    AvahiClient *client = nullptr;
    std::vector<AnnouncedService> resolved;
};

void onResolved(AvahiServiceResolver *resolver, AvahiIfIndex interface, AvahiProtocol, AvahiResolverEvent event,
                const char *name, const char *type, const char *, const char *host, const AvahiAddress *address,
                uint16_t port, AvahiStringList *, AvahiLookupResultFlags, void *context)
{
    auto &search = *static_cast<Search *>(context);
    if (event == AVAHI_RESOLVER_FOUND && address) {
        char text[AVAHI_ADDRESS_STR_MAX];
        avahi_address_snprint(text, sizeof text, address);
        char interfaceName[IF_NAMESIZE] = "";
        // A negative index stands for an unspecified interface. The name is then left empty, as
        // when the lookup fails, and resourceOf adds no scope.
        if (interface >= 0 && !if_indextoname(static_cast<unsigned>(interface), interfaceName))
            interfaceName[0] = '\0';
        search.resolved.push_back({type, name, host ? host : "", port, text, interfaceName});
    }
    // Freed after its first event, found or failed: a resolver left alive would go on reporting
    // changes to the service.
    avahi_service_resolver_free(resolver);
}

// How good an address is to reach a meter by: lower is better.
int addressRank(const std::string &address)
{
    in6_addr ipv6{};
    if (inet_pton(AF_INET6, address.c_str(), &ipv6) != 1)
        return 0;
    return IN6_IS_ADDR_LINKLOCAL(&ipv6) ? 2 : 1;
}

std::string resourceOf(const AnnouncedService &service)
{
    std::string address = service.address;
    if (addressRank(address) > 0) {
        // The address is ranked before the scope is added, because inet_pton does not accept a
        // scope.
        if (addressRank(address) == 2 && !service.interface.empty())
            address += "%" + service.interface;
        address = "[" + address + "]";
    }
    return announcedResource(service.type, address, service.port);
}

void onBrowsed(AvahiServiceBrowser *, AvahiIfIndex interface, AvahiProtocol protocol, AvahiBrowserEvent event,
               const char *name, const char *type, const char *domain, AvahiLookupResultFlags, void *context)
{
    auto &search = *static_cast<Search *>(context);
    // Only additions count: a service withdrawn during the search keeps a record it already has.
    // Interface and protocol are passed on so that the resolver asks where the service was seen.
    if (event == AVAHI_BROWSER_NEW)
        avahi_service_resolver_new(search.client, interface, protocol, name, type, domain, AVAHI_PROTO_UNSPEC,
                                   AvahiLookupFlags(0), onResolved, context);
}

void onClientState(AvahiClient *, AvahiClientState, void *) {}

} // namespace

std::string announcedResource(const std::string &type, const std::string &address, int port)
{
    if (type == lxiService)
        return "TCPIP::" + address + "::INSTR";
    return "TCPIP::" + address + "::" + std::to_string(port) + "::SOCKET";
}

std::vector<FoundMeter> oneEntryPerMeter(const std::vector<AnnouncedService> &services)
{
    // These point into services, which must stay unchanged until the entries are built below.
    std::vector<const AnnouncedService *> best; // per meter, in the order first seen
    const auto sameMeter = [](const AnnouncedService &a, const AnnouncedService &b) {
        return a.type == b.type && a.name == b.name && a.host == b.host && a.port == b.port;
    };
    for (const AnnouncedService &service : services) {
        const auto known = std::find_if(best.begin(), best.end(),
                                        [&](const AnnouncedService *each) { return sameMeter(*each, service); });
        if (known == best.end())
            best.push_back(&service);
        else if (addressRank(service.address) < addressRank((*known)->address))
            *known = &service;
    }
    std::vector<FoundMeter> found;
    for (const AnnouncedService *service : best)
        found.push_back({resourceOf(*service), "announced as \"" + service->name + "\""});
    return found;
}

std::vector<FoundMeter> findAnnouncedMeters(std::chrono::milliseconds timeout, std::string &problem)
{
    const std::unique_ptr<AvahiSimplePoll, decltype(&avahi_simple_poll_free)> poll(avahi_simple_poll_new(),
                                                                                  avahi_simple_poll_free);
    if (!poll)
        return {};
    // Declared after poll and before client, so that on return the client goes first, while the
    // loop and the Search its callbacks use still exist.
    Search search;
    int error = 0;
    const std::unique_ptr<AvahiClient, decltype(&avahi_client_free)> client(
        avahi_client_new(avahi_simple_poll_get(poll.get()), AvahiClientFlags(0), onClientState, nullptr, &error),
        avahi_client_free);
    // Without AVAHI_CLIENT_NO_FAIL, creation fails at once when no daemon runs, so the state
    // callback has nothing to handle.
    if (!client) {
        problem = std::string("no announced meters: the Avahi daemon does not answer (") + avahi_strerror(error) + ")";
        return {};
    }
    search.client = client.get();
    // The browsers and resolvers belong to the client, which frees them with itself.
    for (const char *type : {rawScpiService, lxiService})
        avahi_service_browser_new(client.get(), AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, type, nullptr,
                                  AvahiLookupFlags(0), onBrowsed, &search);
    const Clock::time_point deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
        // Clamped to 1 to 100 ms: 250 ms left waits 100 and looks at the clock again, and a
        // remainder cut to 0 waits 1. A negative value would wait without limit.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (avahi_simple_poll_iterate(poll.get(), static_cast<int>(std::clamp<long long>(left, 1, 100))) != 0)
            break;
    }
    return oneEntryPerMeter(search.resolved);
}

} // namespace meter
