#include "platform/http/MetricsText.h"

#include <cmath>
#include <cstdio>

#include "platform/http/Number.h"

namespace platform::http {

void MetricsText::Family(std::string_view name, std::string_view type, std::string_view help)
{
    text.append("# HELP ").append(name).append(" ");
    // HELP text escapes only the backslash and the line end.
    for (const char c : help) {
        if (c == '\\')
            text.append("\\\\");
        else if (c == '\n')
            text.append("\\n");
        else
            text.push_back(c);
    }
    text.append("\n# TYPE ").append(name).append(" ").append(type).append("\n");
}

void MetricsText::Sample(std::string_view name, double value, std::initializer_list<Label> labels)
{
    text.append(name);
    if (labels.size() > 0) {
        text.push_back('{');
        bool first = true;
        for (const Label& label : labels) {
            if (!first)
                text.push_back(',');
            first = false;
            text.append(label.first).append("=\"");
            AppendLabelValue(label.second);
            text.push_back('"');
        }
        text.push_back('}');
    }
    text.push_back(' ');
    AppendValue(value);
    text.push_back('\n');
}

void MetricsText::Histogram(std::string_view name, const double* bounds, const unsigned long long* counts,
                            int bucketCount, unsigned long long total, double sum)
{
    const std::string bucket = std::string(name) + "_bucket";
    char bound[32];
    for (int i = 0; i < bucketCount; ++i) {
        std::snprintf(bound, sizeof bound, "%g", bounds[i]);
        Sample(bucket, static_cast<double>(counts[i]), {{"le", bound}});
    }
    Sample(bucket, static_cast<double>(total), {{"le", "+Inf"}});
    Sample(std::string(name) + "_sum", sum);
    Sample(std::string(name) + "_count", static_cast<double>(total));
}

void MetricsText::AppendLabelValue(std::string_view value)
{
    for (const char c : value) {
        if (c == '\\')
            text.append("\\\\");
        else if (c == '"')
            text.append("\\\"");
        else if (c == '\n')
            text.append("\\n");
        else
            text.push_back(c);
    }
}

void MetricsText::AppendValue(double value)
{
    if (std::isnan(value)) {
        text.append("NaN");
        return;
    }
    if (std::isinf(value)) {
        text.append(value > 0 ? "+Inf" : "-Inf");
        return;
    }
    AppendNumber(&text, value);
}

} // namespace platform::http
