// The basic URL parser: the URL Standard's state machine, run once over the
// input's UTF-8 bytes. Every delimiter is ASCII and every byte >= 0x80 ends
// up percent-encoded or in a host, so bytes can stand in for code points.
#include "url/host.h"
#include "url/input.h"
#include "url/path_rules.h"
#include "url/percent_encode.h"
#include "url/url.h"

namespace quinar::url {
namespace {

// Input bytes are widened through unsigned char to 0..255, so -1 cannot be mistaken for one.
constexpr int kEof = -1;

// Each transition in run() leads to a state listed further down. A step back in the input comes
// together with such a transition, so rereading bytes cannot loop forever. Keep this true when
// adding a state.
enum class State {
  SchemeStart,
  Scheme,
  NoScheme,
  SpecialRelativeOrAuthority,
  PathOrAuthority,
  Relative,
  RelativeSlash,
  SpecialAuthoritySlashes,
  SpecialAuthorityIgnoreSlashes,
  Authority,
  Host,
  Port,
  File,
  FileSlash,
  FileHost,
  PathStart,
  Path,
  OpaquePath,
  Query,
  Fragment,
};

}  // namespace

// Holds the prepared input and a borrowed base, which may be null and must outlive run(). in_ may
// view storage_, so a copied or moved Parser could be left viewing the old object's text.
class Parser {
 public:
  Parser(std::string_view input, const Url* base) : in_(prepare_input(input, storage_)), base_(base) {}

  std::optional<Url> run();

 private:
  // Looks at the byte after p, not at p itself, and is false when there is none.
  bool remaining_starts_with(std::ptrdiff_t p, char c) const {
    return p + 1 < static_cast<std::ptrdiff_t>(in_.size()) && in_[p + 1] == c;
  }
  // Needs a base: the Relative and RelativeSlash states that call it are entered only when base_
  // is not null. Path and query are left to the caller, since they are not always inherited.
  void copy_authority_from_base(Url& url) const {
    url.username_ = base_->username_;
    url.password_ = base_->password_;
    url.host_ = base_->host_;
    url.port_ = base_->port_;
  }

