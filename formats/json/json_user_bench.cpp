// The JSON parse timed as a user of the library would time it, outside any
// benchmark framework: the same documents as json_benchmark, parsed and freed
// by ours and by cJSON in alternating rounds of one process, the median of
// each side printed with the ratio. Usage: json_user_bench [rounds].
#include <cjson/cJSON.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "json.h"
#include "json_bench_docs.hpp"

namespace {

template <typename F>
double segundos(F&& f) {
  const auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double mediana(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int rodadas = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;
  std::printf("%-16s %12s %12s %8s\n", "document", "ours ms", "cJSON ms", "ratio");
  for (int d = 0; d < 3; ++d) {
    const std::string& doc = yvjsonbench::documento(d);
    std::vector<double> nosso, par;
    for (int r = 0; r < rodadas; ++r) {
      auto y = [&] { YJSON_destroi(YJSON_parse_string(doc.c_str())); };
      if (r % 2 == 0) nosso.push_back(segundos(y));
      par.push_back(segundos([&] { cJSON_Delete(cJSON_Parse(doc.c_str())); }));
      if (r % 2 != 0) nosso.push_back(segundos(y));
    }
    const double a = mediana(nosso), b = mediana(par);
    std::printf("%-16s %12.2f %12.2f %8.2f\n", yvjsonbench::kNomes[d], a * 1e3, b * 1e3, a / b);
  }
  return 0;
}
