// urlparse: reads one JSON request a line on standard input,
//   {"input": "...", "base": "..." | null}
// and writes one line for each, in order: the URL's getters, or
// {"failure":true}, or {"error":"..."} for a line that is no such request.
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "url/url.h"

namespace {

using nlohmann::ordered_json;

struct Request {
  std::string input;
  std::optional<std::string> base;
};

// Throws std::invalid_argument with the reason when the line is no request.
Request read_request(const std::string& line) {
  const auto json = nlohmann::json::parse(line);  // throws on bad JSON
  if (!json.is_object()) throw std::invalid_argument("the request is not a JSON object");
  const auto input = json.find("input");
  if (input == json.end() || !input->is_string()) throw std::invalid_argument("\"input\" must be a string");
  Request request{input->get<std::string>(), std::nullopt};
  const auto base = json.find("base");
  if (base != json.end() && !base->is_null()) {
    if (!base->is_string()) throw std::invalid_argument("\"base\" must be a string or null");
    request.base = base->get<std::string>();
  }
  return request;
}

ordered_json answer(const Request& request) {
  std::optional<quinar::url::Url> base;
  if (request.base) {
    base = quinar::url::parse(*request.base);
    if (!base) return {{"failure", true}};
  }
  const auto url = quinar::url::parse(request.input, base ? &*base : nullptr);
  if (!url) return {{"failure", true}};
  return {
      {"href", url->href()},         {"protocol", url->protocol()}, {"username", url->username()},
      {"password", url->password()}, {"host", url->host()},         {"hostname", url->hostname()},
      {"port", url->port()},         {"pathname", url->pathname()}, {"search", url->search()},
      {"hash", url->hash()},         {"origin", url->origin()},
  };
}

}  // namespace

int main() {
  std::string line;
  while (std::getline(std::cin, line)) {
    ordered_json out;
    try {
      out = answer(read_request(line));
    } catch (const std::exception& e) {
      out = {{"error", e.what()}};
    }
    // Replace rather than throw on bytes that are not UTF-8 in messages.
    std::cout << out.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << std::endl;
  }
  return 0;
}
