/*
 * Tests the live player's programme panel. The free functions are checked first with fixed times:
 * the clock text, the share of a programme already elapsed, the guide stream id taken from a live
 * address, and whether a guide answer has gone stale. Then a fixture replaces the guide provider
 * with a coroutine that answers from tables keyed by stream id and records each key it is asked
 * for. Panel tests call setChannel and wait for the panel to settle, then check its texts, its
 * progress and the exact list of requests.
 */
#include "app/screens/live_player/programme_panel.h"

#include <gtest/gtest.h>

#include <QTimeZone>

#include "app/providers/catalogue_providers.h"
#include "tests/support/run_task.h"
#include "kit/state/container.h"

using kit::testing::waitUntil;
using live_player::ProgrammePanel;

namespace {

// Built in local time on one fixed day, so the cases differ only by clock time.
QDateTime at(int hour, int minute) {
    return QDateTime(QDate(2026, 3, 1), QTime(hour, minute));
}

// The address follows the live pattern with user and password segments, so the id becomes the
// guide stream id: "101" gives ".../101.ts" and then "101".
Channel xtreamChannel(const QString& name, const QString& id) {
    Channel c;
    c.name = name;
    c.url = QStringLiteral("http://panel.test:8080/live/user/pass/%1.ts").arg(id);
    return c;
}

}  // namespace

// Both midnight and noon read 12, and single-digit hours get no padding, while minutes always take
// two digits.
TEST(ProgrammeTexts, TimesAreTwelveHourWithoutALeadingZero) {
    const std::pair<QDateTime, const char*> cases[] = {
        {at(0, 5), "12:05 AM"}, {at(12, 0), "12:00 PM"}, {at(13, 7), "1:07 PM"},
        {at(9, 30), "9:30 AM"}, {at(23, 59), "11:59 PM"}, {at(11, 0), "11:00 AM"},
    };
    for (const auto& [time, text] : cases) EXPECT_EQ(live_player::formatTime(time), text) << text;
}

// Fifteen minutes into an hour gives 0.25; before the start the result clamps to 0 and after the
// stop it clamps to 1.
TEST(ProgrammeTexts, ProgressIsTheElapsedShareClampedAndZeroForAnInstant) {
    const EpgProgram hour{"News", at(10, 0), at(11, 0)};
    EXPECT_DOUBLE_EQ(live_player::programmeProgress(hour, at(10, 15)), 0.25);
    EXPECT_DOUBLE_EQ(live_player::programmeProgress(hour, at(9, 0)), 0.0);
    EXPECT_DOUBLE_EQ(live_player::programmeProgress(hour, at(12, 0)), 1.0);
    // A programme under a second long, and one whose stop comes before its start, both give 0
    // rather than a division by a zero or negative span.
    const EpgProgram instant{"Blip", at(10, 0), at(10, 0).addMSecs(900)};
    EXPECT_DOUBLE_EQ(live_player::programmeProgress(instant, at(10, 0)), 0.0);
    const EpgProgram backwards{"Odd", at(11, 0), at(10, 0)};
    EXPECT_DOUBLE_EQ(live_player::programmeProgress(backwards, at(10, 30)), 0.0);
}

