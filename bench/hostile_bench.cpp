// The files of ../shared/hostile (and its folders) through the dispatcher as the viewer asks for them: one benchmark per
// file, each iteration opening it, asking every page's SVG, geometry and geomBin and the texts, each
// answer written out as tavro-ipc writes it, then saving it as DWFx.
// slowest_ms is the longest single command, the figure that must stay within two seconds, and
// open_ms, svg_ms, geometry_ms, geomBin_ms, texts_ms, dwfx_ms the longest of each; slowest_cpu_ms the most CPU time
// (all threads) one command took, which a loaded machine disturbs far less than wall time.
// With TAVRO_BENCH_ONCE set (scripts/bench --once) each file's per-sheet commands run on its first,
// middle and last sheets only: enough to show the benchmark still runs, not to measure.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "app/dispatch/dispatcher.hpp"
#include "core/support/json.hpp"
#include "peak_memory.hpp"
#include "tools/fixtures/scratch_dir.hpp"

namespace {

namespace fs = std::filesystem;
using tavro::Json;
using tavro::app::CommandAnswer;

struct Host {
  std::shared_ptr<tavro::app::AppState> state = std::make_shared<tavro::app::AppState>();
  tavro::app::Dispatcher dispatcher{state, {}};
  double slowest_ms = 0;
  double slowest_cpu_ms = 0;
  std::map<std::string, double> slowest_by_command;

  static double cpu_ms() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
  }

  CommandAnswer call(const std::string& command, const Json& args) {
    const double cpu_start = cpu_ms();
    const auto start = std::chrono::steady_clock::now();
    std::promise<CommandAnswer> answer;
    auto future = answer.get_future();
    dispatcher.dispatch_in_pieces(command, tavro::dump_json(args),
                                  [&answer](CommandAnswer a) { answer.set_value(std::move(a)); });
    CommandAnswer result = future.get();
    // Written as tavro-ipc writes it, to nowhere.
    if (result.json_pieces) result.json_pieces([](std::string_view) {});
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    slowest_ms = std::max(slowest_ms, took.count());
    double& of_command = slowest_by_command[command];
    of_command = std::max(of_command, took.count());
    slowest_cpu_ms = std::max(slowest_cpu_ms, cpu_ms() - cpu_start);
    return result;
  }
};

// The sheets whose SVG and geometry a run asks for.
std::set<std::size_t> sheets_to_ask(std::size_t pages) {
  if (pages == 0) return {};
  static const bool once = std::getenv("TAVRO_BENCH_ONCE") != nullptr;
  if (once) return {0, pages / 2, pages - 1};
  std::set<std::size_t> all;
  for (std::size_t page = 0; page < pages; ++page) all.insert(all.end(), page);
  return all;
}

void every_command(const fs::path& file, benchmark::State& state) {
  double slowest = 0, slowest_cpu = 0;
  std::map<std::string, double> by_command;
  tavro::bench::reset_peak_memory();
  for (auto _ : state) {
    Host host;
    auto keep_slowest = [&] {
      slowest = std::max(slowest, host.slowest_ms);
      slowest_cpu = std::max(slowest_cpu, host.slowest_cpu_ms);
      for (const auto& [command, ms] : host.slowest_by_command) by_command[command] = std::max(by_command[command], ms);
    };
    const CommandAnswer opened = host.call("open_file", {{"path", file.string()}});
    if (opened.kind != CommandAnswer::Kind::Json) {
      keep_slowest();
      continue;
    }
    const auto info = tavro::parse_json_strict(opened.json);
    const std::string id = (*info)["id"];
    const std::size_t pages = (*info)["page_count"];
    for (const std::size_t page : sheets_to_ask(pages)) {
      host.call("get_page_svg", {{"docId", id}, {"pageIndex", page}});
      host.call("get_page_geometry", {{"docId", id}, {"pageIndex", page}, {"tolerance", 0}});
      host.call("get_page_geometry_bin", {{"docId", id}, {"pageIndex", page}, {"tolerance", 0.5}});
    }
    host.call("get_page_texts", {{"docId", id}});
    tavro::fixtures::ScratchDir dir;
    host.call("save_as_dwfx", {{"docId", id}, {"outputPath", (dir.path() / "out.dwfx").string()}});
    keep_slowest();
  }
  state.counters["slowest_ms"] = slowest;
  state.counters["slowest_cpu_ms"] = slowest_cpu;
  const std::pair<const char*, const char*> shown[] = {{"open_file", "open_ms"},
                                                       {"get_page_svg", "svg_ms"},
                                                       {"get_page_geometry", "geometry_ms"},
                                                       {"get_page_geometry_bin", "geomBin_ms"},
                                                       {"get_page_texts", "texts_ms"},
                                                       {"save_as_dwfx", "dwfx_ms"}};
  for (const auto& [command, counter] : shown) state.counters[counter] = by_command[command];
  state.counters["peak_MiB"] = tavro::bench::peak_memory_mib();
}

const bool registered = [] {
  const fs::path dir = fs::path(TAVRO_REAL_FILES_DIR) / ".." / "hostile";
  std::error_code error;
  for (const auto& entry : fs::recursive_directory_iterator(dir, error)) {
    const std::string name = fs::relative(entry.path(), dir).string();
    if (!entry.is_regular_file() || name.ends_with(".md")) continue;
    benchmark::RegisterBenchmark(("BM_Hostile/" + name).c_str(),
                                 [path = entry.path()](benchmark::State& state) { every_command(path, state); })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->UseRealTime();
  }
  return true;
}();

}  // namespace
