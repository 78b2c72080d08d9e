#include "app/models/account.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include "app/models/iso_time.h"
#include "kit/security/data_protection.h"

namespace {

using kit::storage::kAutoIncrement;

class AccountTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(keys.isValid());
        kit::security::setKeyFolder(keys.path());
    }
    void TearDown() override { kit::security::setKeyFolder(QString()); }

    QTemporaryDir keys;
};

TEST(AccountKind, NormalizeType) {
    const struct {
        std::optional<QString> raw;
        const char* expected;
    } cases[] = {
        {std::nullopt, "xtream"},
        {QString(), "xtream"},
        {QString("   "), "xtream"},
        {QString("xtream"), "xtream"},
        {QString("xtream_codes"), "xtream"},
        {QString("  local \t"), "local_file"},
        {QString("LOCAL_M3U"), "local_file"},
        {QString("local_file"), "local_file"},
        {QString("M3U"), "m3u_url"},
        {QString("m3u_url"), "m3u_url"},
        {QString("m3u8"), "m3u_url"},
        {QString("local_m3u_file"), "m3u_url"},
        {QString("my-M3U-list"), "m3u_url"},
        {QString("localfile"), "xtream"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(playlistKindText(Account::normalizeType(c.raw)), c.expected)
            << c.raw.value_or("<absent>").toStdString();
    }
}

TEST(AccountKind, BadgeFollowsKind) {
    const struct {
        PlaylistKind kind;
        const char* badge;
    } cases[] = {
        {PlaylistKind::Xtream, "Xtream"},
        {PlaylistKind::M3uUrl, "M3U"},
        {PlaylistKind::LocalFile, "Local"},
    };
    for (const auto& c : cases) {
        Account a;
        a.loginType = c.kind;
        EXPECT_EQ(a.typeBadgeLabel(), c.badge) << playlistKindText(c.kind).toStdString();
    }
    EXPECT_EQ(Account().loginType, PlaylistKind::Xtream) << "a new account is an Xtream one";
}

TEST(AccountKind, HasXtreamCredentials) {
    const struct {
        std::optional<QString> server;
        std::optional<QString> user;
        bool expected;
    } cases[] = {
        {QString("http://host"), QString("me"), true},
        {QString("http://host"), std::nullopt, false},
        {QString("http://host"), QString(" \t"), false},
        {QString("   "), QString("me"), false},
        {std::nullopt, QString("me"), false},
    };
    for (const auto& c : cases) {
        Account a;
        a.serverUrl = c.server;
        a.username = c.user;
        // The password plays no part.
        EXPECT_EQ(a.hasXtreamCredentials(), c.expected)
            << c.server.value_or("<absent>").toStdString() << " / "
            << c.user.value_or("<absent>").toStdString();
    }
}

TEST(AccountKind, PlaylistIdIsDecimalId) {
    Account a;
    a.id = 42;
    EXPECT_EQ(a.playlistId(), "42");
}

TEST_F(AccountTest, ToJsonWritesEveryKeyInOrder) {
    Account a;
    a.id = 7;
    a.name = "Home \"TV\"";
    a.loginType = PlaylistKind::M3uUrl;
    a.m3uUrl = "http://lists/x.m3u";
    a.lastUpdated = QDateTime(QDate(2024, 3, 5), QTime(6, 7, 8, 9), Qt::UTC);

    const QJsonObject json = a.toJson();
    EXPECT_EQ(json.value("id").toInteger(), 7);
    EXPECT_EQ(json.value("name").toString(), "Home \"TV\"");
    EXPECT_EQ(json.value("type").toString(), "m3u_url");
    EXPECT_EQ(json.value("loginType").toString(), "m3u_url");
    for (const char* key : {"username", "password", "serverUrl", "filePath"}) {
        EXPECT_TRUE(json.value(key).isNull()) << key;
    }
    EXPECT_TRUE(kit::security::isProtectedText(json.value("m3uUrl").toString()));
    EXPECT_EQ(Account::fromJson(json).m3uUrl, "http://lists/x.m3u");
    EXPECT_EQ(json.value("lastUpdated").toString(), "2024-03-05T06:07:08.009Z");

    const QByteArray text = a.toJsonText();
    const QStringList keys = {"id",       "name",      "type",   "loginType", "username",
                              "password", "serverUrl", "m3uUrl", "filePath",  "lastUpdated"};
    qsizetype last = -1;
    for (const QString& key : keys) {
        const qsizetype at = text.indexOf("\"" + key.toUtf8() + "\":");
        EXPECT_GT(at, last) << key.toStdString() << " in " << text.toStdString();
        last = at;
    }
    QJsonParseError error{};
    const QJsonDocument parsed = QJsonDocument::fromJson(text, &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << text.toStdString();
    EXPECT_EQ(parsed.object().value("name").toString(), "Home \"TV\"");
}

TEST_F(AccountTest, ToJsonDefaults) {
    Account a;
    a.id = 1;
    const QDateTime before = QDateTime::currentDateTime().addMSecs(-1);
    const QJsonObject json = a.toJson();
    EXPECT_EQ(json.value("name").toString(), "Playlist 1");
    EXPECT_EQ(json.value("type").toString(), "xtream");
    EXPECT_EQ(json.value("loginType").toString(), "xtream");
    const auto written = parseIsoTime(json.value("lastUpdated").toString());
    ASSERT_TRUE(written.has_value());
    EXPECT_GE(*written, before);
    EXPECT_LE(*written, QDateTime::currentDateTime());
}

TEST_F(AccountTest, PasswordGoesOutProtectedAndComesBack) {
    Account a;
    a.id = 3;
    a.password = "Pa55-word é";
    const QJsonObject json = a.toJson();
    const QString stored = json.value("password").toString();
    EXPECT_TRUE(kit::security::isProtectedText(stored));
    EXPECT_FALSE(stored.contains("Pa55"));
    EXPECT_FALSE(a.toJsonText().contains("Pa55"));
    EXPECT_EQ(Account::fromJson(json).password, "Pa55-word é");
}

TEST_F(AccountTest, PlainPasswordFromOlderDataIsReadUnchanged) {
    const Account a = Account::fromJson(QJsonObject{{"id", 1}, {"password", "old-plain"}});
    EXPECT_EQ(a.password, "old-plain");
    EXPECT_TRUE(kit::security::isProtectedText(a.toJson().value("password").toString()));
}

// An M3U address may carry the password in its query or user info.
TEST_F(AccountTest, AnM3uAddressGoesOutProtectedAndComesBack) {
    const QString address = "http://alice:s3cr%23t@panel.test/get.php?username=alice&password=s3cr%23t";
    struct Case {
        const char* label;
        PlaylistKind kind;
        std::optional<QString> serverUrl;
        std::optional<QString> m3uUrl;
        bool serverProtected;
    };
    const Case cases[] = {
        {"m3u address", PlaylistKind::M3uUrl, address, address, true},
        {"panel behind an m3u address", PlaylistKind::M3uUrl, "http://panel.test", address, true},
        {"xtream", PlaylistKind::Xtream, "http://panel.test", std::nullopt, false},
        {"local file", PlaylistKind::LocalFile, "/home/me/list.m3u", std::nullopt, false},
    };
    for (const Case& c : cases) {
        Account a;
        a.id = 4;
        a.name = QStringLiteral("List");
        a.loginType = c.kind;
        a.serverUrl = c.serverUrl;
        a.m3uUrl = c.m3uUrl;
        a.lastUpdated = QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::LocalTime);
        const QJsonObject json = a.toJson();
        const QString server = json.value("serverUrl").toString();
        EXPECT_EQ(kit::security::isProtectedText(server), c.serverProtected) << c.label;
        if (!c.serverProtected) {
            EXPECT_EQ(server, *c.serverUrl) << c.label;
        }
        EXPECT_EQ(kit::security::isProtectedText(json.value("m3uUrl").toString()),
                  c.m3uUrl.has_value())
            << c.label;
        EXPECT_FALSE(a.toJsonText().contains("s3cr")) << c.label;
        EXPECT_EQ(Account::fromJson(json), a) << c.label;
    }
}

TEST_F(AccountTest, AnAddressFromOlderDataOrAnotherMachineIsKept) {
    // Plain from older data: read unchanged, protected on the next save.
    const Account older = Account::fromJson(
        QJsonObject{{"id", 1}, {"type", "m3u_url"}, {"m3uUrl", "http://h/get.php?password=x"}});
    EXPECT_EQ(older.m3uUrl, "http://h/get.php?password=x");
    EXPECT_TRUE(kit::security::isProtectedText(older.toJson().value("m3uUrl").toString()));

    // Protected under a key this machine does not have: kept as it came and
    // written back unchanged, so the right key can still read it.
    Account elsewhere;
    elsewhere.loginType = PlaylistKind::M3uUrl;
    elsewhere.m3uUrl = "http://h/list.m3u";
    const QString sealed = elsewhere.toJson().value("m3uUrl").toString();
    QTemporaryDir otherKeys;
    kit::security::setKeyFolder(otherKeys.path());
    const Account read = Account::fromJson(QJsonObject{{"id", 2}, {"type", "m3u_url"}, {"m3uUrl", sealed}});
    EXPECT_EQ(read.m3uUrl, sealed);
    EXPECT_EQ(read.toJson().value("m3uUrl").toString(), sealed);
}

TEST_F(AccountTest, FromJsonId) {
    const struct {
        QJsonValue id;
        qint64 expected;
    } cases[] = {
        {QJsonValue(12), 12},
        {QJsonValue("12"), 12},
        {QJsonValue(" 12 "), 12},
        {QJsonValue("abc"), kAutoIncrement},
        {QJsonValue(3.5), kAutoIncrement},
        {QJsonValue(true), kAutoIncrement},
        {QJsonValue(QJsonValue::Null), kAutoIncrement},
        {QJsonValue(QJsonValue::Undefined), kAutoIncrement},
    };
    for (const auto& c : cases) {
        QJsonObject json;
        if (!c.id.isUndefined()) json.insert("id", c.id);
        EXPECT_EQ(Account::fromJson(json).id, c.expected)
            << QJsonDocument(QJsonArray{c.id}).toJson().toStdString();
    }
}

TEST_F(AccountTest, FromJsonKind) {
    const struct {
        QJsonObject json;
        const char* expected;
    } cases[] = {
        {QJsonObject{}, "xtream"},
        {QJsonObject{{"loginType", "M3U"}}, "m3u_url"},
        {QJsonObject{{"type", "local"}, {"loginType", "m3u"}}, "local_file"},
        {QJsonObject{{"type", QJsonValue::Null}, {"loginType", "local_m3u"}}, "local_file"},
        {QJsonObject{{"type", 5}}, "xtream"},
    };
    for (const auto& c : cases) {
        const Account a = Account::fromJson(c.json);
        EXPECT_EQ(playlistKindText(a.loginType), c.expected)
            << QJsonDocument(c.json).toJson().toStdString();
    }
}

TEST_F(AccountTest, FromJsonTextsTakeAnyValueAndLeaveNullAbsent) {
    const Account a = Account::fromJson(QJsonObject{{"name", 123},
                                                    {"username", QJsonValue::Null},
                                                    {"serverUrl", "http://h:8080"},
                                                    {"m3uUrl", false},
                                                    {"filePath", ""}});
    EXPECT_EQ(a.name, "123");
    EXPECT_EQ(a.username, std::nullopt);
    EXPECT_EQ(a.serverUrl, "http://h:8080");
    EXPECT_EQ(a.m3uUrl, "false");
    EXPECT_EQ(a.filePath, "");
    EXPECT_EQ(a.password, std::nullopt);

    // No default name on reading.
    EXPECT_EQ(Account::fromJson(QJsonObject{}).name, std::nullopt);
}

TEST_F(AccountTest, FromJsonLastUpdated) {
    const QDateTime now = QDateTime::currentDateTime();
    const struct {
        QJsonValue value;
        std::optional<QDateTime> expected;  // absent: "now"
    } cases[] = {
        {QJsonValue("2024-03-05T06:07:08.009Z"),
         QDateTime(QDate(2024, 3, 5), QTime(6, 7, 8, 9), Qt::UTC)},
        {QJsonValue("2024-03-05T06:07:08"),
         QDateTime(QDate(2024, 3, 5), QTime(6, 7, 8), Qt::LocalTime)},
        {QJsonValue("no date"), std::nullopt},
        {QJsonValue(17), std::nullopt},
        {QJsonValue(QJsonValue::Null), std::nullopt},
    };
    for (const auto& c : cases) {
        const Account a = Account::fromJson(QJsonObject{{"lastUpdated", c.value}});
        ASSERT_TRUE(a.lastUpdated.has_value());
        if (c.expected) {
            EXPECT_EQ(*a.lastUpdated, *c.expected) << c.value.toString().toStdString();
        } else {
            EXPECT_LE(std::abs(a.lastUpdated->msecsTo(now)), 5000)
                << c.value.toString().toStdString();
        }
    }
}

TEST_F(AccountTest, JsonRoundTripKeepsEveryField) {
    Account a;
    a.id = 9;
    a.name = "Name";
    a.username = "user";
    a.password = "pw";
    a.serverUrl = "http://srv";
    a.loginType = PlaylistKind::LocalFile;
    a.m3uUrl = "http://m3u";
    a.filePath = "/home/me/list.m3u";
    a.lastUpdated = QDateTime(QDate(2023, 12, 31), QTime(23, 59, 59, 999), Qt::LocalTime);
    EXPECT_EQ(Account::fromJson(a.toJson()), a);
    const QJsonDocument doc = QJsonDocument::fromJson(a.toJsonText());
    EXPECT_EQ(Account::fromJson(doc.object()), a);
}

}  // namespace
