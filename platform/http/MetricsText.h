// Prometheus's text exposition format (version 0.0.4): a family's HELP and
// TYPE lines, then its samples, values in base units.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace platform::http {

inline constexpr const char* kMetricsContentType = "text/plain; version=0.0.4; charset=utf-8";

using Label = std::pair<std::string_view, std::string_view>;

class MetricsText {
public:
    // `type`: counter, gauge, histogram. Every sample of the family follows.
    void Family(std::string_view name, std::string_view type, std::string_view help);
    void Sample(std::string_view name, double value, std::initializer_list<Label> labels = {});
    // Cumulative `counts` of the upper `bounds` (seconds or other base
    // units), then +Inf holding `total`; the sum and count lines follow.
    void Histogram(std::string_view name, const double* bounds, const unsigned long long* counts, int bucketCount,
                   unsigned long long total, double sum);

    const std::string& Text() const { return text; }

private:
    void AppendLabelValue(std::string_view value);
    void AppendValue(double value);

    std::string text;
};

} // namespace platform::http
