#include "app/models/iso_time.h"

#include <gtest/gtest.h>

namespace {

TEST(IsoTime, Format) {
    const QDate d(2024, 1, 2);
    EXPECT_EQ(formatIsoTime(QDateTime(d, QTime(3, 4, 5, 6), Qt::LocalTime)),
              "2024-01-02T03:04:05.006");
    EXPECT_EQ(formatIsoTime(QDateTime(d, QTime(3, 4, 5), Qt::UTC)), "2024-01-02T03:04:05.000Z");
    EXPECT_EQ(formatIsoTime(QDateTime(QDate(987, 11, 30), QTime(23, 0), Qt::LocalTime)),
              "0987-11-30T23:00:00.000");
}

TEST(IsoTime, Parse) {
    const QDate d(2024, 1, 2);
    const struct {
        const char* text;
        std::optional<QDateTime> expected;
    } cases[] = {
        {"2024-01-02T03:04:05.006", QDateTime(d, QTime(3, 4, 5, 6), Qt::LocalTime)},
        {"2024-01-02T03:04:05.006789", QDateTime(d, QTime(3, 4, 5, 6), Qt::LocalTime)},
        {"2024-01-02T03:04:05.5", QDateTime(d, QTime(3, 4, 5, 500), Qt::LocalTime)},
        {"2024-01-02T03:04:05Z", QDateTime(d, QTime(3, 4, 5), Qt::UTC)},
        {"2024-01-02t03:04:05.123z", QDateTime(d, QTime(3, 4, 5, 123), Qt::UTC)},
        {"2024-01-02T03:04:05+02:00", QDateTime(d, QTime(1, 4, 5), Qt::UTC)},
        {"2024-01-02T03:04:05-0130", QDateTime(d, QTime(4, 34, 5), Qt::UTC)},
        {"2024-01-02 03:04", QDateTime(d, QTime(3, 4), Qt::LocalTime)},
        {"20240102T030405", QDateTime(d, QTime(3, 4, 5), Qt::LocalTime)},
        {"2024-01-02", QDateTime(d, QTime(0, 0), Qt::LocalTime)},
        {"", std::nullopt},
        {"no date", std::nullopt},
        {"2024-13-02T03:04:05", std::nullopt},
        {"2024-02-30", std::nullopt},
        {"2024-01-02T25:00:00", std::nullopt},
        {"2024-01-02T03:04:05+02:99", std::nullopt},
        {"2024-01-02T03:04:05 junk", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto parsed = parseIsoTime(QString::fromLatin1(c.text));
        EXPECT_EQ(parsed.has_value(), c.expected.has_value()) << c.text;
        if (parsed && c.expected) {
            EXPECT_EQ(*parsed, *c.expected) << c.text;
            EXPECT_EQ(parsed->timeSpec(), c.expected->timeSpec()) << c.text;
        }
    }
}

TEST(IsoTime, FormattedTextParsesBack) {
    for (const QDateTime& t : {QDateTime(QDate(2024, 6, 1), QTime(12, 30, 1, 250), Qt::LocalTime),
                               QDateTime(QDate(2024, 6, 1), QTime(12, 30, 1, 250), Qt::UTC)}) {
        EXPECT_EQ(parseIsoTime(formatIsoTime(t)), t);
    }
}

}  // namespace
