// A URL record as the URL Standard defines it, its serialiser and the
// getters of the URL interface. Parsing lives in parser.cpp.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quinar::url {

class Url;

// The basic URL parser. input is UTF-8; ill-formed sequences count as U+FFFD.
// Returns nothing on failure.
std::optional<Url> parse(std::string_view input, const Url* base = nullptr);

bool is_special_scheme(std::string_view scheme);
// 80 for http and ws, 443 for https and wss, 21 for ftp; nothing otherwise.
std::optional<std::uint16_t> default_port(std::string_view scheme);

class Url {
 public:
  // The getters of the URL interface.
  std::string href() const;
  std::string origin() const;  // "null" for an opaque origin
  std::string protocol() const;
  const std::string& username() const { return username_; }
  const std::string& password() const { return password_; }
  std::string host() const;
  std::string hostname() const;
  std::string port() const;
  const std::string& pathname() const { return path_; }
  std::string search() const;
  std::string hash() const;

  // The record itself.
  const std::string& scheme() const { return scheme_; }
  bool is_special() const { return special_; }
  // The serialised host; nothing when the URL has no host (which differs
  // from the empty host of "file:///").
  const std::optional<std::string>& host_name() const { return host_; }
  std::optional<std::uint16_t> port_number() const { return port_; }
  bool has_opaque_path() const { return opaque_path_; }
  const std::optional<std::string>& query() const { return query_; }
  const std::optional<std::string>& fragment() const { return fragment_; }

  friend bool operator==(const Url&, const Url&) = default;

 private:
  friend class Parser;

  void set_scheme(std::string scheme);
  void shorten_path();
  // The first path segment, when the path is a list with at least one.
  std::string_view first_segment() const;

  std::string scheme_;
  bool special_ = false;
  std::string username_;
  std::string password_;
  std::optional<std::string> host_;
  std::optional<std::uint16_t> port_;
  // A list path is kept serialised: "/" before each segment, so the list
  // « "a", "" » is "/a/" and the empty list is "". An opaque path is kept
  // as it is.
  std::string path_;
  bool opaque_path_ = false;
  std::optional<std::string> query_;
  std::optional<std::string> fragment_;
};

}  // namespace quinar::url
