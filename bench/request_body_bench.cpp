#include <benchmark/benchmark.h>

#include <string>

#include "json/json.h"

namespace {

// A batch body of 10,000 items, each an object with a nested object, as the batch writes send.
const std::string& batch_body() {
  static const std::string body = [] {
    std::string out = R"({"workspaceId":"w-1","items":[)";
    for (int i = 0; i < 10'000; ++i) {
      if (i != 0) out += ',';
      out += R"({"fileId":)" + std::to_string(i) + R"(,"propertyId":"p-)" + std::to_string(i % 40) +
             R"(","value":{"kind":"text","text":"value number )" + std::to_string(i) + R"("}})";
    }
    out += "]}";
    return out;
  }();
  return body;
}

// The parse that keeps a repeated key's later value: the peer.
void BM_ParseBatchBodyKeepingRepeatedKeys(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(quorex::json::parse(batch_body()));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * batch_body().size()));
}
BENCHMARK(BM_ParseBatchBodyKeepingRepeatedKeys)->Unit(benchmark::kMillisecond);

// The command body's parse, which refuses a repeated key.
void BM_ParseBatchBodyRefusingRepeatedKeys(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(quorex::json::parse_request_body(batch_body()));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * batch_body().size()));
}
BENCHMARK(BM_ParseBatchBodyRefusingRepeatedKeys)->Unit(benchmark::kMillisecond);

}  // namespace
