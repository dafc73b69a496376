#include "AnnouncedMeters.h"

#include <avahi-client/client.h>
#include <avahi-client/lookup.h>
#include <avahi-common/error.h>
#include <avahi-common/simple-watch.h>

#include <algorithm>
#include <memory>

namespace meter {
namespace {

using Clock = std::chrono::steady_clock;

// What the callbacks of one search share.
struct Search {
    AvahiClient *client = nullptr;
    std::vector<FoundMeter> found;
};

void onResolved(AvahiServiceResolver *resolver, AvahiIfIndex, AvahiProtocol, AvahiResolverEvent event,
                const char *name, const char *type, const char *, const char *, const AvahiAddress *address,
                uint16_t port, AvahiStringList *, AvahiLookupResultFlags, void *context)
{
    auto &search = *static_cast<Search *>(context);
    if (event == AVAHI_RESOLVER_FOUND && address) {
        char text[AVAHI_ADDRESS_STR_MAX];
        avahi_address_snprint(text, sizeof text, address);
        const std::string resource =
            announcedResource(type, address->proto == AVAHI_PROTO_INET6 ? "[" + std::string(text) + "]" : text, port);
        const bool known = std::any_of(search.found.begin(), search.found.end(),
                                       [&](const FoundMeter &each) { return each.resource == resource; });
        if (!known)
            search.found.push_back({resource, "announced as \"" + std::string(name) + "\""});
    }
    avahi_service_resolver_free(resolver);
}

void onBrowsed(AvahiServiceBrowser *, AvahiIfIndex interface, AvahiProtocol protocol, AvahiBrowserEvent event,
               const char *name, const char *type, const char *domain, AvahiLookupResultFlags, void *context)
{
    auto &search = *static_cast<Search *>(context);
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

std::vector<FoundMeter> findAnnouncedMeters(std::chrono::milliseconds timeout, std::string &problem)
{
    const std::unique_ptr<AvahiSimplePoll, decltype(&avahi_simple_poll_free)> poll(avahi_simple_poll_new(),
                                                                                  avahi_simple_poll_free);
    if (!poll)
        return {};
    Search search;
    int error = 0;
    const std::unique_ptr<AvahiClient, decltype(&avahi_client_free)> client(
        avahi_client_new(avahi_simple_poll_get(poll.get()), AvahiClientFlags(0), onClientState, nullptr, &error),
        avahi_client_free);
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
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (avahi_simple_poll_iterate(poll.get(), static_cast<int>(std::clamp<long long>(left, 1, 100))) != 0)
            break;
    }
    return search.found;
}

} // namespace meter
