/*
 * Compares the complete output of the metrics and JSON writers with the expected text, byte for
 * byte, so that separators, line ends and escapes are all covered. Both writers gather their text
 * across calls, and the order of the calls is the order of the output.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/http/JsonText.h"
#include "platform/http/MetricsText.h"

TEST(MetricsText, FamiliesSamplesAndEscapedLabels)
{
    platform::http::MetricsText metrics;
    // Help text has its backslash and line end escaped. Label values, as in the second sample
    // below, have their quotes escaped as well.
    metrics.Family("x_total", "counter", "Things, with a \\ and\na line end.");
    metrics.Sample("x_total", 3);
    metrics.Sample("x_total", 0.25, {{"name", "a \"quoted\" \\ name\n"}, {"role", "mic"}});
    metrics.Sample("x_total", INFINITY);
    EXPECT_EQ(metrics.Text(), "# HELP x_total Things, with a \\\\ and\\na line end.\n"
                              "# TYPE x_total counter\n"
                              "x_total 3\n"
                              "x_total{name=\"a \\\"quoted\\\" \\\\ name\\n\",role=\"mic\"} 0.25\n"
                              "x_total +Inf\n");
}

TEST(MetricsText, HistogramBucketsEndInInfinityWithSumAndCount)
{
    platform::http::MetricsText metrics;
    const double bounds[] = {0.005, 1};
    // The counts are cumulative: 7 waits took up to 0.005 s and 9 up to 1 s. The total of 10
    // passed below becomes the "+Inf" bucket, so one wait was longer than the last bound.
    const unsigned long long counts[] = {7, 9};
    metrics.Histogram("wait_seconds", bounds, counts, 2, 10, 4.5);
    EXPECT_EQ(metrics.Text(), "wait_seconds_bucket{le=\"0.005\"} 7\n"
                              "wait_seconds_bucket{le=\"1\"} 9\n"
                              "wait_seconds_bucket{le=\"+Inf\"} 10\n"
                              "wait_seconds_sum 4.5\n"
                              "wait_seconds_count 10\n");
}

TEST(JsonText, NestingCommasAndEscapes)
{
    platform::http::JsonText json;
    json.BeginObject().Key("a").Number(1).Key("list").BeginArray().Number(0.5).String("x").Null().BeginObject();
    json.EndObject().EndArray().Key("text").String("quote \" back \\ line\n tab\t bell\x07 del\x7f");
    // A time of 0 and a number that is NaN are both written as null, because JSON has no NaN.
    json.Key("when").Time(0).Key("at").Time(1700000000123).Key("bad").Number(NAN).Key("yes").Bool(true).EndObject();
    EXPECT_EQ(json.Text(), "{\"a\":1,\"list\":[0.5,\"x\",null,{}],"
                           "\"text\":\"quote \\\" back \\\\ line\\n tab\\u0009 bell\\u0007 del\\u007f\","
                           "\"when\":null,\"at\":1700000000123,\"bad\":null,\"yes\":true}");
}

TEST(JsonText, BytesThatAreNotUtf8BecomeReplacementCharacters)
{
    // Valid UTF-8 passes unchanged, and each byte that belongs to no valid character becomes one
    // U+FFFD (ef bf bd). The cut character has two such bytes and the encoded surrogate three, so
    // they give two and three replacements.
    const struct {
        std::string bytes;
        std::string written;
    } cases[] = {
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8c\xb3", "\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8c\xb3\""},
        {"Latin-1 caf\xe9.png", "\"Latin-1 caf\xef\xbf\xbd.png\""},
        {"cut \xe2\x82", "\"cut \xef\xbf\xbd\xef\xbf\xbd\""},
        {"overlong \xc0\xaf", "\"overlong \xef\xbf\xbd\xef\xbf\xbd\""},
        {"surrogate \xed\xa0\x80", "\"surrogate \xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\""},
    };
    for (const auto& c : cases) {
        std::string out;
        platform::http::AppendJsonString(&out, c.bytes);
        EXPECT_EQ(out, c.written) << c.bytes;
    }
}
