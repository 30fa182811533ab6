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

// The viewer's benchmarks' five filters, which look for words only.
const char* const kFiveWords[] = {"error|crc", "warning", "heap", "\xC2\xBB +step", "timeout"};

struct FiveFilters {
    // arg 0: kFive; 1: kFiveWords.
    explicit FiveFilters(int64_t arg) {
        const char* const* five = arg == 0 ? kFive : kFiveWords;
        for (int f = 0; f < 5; ++f) {
            filters[f].Compile(five[f]);
            any += (f == 0 ? "(" : "|(") + std::string(five[f]) + ")";
        }
        alternation.Compile(any);
    }
    // Searched filter by filter until one matches, as the list's colours are found.
    bool InTurn(const std::string& row) const {
        for (const Regex& filter : filters) {
            if (filter.Search(row)) return true;
        }
        return false;
    }
    Regex filters[5];
    std::string any;
    Regex alternation;  // all five as one: tells only whether any matches
};

// arg 0: the five filters above; 1: the five words.
void BM_FiveFilters(benchmark::State& state) {
    const FiveFilters five(state.range(0));
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(five.InTurn(rows()[i++ % rows().size()]));
}
BENCHMARK(BM_FiveFilters)->Arg(0)->Arg(1);

// The same behind one alternation of all five: a row it passes is then searched filter by
// filter for the first that matches.
void BM_FiveFiltersBehindOneAlternation(benchmark::State& state) {
    const FiveFilters five(state.range(0));
    size_t i = 0;
    for (auto _ : state) {
        const std::string& row = rows()[i++ % rows().size()];
        benchmark::DoNotOptimize(five.alternation.Search(row) && five.InTurn(row));
    }
}
BENCHMARK(BM_FiveFiltersBehindOneAlternation)->Arg(0)->Arg(1);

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
