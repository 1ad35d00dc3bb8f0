/*
 * Holds the table of special schemes and turns a URL record back into text. Scheme questions go
 * through one table search, and set_scheme stores the answer beside the scheme so that later tests
 * need no search. The serialiser joins the stored parts as they are, without encoding anything,
 * while the getters give single parts. The origin of a blob URL comes from parsing its path as a
 * URL of its own.
 */
#include "url/url.h"

#include <array>
#include <utility>

#include "url/path_rules.h"

namespace quinar::url {
namespace {

struct SpecialScheme {
  std::string_view name;
  std::optional<std::uint16_t> port;
};

constexpr std::array<SpecialScheme, 6> kSpecialSchemes = {{
    {"ftp", 21},
    {"file", std::nullopt},
    {"http", 80},
    {"https", 443},
    {"ws", 80},
    {"wss", 443},
}};

const SpecialScheme* find_special(std::string_view scheme) {
  for (const SpecialScheme& s : kSpecialSchemes) {
    if (s.name == scheme) return &s;
  }
  return nullptr;
}

}  // namespace

bool is_special_scheme(std::string_view scheme) { return find_special(scheme) != nullptr; }

std::optional<std::uint16_t> default_port(std::string_view scheme) {
  const SpecialScheme* s = find_special(scheme);
  return s != nullptr ? s->port : std::nullopt;
}

void Url::set_scheme(std::string scheme) {
  scheme_ = std::move(scheme);
  // Looks up the member, because the argument has just been moved from.
  special_ = is_special_scheme(scheme_);
}

void Url::shorten_path() {
  // A lone drive letter stays: "file:///C:/.." is "file:///C:".
  if (scheme_ == "file" && path_.size() == 3 && is_normalized_windows_drive_letter(std::string_view(path_).substr(1))) {
    return;
  }
  // "/a/b" becomes "/a", and "/a" becomes the empty list; an empty path has no slash and stays
  // empty.
  const std::size_t slash = path_.rfind('/');
  if (slash != std::string::npos) path_.erase(slash);
}

std::string_view Url::first_segment() const {
  if (opaque_path_ || path_.empty()) return {};
  const std::string_view path(path_);
  // In "/a/b" the next slash is at 2, so one character, "a", is taken. Without a second slash the
  // count is huge and substr cuts it off at the end. The view points into path_ and is valid only
  // until path_ changes.
  return path.substr(1, path.find('/', 1) - 1);
}

std::string Url::href() const {
  std::string out = scheme_;
  out.push_back(':');
  if (host_) {
    out += "//";
    if (!username_.empty() || !password_.empty()) {
      out += username_;
      if (!password_.empty()) {
        out.push_back(':');
        out += password_;
      }
      out.push_back('@');
    }
    out += *host_;
    if (port_) {
      out.push_back(':');
      out += std::to_string(*port_);
    }
  } else if (!opaque_path_ && path_.starts_with("//")) {
    // Keeps "web+demo:/.//not-a-host/" from reading back with a host.
    out += "/.";
  }
  out += path_;
  if (query_) {
    out.push_back('?');
    out += *query_;
  }
  if (fragment_) {
    out.push_back('#');
    out += *fragment_;
  }
  return out;
}

std::string Url::origin() const {
  if (scheme_ == "blob") {
    const auto inner = parse(pathname());
    // Only an http or https inner URL is followed, so the recursion ends after one step.
    if (inner && (inner->scheme_ == "http" || inner->scheme_ == "https")) return inner->origin();
    return "null";  // file: origins are opaque too
  }
  if (!special_ || scheme_ == "file") return "null";
  return scheme_ + "://" + host();
}

std::string Url::protocol() const { return scheme_ + ":"; }

std::string Url::host() const {
  if (!host_) return {};
  if (!port_) return *host_;
  return *host_ + ":" + std::to_string(*port_);
}

std::string Url::hostname() const { return host_.value_or(std::string()); }

std::string Url::port() const { return port_ ? std::to_string(*port_) : std::string(); }

std::string Url::search() const {
  // An empty query still leaves a lone question mark in href but reads as empty here.
  if (!query_ || query_->empty()) return {};
  return "?" + *query_;
}

std::string Url::hash() const {
  if (!fragment_ || fragment_->empty()) return {};
  return "#" + *fragment_;
}

}  // namespace quinar::url
