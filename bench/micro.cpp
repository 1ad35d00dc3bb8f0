// Micro benchmarks: the local scheme's answer for the start page (Brotli
// decode included) and the URL parser on the web-platform-tests inputs.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "content/assets.h"
#include "content/local_scheme.h"
#include "lone_surrogates.h"
#include "url/url.h"

namespace {

// The asset table is built once, before the loop, so only answer() is timed. DoNotOptimize keeps
// the compiler from dropping a response that nobody reads.
void local_scheme_index(benchmark::State& state) {
  const auto table = quinar::content::embedded_assets();
  for (auto _ : state) {
    auto response = quinar::content::answer(table, "quinar", "quinar://localhost/index.html", "quinar://localhost");
    benchmark::DoNotOptimize(response.body.data());
  }
}
BENCHMARK(local_scheme_index)->Unit(benchmark::kMicrosecond);

struct Case {
  std::string input;
  std::optional<quinar::url::Url> base;
  // Tells a case without a base from one whose base did not parse: base is empty in both, but
  // url_parse_wpt skips only the second.
  bool has_base = false;
};

// Lone surrogates are replaced in the raw text first, because nlohmann::json rejects them and one
// would fail the whole parse. A null base counts as none.
std::vector<Case> wpt_cases() {
  std::ifstream file(QUINAR_WPT_URL_DATA);
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const auto data = nlohmann::json::parse(quinar::url::testing::replace_lone_surrogates(text));
  std::vector<Case> cases;
  for (const auto& entry : data) {
    if (!entry.is_object()) continue;  // comments
    Case c;
    c.input = entry.at("input").get<std::string>();
    if (entry.contains("base") && entry.at("base").is_string()) {
      c.has_base = true;
      c.base = quinar::url::parse(entry.at("base").get<std::string>());
    }
    cases.push_back(std::move(c));
  }
  return cases;
}

void url_parse_wpt(benchmark::State& state) {
  // Static, since the library may call this function several times to settle its iteration count:
  // the cases are loaded once, outside the timed loop.
  static const std::vector<Case> cases = wpt_cases();
  for (auto _ : state) {
    for (const auto& c : cases) {
      if (c.has_base && !c.base) continue;  // an unparsable base fails before the input
      auto parsed = quinar::url::parse(c.input, c.base ? &*c.base : nullptr);
      benchmark::DoNotOptimize(parsed);
    }
  }
  state.counters["urls"] = double(cases.size());
  // The count is scaled by the iterations, divided by the time, then inverted: 800 cases at 400 µs
  // a pass give 5e-7 s each.
  state.counters["s_per_url"] = benchmark::Counter(
      double(cases.size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(cases.size()));
}
BENCHMARK(url_parse_wpt)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
