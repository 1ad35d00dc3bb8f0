// libFuzzer target for the URL parser: whatever parses must serialise to an
// href that parses back to the same href, and every getter must work on it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "url/url.h"

namespace {

using quinar::url::Url;

[[noreturn]] void fail(const char* what, std::string_view input, const std::string& href) {
  std::fprintf(stderr, "%s\n  input: %.*s\n  href:  %s\n", what, static_cast<int>(input.size()), input.data(),
               href.c_str());
  std::abort();
}

void check(std::string_view input, const std::optional<Url>& url) {
  if (!url) return;
  const std::string href = url->href();
  const auto again = quinar::url::parse(href);
  if (!again) fail("the href of a parsed URL does not parse", input, href);
  if (again->href() != href) fail("the href changes when parsed again", input, again->href());
  if (*again != *url) fail("the href parses to a different record", input, href);
  std::size_t total = url->origin().size() + url->protocol().size() + url->username().size() + url->password().size() +
                      url->host().size() + url->hostname().size() + url->port().size() + url->pathname().size() +
                      url->search().size() + url->hash().size();
  // Keeps the getters from being optimised away.
  volatile std::size_t sink = total;
  (void)sink;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Url https_base = *quinar::url::parse("https://user:pw@quinar.tesbra.com:8443/app/dir/file?q=1#f");
  static const Url file_base = *quinar::url::parse("file:///C:/dir/file");
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  check(input, quinar::url::parse(input));
  check(input, quinar::url::parse(input, &https_base));
  check(input, quinar::url::parse(input, &file_base));
  return 0;
}
