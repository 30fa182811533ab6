// SPDX-License-Identifier: MIT
// The filters' cost per row: one pattern, five filters, and glibc regexec as the reference.
#include <benchmark/benchmark.h>
#include <locale.h>
#include <regex.h>

#include <string>
#include <vector>

#include "config/regex.h"

namespace {

const std::vector<std::string>& rows() {
    // 40-byte rows like the list shows them; one in eight holds a match.
    static const std::vector<std::string> all = [] {
        std::vector<std::string> r;
        for (int i = 0; i < 64; ++i) {
            std::string row = "\xC2\xBB  Sensor " + std::to_string(i) + " temperature 21.5 ok ";
            if (i % 8 == 0) row += "ERROR";
            row.resize(40, '.');
            r.push_back(row);
        }
        return r;
    }();
    return all;
}

const char* const kFive[] = {"err(or)?|fail", "timeout", "^\xC2\xBB +boot", "[0-9]{4,}",
                             "warn(ing)?"};

void BM_OnePattern(benchmark::State& state) {
    Regex regex;
    regex.Compile("err(or)?|fail");
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(regex.Search(rows()[i++ % rows().size()]));
}
BENCHMARK(BM_OnePattern);

void BM_FiveFilters(benchmark::State& state) {
    Regex filters[5];
    for (int f = 0; f < 5; ++f)
        filters[f].Compile(kFive[f]);
    size_t i = 0;
    for (auto _ : state) {
        const std::string& row = rows()[i++ % rows().size()];
        for (const Regex& filter : filters) {
            if (filter.Search(row)) break;
        }
    }
}
BENCHMARK(BM_FiveFilters);

void BM_GlibcOnePatternUtf8Locale(benchmark::State& state) {
    locale_t utf8 = newlocale(LC_ALL_MASK, "C.UTF-8", nullptr);
    locale_t previous = uselocale(utf8);
    regex_t regex;
    regcomp(&regex, "err(or)?|fail", REG_EXTENDED | REG_ICASE | REG_NOSUB);
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            regexec(&regex, rows()[i++ % rows().size()].c_str(), 0, nullptr, 0));
    regfree(&regex);
    uselocale(previous);
    freelocale(utf8);
}
BENCHMARK(BM_GlibcOnePatternUtf8Locale);

void BM_Compile(benchmark::State& state) {
    for (auto _ : state) {
        Regex regex;
        benchmark::DoNotOptimize(regex.Compile("err(or)?|fail|[[:digit:]]{3,}"));
    }
}
BENCHMARK(BM_Compile);

}  // namespace
