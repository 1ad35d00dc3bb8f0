// The URL Standard's host parser and serialiser: domains, IPv4, IPv6 and
// opaque hosts.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quinar::url {

using Ipv6Address = std::array<std::uint16_t, 8>;

// input: the host's bytes as they stand in the URL (UTF-8, not yet
// percent-decoded). Returns the serialised host, or nothing on failure.
// is_opaque is true for URLs whose scheme is not special.
std::optional<std::string> parse_host(std::string_view input, bool is_opaque);

bool ends_in_a_number(std::string_view ascii_domain);
std::optional<std::uint32_t> parse_ipv4(std::string_view ascii_domain);
std::optional<Ipv6Address> parse_ipv6(std::string_view input);

std::string serialize_ipv4(std::uint32_t address);
std::string serialize_ipv6(const Ipv6Address& address);

}  // namespace quinar::url