TEST(ProgrammeTexts, TheGuideStreamIdIsTheLastSegmentOfAnXtreamLiveAddress) {
    // An id is accepted only as the final segment after live, user and password, with any
    // extension dropped; other paths, missing credentials, an empty final name, other schemes and
    // an empty address give none.
    const std::pair<const char*, std::optional<QString>> cases[] = {
        {"http://panel.test:8080/live/user/pass/1234.ts", "1234"},
        {"https://panel.test/live/user/pass/77.m3u8", "77"},
        {"http://panel.test/base/live/u%20s/p%2Fw/9", "9"},
        {"http://panel.test/movie/user/pass/1234.mp4", std::nullopt},
        {"http://panel.test/live/1234.ts", std::nullopt},
        {"http://panel.test/live/user/pass/.ts", std::nullopt},
        {"http://cdn.test/hls/channel1/index.m3u8", std::nullopt},
        {"rtmp://panel.test/live/user/pass/5", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [url, id] : cases) {
        Channel c;
        c.url = QString::fromUtf8(url);
        c.id = 42;  // a stored row's id never stands in for the stream id
        EXPECT_EQ(live_player::guideStreamId(c), id) << url;
    }
}

// A guide is outdated once the time reaches its first programme's stop; an empty guide never is.
TEST(ProgrammeTexts, AnAnswerWhoseCurrentProgrammeIsOverIsOutdated) {
    const QList<EpgProgram> guide = {{"Now", at(10, 0), at(11, 0)}, {"Next", at(11, 0), at(12, 0)}};
    EXPECT_FALSE(live_player::guideIsOutdated(guide, at(10, 30)));
    EXPECT_TRUE(live_player::guideIsOutdated(guide, at(11, 0)));
    EXPECT_TRUE(live_player::guideIsOutdated(guide, at(15, 0)));
    EXPECT_FALSE(live_player::guideIsOutdated({}, at(15, 0)));
}

namespace {

// The panel over a guide that answers from a table and counts its requests.
class PanelFixture : public ::testing::Test {
protected:
    void SetUp() override {
        std::vector<kit::state::Override> overrides;
        overrides.push_back(epgProvider.overrideWith(
            [this](kit::state::Ref&, const QString& key) -> QCoro::Task<QList<EpgProgram>> {
                // The first request for a key gets `answers`, and so does any request for a key
                // with no later answer; a key missing from the table gets an empty list.
                const bool first = !requests.contains(key);
                requests.append(key);
                co_return first || !answersAfterFirst.contains(key) ? answers.value(key)
                                                                     : answersAfterFirst.value(key);
            }));
        container = std::make_unique<kit::state::ProviderContainer>(std::move(overrides));
        panel = std::make_unique<ProgrammePanel>(*container);
        panel->resize(800, 80);
    }

    // Guide answers by stream id, given on the first request.
    QHash<QString, QList<EpgProgram>> answers;
    // Answers given from the second request for a key onwards.
    QHash<QString, QList<EpgProgram>> answersAfterFirst;
    // Every requested key in order, repeats included.
    QStringList requests;
    // Declared before `panel`, so the panel is destroyed before the container it was built from.
    std::unique_ptr<kit::state::ProviderContainer> container;
    std::unique_ptr<ProgrammePanel> panel;
};

}  // namespace

TEST_F(PanelFixture, ShowsNowAndNextOrNowAlone) {
    const QDateTime now = QDateTime::currentDateTime();
    answers["101"] = {{"Morning News", now.addSecs(-600), now.addSecs(1800)},
                      {"Weather", now.addSecs(1800), now.addSecs(2400)}};
    answers["102"] = {{"Film", now.addSecs(-60), now.addSecs(3540)}};
    panel->setChannel(xtreamChannel("One", "101"));
    ASSERT_TRUE(waitUntil([&] { return panel->shown() == ProgrammePanel::Shown::Guide; }));
    EXPECT_EQ(panel->nowText(), "Morning News");
    EXPECT_EQ(panel->nowTimes(), live_player::formatTime(now.addSecs(-600)) + " - " +
                                     live_player::formatTime(now.addSecs(1800)));
    EXPECT_EQ(panel->nextText(), "Weather");
    // The programme started 600 s ago and ends 1800 s ahead: 600 / 2400 = 0.25.
    EXPECT_NEAR(panel->progress(), 0.25, 0.01);

    panel->setChannel(xtreamChannel("Two", "102"));
    ASSERT_TRUE(waitUntil([&] { return panel->shown() == ProgrammePanel::Shown::Guide; }));
    EXPECT_EQ(panel->nowText(), "Film");
    EXPECT_EQ(panel->nextText(), "");
    EXPECT_EQ(requests, (QStringList{"101", "102"}));
}

TEST_F(PanelFixture, FallsBackWithoutAGuideAndAsksNothingWithoutAStreamId) {
    panel->setChannel(xtreamChannel("Empty", "103"));
    ASSERT_TRUE(waitUntil([&] { return panel->shown() == ProgrammePanel::Shown::Fallback; }));
    // "103" has no table entry, so the guide is empty and the panel falls back to the channel name
    // with placeholder times.
    EXPECT_EQ(panel->nowText(), "Now: Empty");
    EXPECT_EQ(panel->nowTimes(), "--:-- --");
    EXPECT_EQ(panel->progress(), 0.0);

    Channel m3u;
    m3u.url = "http://cdn.test/hls/one/index.m3u8";
    m3u.id = 7;
    panel->setChannel(m3u);
    // Checked without waiting: an address with no stream id falls back at once and adds no
    // request.
    EXPECT_EQ(panel->shown(), ProgrammePanel::Shown::Fallback);
    EXPECT_EQ(panel->nowText(), "Now: Unavailable");
    EXPECT_EQ(requests, QStringList{"103"});
}

TEST_F(PanelFixture, AKeptAnswerWhoseProgrammeIsOverIsAskedForAgain) {
    // The kept answer tells of a programme that ended a minute ago; the
    // panel asks again and shows the fresh one, once.
    const QDateTime now = QDateTime::currentDateTime();
    answers["104"] = {{"Old show", now.addSecs(-3600), now.addSecs(-60)}};
    answersAfterFirst["104"] = {{"New show", now.addSecs(-60), now.addSecs(3600)}};
    panel->setChannel(xtreamChannel("Four", "104"));
    ASSERT_TRUE(waitUntil([&] { return panel->nowText() == "New show"; }));
    // The fresh answer is current, so a refresh asks nothing more, leaving exactly two requests.
    panel->refresh();
    EXPECT_EQ(panel->nowText(), "New show");
    EXPECT_EQ(requests, (QStringList{"104", "104"}));
}
