// SPDX-License-Identifier: MIT
// Looking message numbers up: the table's index of 65,536 slots (msgfind) against a sorted
// vector with a binary search and against the walk of the list, for tables of a few hundred to
// all 65,536 numbers. The numbers looked up are the table's own, in random order, so that every
// look-up finds its text and no two follow one pattern the processor could learn.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/msglist.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr size_t kLookUps = 1 << 16;

struct Fixture {
    MessageTable table;
    std::vector<uint16_t> numbers;  // kLookUps numbers of the table, in random order

    explicit Fixture(int entries) {
        std::vector<uint16_t> all(65536);
        for (size_t i = 0; i < all.size(); ++i)
            all[i] = static_cast<uint16_t>(i);
        std::mt19937 random(12345);
        std::shuffle(all.begin(), all.end(), random);
        all.resize(static_cast<size_t>(entries));

        std::string header;
        char line[80];
        for (uint16_t id : all) {
            std::snprintf(line, sizeof line, "#define M_%u 0x%X /* Message %u */\n", id, id, id);
            header += line;
        }
        const testing_support::TempDir dir;
        msgread(table, dir.write("m.h", header).c_str());

        std::uniform_int_distribution<size_t> pick(0, all.size() - 1);
        for (size_t i = 0; i < kLookUps; ++i)
            numbers.push_back(all[pick(random)]);
    }
};

// The rival index: the entries as (number, text) pairs sorted by number.
class SortedIndex {
  public:
    explicit SortedIndex(const MessageTable& table) {
        for (const msgdef* m = table.First(); m != nullptr; m = m->next)
            entries_.emplace_back(m->id, m->text);
        std::sort(entries_.begin(), entries_.end());
    }
    const char* Find(uint16_t id) const {
        auto at = std::lower_bound(entries_.begin(), entries_.end(), id,
                                   [](const auto& entry, uint16_t n) { return entry.first < n; });
        return at != entries_.end() && at->first == id ? at->second : nullptr;
    }

  private:
    std::vector<std::pair<uint16_t, const char*>> entries_;
};

const char* walk(const MessageTable& table, uint16_t id) {
    for (const msgdef* m = table.First(); m != nullptr; m = m->next)
        if (m->id == id) return m->text;
    return nullptr;
}

template <typename Find>
void run(benchmark::State& state, const Fixture& fixture, Find find) {
    size_t found = 0;
    for (auto _ : state) {
        for (uint16_t id : fixture.numbers)
            found += find(id) != nullptr;
        benchmark::DoNotOptimize(found);
    }
    if (found != state.iterations() * kLookUps) state.SkipWithError("a number was not found");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kLookUps));
}

// Arg: entries in the table.
void BM_MsgfindSlots(benchmark::State& state) {
    const Fixture fixture(static_cast<int>(state.range(0)));
    run(state, fixture, [&](uint16_t id) { return msgfind(fixture.table, id); });
}
BENCHMARK(BM_MsgfindSlots)->Arg(300)->Arg(5000)->Arg(65536);

void BM_MsgfindSortedVector(benchmark::State& state) {
    const Fixture fixture(static_cast<int>(state.range(0)));
    const SortedIndex index(fixture.table);
    run(state, fixture, [&](uint16_t id) { return index.Find(id); });
}
BENCHMARK(BM_MsgfindSortedVector)->Arg(300)->Arg(5000)->Arg(65536);

void BM_MsgfindListWalk(benchmark::State& state) {
    const Fixture fixture(static_cast<int>(state.range(0)));
    run(state, fixture, [&](uint16_t id) { return walk(fixture.table, id); });
}
BENCHMARK(BM_MsgfindListWalk)->Arg(300)->Arg(5000);

}  // namespace
