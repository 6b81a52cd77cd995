// Ratios between benchmarks of one run, read from medians: a console reporter that remembers each
// benchmark's rate (items or bytes per second), from the median aggregate when there are
// repetitions, else from the single run.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

class MedianRateReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            if (!median && r.run_type != Run::RT_Iteration) continue;
            auto it = r.counters.find("items_per_second");
            if (it == r.counters.end()) it = r.counters.find("bytes_per_second");
            if (it == r.counters.end() || it->second.value <= 0) continue;
            const std::string name = r.run_name.str();
            if (median || !medians_.count(name)) rates_[name] = it->second.value;
            if (median) medians_.insert(name);
        }
    }
    // Items (or bytes) per second of a benchmark by its run name ("BM_Fix64Mul/1000"); 0 when absent.
    double Rate(const std::string& name) const {
        auto it = rates_.find(name);
        return it == rates_.end() ? 0 : it->second;
    }
    double NsPerItem(const std::string& name) const {
        double r = Rate(name);
        return r > 0 ? 1e9 / r : 0;
    }
    // Prints the time per item of both and their ratio (ours / reference).
    void PrintTimeRatio(const std::string& what, const std::string& ours, const std::string& reference) const {
        double a = NsPerItem(ours), b = NsPerItem(reference);
        if (a > 0 && b > 0) std::printf("%-36s %8.2f ns / %8.2f ns = %6.2f x\n", what.c_str(), a, b, a / b);
    }

private:
    std::map<std::string, double> rates_;
    std::set<std::string> medians_;
};
