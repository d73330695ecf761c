// The update merge into a large dictionary with an index on Key against the same merge without it,
// side by side in one run: build/bench/bench_index [--rows N] [--repeat N]
//
// Makes two dictionaries of N rows (1,000,000 by default) that differ only in the index, and update
// files of 1,000 and 100,000 new rows; each merge runs on a fresh copy. Prints the best time of each
// and the ratio indexed / plain. Passes or fails nothing.

#include "config/Configuration.h"
#include "dictionary/Merge.h"
#include "jet/Database.h"

#include <QString>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <utility>

namespace {

const std::string kPassword = "bench-index-password";

std::string makeDictionary(const std::string& path, long rows, long first, bool indexed)
{
    jet::TableSpec spec{"astro",
                        {{"Key", jet::ColumnType::Text, 255},
                         {"Link", jet::ColumnType::Text, 255},
                         {"Names", jet::ColumnType::Text, 255}},
                        {}};
    spec.columns[0].indexed = indexed;
    std::filesystem::remove(path);
    auto made = jet::createDatabase(path, jet::Version::Jet4, kPassword, {spec});
    if (!made)
        return made.error().message;
    auto db = jet::Database::open(path, kPassword, jet::OpenMode::ReadWrite);
    if (!db)
        return db.error().message;
    jet::Table* table = (*db)->table("astro").value();
    for (long i = first; i < first + rows; ++i) {
        // Keys in no particular order, as terms arrive in an update.
        const long k = (i * 7919) % (first + rows + 7919);
        auto done = table->append({"Term " + std::to_string(k),
                                   "https://example.org/terms/" + std::to_string(i), std::string("astro")});
        if (!done)
            return done.error().message;
    }
    auto committed = (*db)->commit();
    return committed ? std::string() : committed.error().message;
}

double seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// A fresh copy of dictionary at work, on disk before the clock starts, so that no merge pays for
// writing out the copy made for it or for the merge before.
void freshCopy(const std::string& dictionary, const std::string& work)
{
    std::filesystem::copy_file(dictionary, work, std::filesystem::copy_options::overwrite_existing);
    ::sync();
}

// One merge of update into work; the seconds it took.
double mergeOnce(const std::string& update, const std::string& work, long expected)
{
    const auto start = std::chrono::steady_clock::now();
    const auto outcome = dictionary::MergeUpdate(QString::fromStdString(update), QString::fromStdString(work));
    const double took = seconds(start);
    if (!outcome || outcome.value().added != expected) {
        std::fprintf(stderr, "bench_index: the merge did not add %ld rows: %s\n", expected,
                     outcome ? "wrong count" : outcome.error().message.c_str());
        std::exit(2);
    }
    return took;
}

// The best of `repeat` merges of update into fresh copies of each dictionary, taken in turns so
// that the machine's ups and downs fall on both alike.
std::pair<double, double> mergeTimes(const std::string& plain, const std::string& indexed,
                                     const std::string& update, const std::string& work, int repeat,
                                     long expected)
{
    double bestPlain = 1e30, bestIndexed = 1e30;
    for (int r = 0; r < repeat; ++r) {
        freshCopy(plain, work);
        bestPlain = std::min(bestPlain, mergeOnce(update, work, expected));
        freshCopy(indexed, work);
        bestIndexed = std::min(bestIndexed, mergeOnce(update, work, expected));
    }
    return {bestPlain, bestIndexed};
}

} // namespace

int main(int argc, char** argv)
{
    long rows = 1000000;
    int repeat = 5;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string arg = argv[i];
        if (arg == "--rows")
            rows = std::atol(argv[i + 1]);
        else if (arg == "--repeat")
            repeat = std::atoi(argv[i + 1]);
    }
    const std::string dir =
        (std::filesystem::temp_directory_path() / ("bench_index." + std::to_string(getpid()))).string();
    std::filesystem::create_directories(dir);
    config::Configuration configuration = config::Configuration::defaults(dir);
    configuration.DatabasePassword = kPassword;
    config::set(configuration);
    const std::string plain = dir + "/plain.dll", indexed = dir + "/indexed.dll";
    const auto made = std::chrono::steady_clock::now();
    for (const auto& [path, index] : {std::pair{plain, false}, std::pair{indexed, true}}) {
        if (auto error = makeDictionary(path, rows, 0, index); !error.empty()) {
            std::fprintf(stderr, "bench_index: %s\n", error.c_str());
            return 2;
        }
    }
    // The commit writes the whole file, so the index's pages weigh on every merge.
    std::printf("dictionaries of %ld rows made in %.1f s: %.0f MB without the index, %.0f MB with it\n", rows,
                seconds(made), double(std::filesystem::file_size(plain)) / 1e6,
                double(std::filesystem::file_size(indexed)) / 1e6);

    std::printf("%-28s %12s %12s %8s %6s\n", "merge", "no index s", "index s", "ratio", "goal");
    for (const auto& [count, goal] : {std::pair{1000L, 1.5}, std::pair{100000L, 2.0}}) {
        const std::string update = dir + "/update" + std::to_string(count) + ".dll";
        if (auto error = makeDictionary(update, count, rows, false); !error.empty()) {
            std::fprintf(stderr, "bench_index: %s\n", error.c_str());
            return 2;
        }
        const auto [without, with] = mergeTimes(plain, indexed, update, dir + "/work.dll", repeat, count);
        const std::string name = std::to_string(count) + " rows into " + std::to_string(rows);
        std::printf("%-28s %12.3f %12.3f %7.2fx %5.1fx\n", name.c_str(), without, with, with / without, goal);
    }
    if (!std::getenv("BENCH_INDEX_KEEP"))
        std::filesystem::remove_all(dir);
    else
        std::printf("kept %s\n", dir.c_str());
    return 0;
}
