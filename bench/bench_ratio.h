// Ratios between benchmarks of one run, read from medians: a console reporter that remembers each
// benchmark's rate (the median aggregate when there are repetitions, else the single run).
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

class MedianRatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            if (!median && r.run_type != Run::RT_Iteration) continue;
            std::string name = r.run_name.str();
            if (!median && medians_.count(name)) continue;
            double perItem = r.GetAdjustedRealTime();
            auto it = r.counters.find("items_per_second");
            if (it != r.counters.end() && it->second.value > 0) perItem = 1e9 / it->second.value;
            ns_[name] = perItem;
            if (median) medians_[name] = true;
        }
    }
    // Nanoseconds per item of a benchmark (by its run name, e.g. "BM_Fix64Mul/1000"), 0 when absent.
    double NsPerItem(const std::string& name) const {
        auto it = ns_.find(name);
        return it == ns_.end() ? 0 : it->second;
    }
    void PrintRatio(const std::string& what, const std::string& ours, const std::string& reference) const {
        double a = NsPerItem(ours), b = NsPerItem(reference);
        if (a > 0 && b > 0) std::printf("%-36s %8.2f ns / %8.2f ns = %6.2f x\n", what.c_str(), a, b, a / b);
    }

private:
    std::map<std::string, double> ns_;
    std::map<std::string, bool> medians_;
};