  // storage_ must stay declared before in_: members are initialised in this order, and the
  // initialiser of in_ passes storage_ to prepare_input, which may write to it.
  std::string storage_;
  std::string_view in_;
  const Url* base_;
};

// Feeds one byte at a time to the current state. buffer collects the token being read (scheme,
// authority, host, port or path segment), and a state that finishes a token empties it before the
// next one starts, except where FileHost hands a drive letter on to Path.
std::optional<Url> Parser::run() {
  const auto n = static_cast<std::ptrdiff_t>(in_.size());
  Url url;
  State state = State::SchemeStart;
  std::string buffer;
  bool at_sign_seen = false;
  bool inside_brackets = false;
  bool password_token_seen = false;

  // The loop's ++p follows each step, so --p in a state means "let the next state see this same
  // byte", and p = -1 restarts at the first byte.
  for (std::ptrdiff_t p = 0;; ++p) {
    const int c = p < n ? static_cast<unsigned char>(in_[p]) : kEof;
    // Taken before the switch, so it does not reflect a scheme set during this same step. Relative
    // therefore has to test url.special_ after its set_scheme call.
    const bool special = url.special_;
    const bool ends_authority = c == kEof || c == '/' || c == '?' || c == '#' || (special && c == '\\');
    switch (state) {
      case State::SchemeStart:
        if (is_ascii_alpha(c)) {
          buffer.push_back(ascii_lower(c));
          state = State::Scheme;
        } else {
          state = State::NoScheme;
          --p;
        }
        break;

      case State::Scheme:
        if (is_ascii_alpha(c) || is_ascii_digit(c) || c == '+' || c == '-' || c == '.') {
          buffer.push_back(ascii_lower(c));
        } else if (c == ':') {
          url.set_scheme(std::move(buffer));
          // The moved-from string has an unspecified value, so it is cleared before later states
          // append to it.
          buffer.clear();
          // "file" is tested first because it has its own states. Otherwise the base decides:
          // "https:page" is a relative path against an https base, but names the host "page" with
          // no base or an http one.
          if (url.scheme_ == "file") {
            state = State::File;
          } else if (url.special_ && base_ != nullptr && base_->scheme_ == url.scheme_) {
            state = State::SpecialRelativeOrAuthority;
          } else if (url.special_) {
            state = State::SpecialAuthoritySlashes;
          } else if (remaining_starts_with(p, '/')) {
            state = State::PathOrAuthority;
            ++p;
          } else {
            url.opaque_path_ = true;
            state = State::OpaquePath;
          }
        } else {
          // Not a scheme after all: start over without one.
          buffer.clear();
          state = State::NoScheme;
          p = -1;
        }
        break;

      case State::NoScheme:
        // Without a scheme a base is required. A base with an opaque path has no segments to
        // resolve against, so only a fragment may be applied to it.
        if (base_ == nullptr || (base_->opaque_path_ && c != '#')) return std::nullopt;
        if (base_->opaque_path_) {
          url.set_scheme(base_->scheme_);
          url.path_ = base_->path_;
          url.opaque_path_ = true;
          url.query_ = base_->query_;
          url.fragment_.emplace();
          state = State::Fragment;
        } else {
          state = base_->scheme_ == "file" ? State::File : State::Relative;
          --p;
        }
        break;

      case State::SpecialRelativeOrAuthority:
        if (c == '/' && remaining_starts_with(p, '/')) {
          state = State::SpecialAuthorityIgnoreSlashes;
          ++p;
        } else {
          state = State::Relative;
          --p;
        }
        break;

      case State::PathOrAuthority:
        if (c == '/') {
          state = State::Authority;
        } else {
          state = State::Path;
          --p;
        }
        break;

      case State::Relative:
        url.set_scheme(base_->scheme_);
        // If none of these branches applies, the input has ended, and the result keeps the base's
        // path and query but not its fragment.
        if (c == '/' || (url.special_ && c == '\\')) {
          state = State::RelativeSlash;
        } else {
          copy_authority_from_base(url);
          url.path_ = base_->path_;
          url.query_ = base_->query_;
          if (c == '?') {
            url.query_.emplace();
            state = State::Query;
          } else if (c == '#') {
            url.fragment_.emplace();
            state = State::Fragment;
          } else if (c != kEof) {
            url.query_.reset();
            // Drops the base's last segment so that the new one replaces it: "c" against path
            // "/a/b" leaves "/a", and the Path state then appends "/c".
            url.shorten_path();
            state = State::Path;
            --p;
          }
        }
        break;

      case State::RelativeSlash:
        if (special && (c == '/' || c == '\\')) {
          state = State::SpecialAuthorityIgnoreSlashes;
        } else if (c == '/') {
          state = State::Authority;
        } else {
          // A single slash keeps the base's authority but not its path. url.path_ is still empty,
          // so the new path starts at the root.
          copy_authority_from_base(url);
          state = State::Path;
          --p;
        }
        break;

      case State::SpecialAuthoritySlashes:
        state = State::SpecialAuthorityIgnoreSlashes;
        if (c == '/' && remaining_starts_with(p, '/')) {
          ++p;
        } else {
          --p;
        }
        break;

      case State::SpecialAuthorityIgnoreSlashes:
        if (c != '/' && c != '\\') {
          state = State::Authority;
          --p;
        }
        break;

      case State::Authority:
        if (c == '@') {
          // A second "@" shows that the earlier one belonged to the credentials. For "a@b@c" the
          // user name is first "a", then "%40b" is appended, and the host is "c".
          if (at_sign_seen) buffer.insert(0, "%40");
          at_sign_seen = true;
          for (const char cp : buffer) {
            // Only the first colon separates user name from password. The flag outlives this loop,
            // so colons found after a later "@" stay in the password too.
            if (cp == ':' && !password_token_seen) {
              password_token_seen = true;
              continue;
            }
            append_percent_encoded(password_token_seen ? url.password_ : url.username_, static_cast<unsigned char>(cp),
                                   EncodeSet::Userinfo);
          }
          buffer.clear();
        } else if (ends_authority) {
          if (at_sign_seen && buffer.empty()) return std::nullopt;
          // Go back and read the same bytes again as the host.
          p -= static_cast<std::ptrdiff_t>(buffer.size()) + 1;
          buffer.clear();
          state = State::Host;
        } else {
          buffer.push_back(static_cast<char>(c));
        }
        break;

      case State::Host:
        // Colons inside brackets belong to an IPv6 address; one outside ends the host and starts
        // the port.
        if (c == ':' && !inside_brackets) {
          if (buffer.empty()) return std::nullopt;
          auto host = parse_host(buffer, !special);
          if (!host) return std::nullopt;
          url.host_ = std::move(host);
          buffer.clear();
          state = State::Port;
        } else if (ends_authority) {
          --p;
          if (special && buffer.empty()) return std::nullopt;
          auto host = parse_host(buffer, !special);
          if (!host) return std::nullopt;
          url.host_ = std::move(host);
          buffer.clear();
          state = State::PathStart;
        } else {
          if (c == '[') inside_brackets = true;
          if (c == ']') inside_brackets = false;
          buffer.push_back(static_cast<char>(c));
        }
        break;

      case State::Port:
        if (is_ascii_digit(c)) {
          buffer.push_back(static_cast<char>(c));
        } else if (ends_authority) {
          if (!buffer.empty()) {
            std::uint32_t port = 0;
            for (const char d : buffer) {
              port = port * 10 + static_cast<std::uint32_t>(d - '0');
              // Checked at each digit, so port stays small enough that a long run of digits cannot
              // overflow it.
              if (port > 0xFFFF) return std::nullopt;
            }
            if (default_port(url.scheme_) == port) {
              url.port_.reset();
            } else {
              url.port_ = static_cast<std::uint16_t>(port);
            }
            buffer.clear();
          }
          state = State::PathStart;
          --p;
        } else {
          return std::nullopt;
        }
        break;

      case State::File:
        url.set_scheme("file");
        // A file URL has a host even if it is the empty string; the base's host may replace it
        // below.
        url.host_.emplace();
        if (c == '/' || c == '\\') {
          state = State::FileSlash;
        } else if (base_ != nullptr && base_->scheme_ == "file") {
          url.host_ = base_->host_;
          url.path_ = base_->path_;
          url.query_ = base_->query_;
          if (c == '?') {
            url.query_.emplace();
            state = State::Query;
          } else if (c == '#') {
            url.fragment_.emplace();
            state = State::Fragment;
          } else if (c != kEof) {
            url.query_.reset();
            // A drive letter in the input makes the base's path meaningless, so the path is
            // cleared rather than shortened. The empty path also lets the Path state recognise the
            // drive, turning "C|" into "C:".
            if (!starts_with_windows_drive_letter(in_.substr(p))) {
              url.shorten_path();
            } else {
              url.path_.clear();
            }
            state = State::Path;
            --p;
          }
        } else {
          state = State::Path;
          --p;
        }
        break;

      case State::FileSlash:
        if (c == '/' || c == '\\') {
          state = State::FileHost;
        } else {
          if (base_ != nullptr && base_->scheme_ == "file") {
            url.host_ = base_->host_;
            const std::string_view first = base_->first_segment();
            if (!starts_with_windows_drive_letter(in_.substr(p)) && is_normalized_windows_drive_letter(first)) {
              url.path_.push_back('/');
              url.path_ += first;
            }
          }
          state = State::Path;
          --p;
        }
        break;

      case State::FileHost:
        if (c == kEof || c == '/' || c == '\\' || c == '?' || c == '#') {
          --p;
          if (is_windows_drive_letter(buffer)) {
            // "file://C:/" is a path, not a host; buffer becomes its first segment.
            state = State::Path;
          } else if (buffer.empty()) {
            url.host_.emplace();
            state = State::PathStart;
          } else {
            // No port is split off here, so "h:80" reaches parse_host whole and fails on its
            // colon.
            auto host = parse_host(buffer, false);
            if (!host) return std::nullopt;
            // parse_host has already lowered the name, so "LOCALHOST" matches as well and becomes
            // the empty host.
            if (*host == "localhost") host->clear();
            url.host_ = std::move(host);
            buffer.clear();
            state = State::PathStart;
          }
        } else {
          buffer.push_back(static_cast<char>(c));
        }
        break;

      case State::PathStart:
        if (special) {
          state = State::Path;
          if (c != '/' && c != '\\') --p;
        } else if (c == '?') {
          url.query_.emplace();
          state = State::Query;
        } else if (c == '#') {
          url.fragment_.emplace();
          state = State::Fragment;
        } else if (c != kEof) {
          state = State::Path;
          if (c != '/') --p;
        }
        break;

      case State::Path:
        if (c == kEof || c == '/' || (special && c == '\\') || c == '?' || c == '#') {
          const bool slash = c == '/' || (special && c == '\\');
          if (is_double_dot_segment(buffer)) {
            url.shorten_path();
            // With no slash to follow, the path must still end in one: ".." after "/a/b" gives
            // "/a/". If a slash does follow, the next segment adds its own.
            if (!slash) url.path_.push_back('/');
          } else if (is_single_dot_segment(buffer)) {
            if (!slash) url.path_.push_back('/');
          } else {
            // Only the first segment can be a drive letter, hence the test for an empty path.
            if (url.scheme_ == "file" && url.path_.empty() && is_windows_drive_letter(buffer)) {
              buffer[1] = ':';
            }
            url.path_.push_back('/');
            url.path_ += buffer;
          }
          buffer.clear();
          if (c == '?') {
            url.query_.emplace();
            state = State::Query;
          } else if (c == '#') {
            url.fragment_.emplace();
            state = State::Fragment;
          }
        } else {
          // buffer holds the segment already encoded, so it can be appended to the path unchanged.
          append_percent_encoded(buffer, static_cast<unsigned char>(c), EncodeSet::Path);
        }
        break;

      // Bytes go straight into the path without being split into segments, so ".." is kept as
      // written.
      case State::OpaquePath:
        if (c == '?') {
          url.query_.emplace();
          state = State::Query;
        } else if (c == '#') {
          url.fragment_.emplace();
          state = State::Fragment;
        } else if (c == ' ') {
          // A space before "?" or "#" would end the path if the query and
          // fragment were dropped later, so it is kept encoded.
          if (remaining_starts_with(p, '?') || remaining_starts_with(p, '#')) {
            url.path_ += "%20";
          } else {
            url.path_.push_back(' ');
          }
        } else if (c != kEof) {
          append_percent_encoded(url.path_, static_cast<unsigned char>(c), EncodeSet::C0Control);
        }
        break;

      case State::Query:
        if (c == '#') {
          url.fragment_.emplace();
          state = State::Fragment;
        } else if (c != kEof) {
          append_percent_encoded(*url.query_, static_cast<unsigned char>(c),
                                 special ? EncodeSet::SpecialQuery : EncodeSet::Query);
        }
        break;

      case State::Fragment:
        if (c != kEof) {
          append_percent_encoded(*url.fragment_, static_cast<unsigned char>(c), EncodeSet::Fragment);
        }
        break;
    }
    // The end of input is a step of its own, which lets the current state finish its token. A
    // state that stepped back from it leaves p at n - 1, so the next state sees the end too.
    if (p >= n) break;
  }
  return url;
}

// base may be null, in which case input without a scheme fails. The temporary Parser, and with it
// storage_, lives until run() has returned.
std::optional<Url> parse(std::string_view input, const Url* base) { return Parser(input, base).run(); }

}  // namespace quinar::url
