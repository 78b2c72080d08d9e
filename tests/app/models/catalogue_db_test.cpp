#include "app/models/catalogue_db.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "tests/support/run_task.h"
#include "kit/security/data_protection.h"

// Readable failure messages for the records.
void PrintTo(const Channel& c, std::ostream* os) {
    *os << "Channel{id=" << c.id << " url=" << c.url.toStdString()
        << " name=" << c.name.value_or("<absent>").toStdString()
        << " tvgId=" << (c.tvgId ? std::to_string(*c.tvgId) : "<absent>") << " fav=" << c.isFavorite
        << " owner=" << c.playlistId.value_or("<absent>").toStdString() << "}";
}

namespace {

using kit::storage::ObjectDb;
using kit::storage::PropertyType;
using kit::storage::WriteTxn;
using kit::testing::runTask;

TEST(CatalogueSchema, CollectionAndIndexIds) {
    const struct {
        const kit::storage::CollectionSchema& schema;
        const char* name;
        qint64 id;
    } collections[] = {
        {channelSchema(), "Channel", 3096422491918372507LL},
        {categorySchema(), "Category", 5751694338128944171LL},
        {accountSchema(), "Account", -6646797162501847804LL},
    };
    for (const auto& c : collections) {
        EXPECT_EQ(c.schema.name, c.name);
        EXPECT_EQ(c.schema.id(), c.id) << c.name;
    }
    EXPECT_EQ(kit::storage::schemaHash(u"url_groupTitle"), 3812787149516996804LL);
    EXPECT_EQ(kit::storage::schemaHash(u"groupTitle"), -4459833654924190251LL);

    const auto schemas = catalogueSchemas();
    ASSERT_EQ(schemas.size(), 3u);
    EXPECT_EQ(schemas[0].name, "Channel");
    EXPECT_EQ(schemas[1].name, "Category");
    EXPECT_EQ(schemas[2].name, "Account");
}

TEST(CatalogueSchema, PropertiesInOrdinalOrder) {
    using P = PropertyType;
    const struct {
        const kit::storage::CollectionSchema& schema;
        std::vector<std::pair<const char*, PropertyType>> properties;
    } cases[] = {
        {channelSchema(),
         {{"groupTitle", P::String},
          {"isFavorite", P::Bool},
          {"logo", P::String},
          {"name", P::String},
          {"playlistId", P::String},
          {"tvgId", P::Long},
          {"tvgLogo", P::String},
          {"tvgName", P::String},
          {"url", P::String}}},
        {categorySchema(),
         {{"apiId", P::String}, {"name", P::String}, {"playlistId", P::String}, {"type", P::Long}}},
        {accountSchema(),
         {{"filePath", P::String},
          {"lastUpdated", P::DateTime},
          {"loginType", P::String},
          {"m3uUrl", P::String},
          {"name", P::String},
          {"password", P::String},
          {"serverUrl", P::String},
          {"username", P::String}}},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(c.schema.properties.size(), c.properties.size()) << c.schema.name.toStdString();
        for (size_t i = 0; i < c.properties.size(); ++i) {
            EXPECT_EQ(c.schema.properties[i].name, c.properties[i].first)
                << c.schema.name.toStdString() << " " << i;
            EXPECT_EQ(c.schema.properties[i].type, c.properties[i].second) << c.properties[i].first;
        }
    }
}

TEST(CatalogueSchema, ChannelIndexes) {
    const auto& indexes = channelSchema().indexes;
    ASSERT_EQ(indexes.size(), 2u);
    EXPECT_EQ(indexes[0].name, "url_groupTitle");
    ASSERT_EQ(indexes[0].parts.size(), 2u);
    EXPECT_EQ(indexes[0].parts[0].property, "url");
    EXPECT_EQ(indexes[0].parts[0].type, kit::storage::IndexType::Hash);
    EXPECT_EQ(indexes[0].parts[1].property, "groupTitle");
    EXPECT_EQ(indexes[0].parts[1].type, kit::storage::IndexType::Hash);
    EXPECT_EQ(indexes[1].name, "groupTitle");
    ASSERT_EQ(indexes[1].parts.size(), 1u);
    EXPECT_EQ(indexes[1].parts[0].type, kit::storage::IndexType::Value);
    for (const auto& index : indexes) {
        EXPECT_FALSE(index.unique);
        EXPECT_FALSE(index.replace);
        for (const auto& part : index.parts) EXPECT_TRUE(part.caseSensitive);
    }
    EXPECT_TRUE(categorySchema().indexes.empty());
    EXPECT_TRUE(accountSchema().indexes.empty());
}

// A real database file with the catalogue collections.
class CatalogueDbTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        kit::security::setKeyFolder(dir.filePath("keys"));
        path = dir.filePath("default.sqlite");
        db = runTask(ObjectDb::open(path, catalogueSchemas()));
    }
    void TearDown() override {
        db.reset();
        kit::security::setKeyFolder(QString());
    }

    template <typename T>
    T putAndReadBack(T& record) {
        runTask(db->writeTxn([&record](WriteTxn& txn) { txn.put(record); }));
        EXPECT_NE(record.id, kit::storage::kAutoIncrement) << "id written back";
        auto stored = runTask(db->get<T>(record.id));
        EXPECT_TRUE(stored.has_value());
        return stored.value_or(T{});
    }

    // A second, raw look at the file: what is really stored.
    SQLite::Database raw() { return SQLite::Database(path.toStdString(), SQLite::OPEN_READWRITE); }

    QTemporaryDir dir;
    QString path;
    std::unique_ptr<ObjectDb> db;
};

TEST_F(CatalogueDbTest, ChannelRoundTrips) {
    Channel full;
    full.name = "Canal é 1";
    full.url = "http://h/live/u/p/1.ts";
    full.logo = "http://h/logo.png";
    full.groupTitle = "7";
    full.tvgId = -12;
    full.tvgName = "tvg";
    full.tvgLogo = "tvg logo";
    full.isFavorite = true;
    full.playlistId = "3";
    Channel back = putAndReadBack(full);
    EXPECT_EQ(back, full);

    Channel bare;  // every optional absent, isFavorite false
    back = putAndReadBack(bare);
    EXPECT_EQ(back, bare);
    EXPECT_EQ(back.tvgId, std::nullopt);
    EXPECT_FALSE(back.isFavorite);

    SQLite::Database file = raw();
    SQLite::Statement q(
        file, "SELECT name, url, tvgId, isFavorite, groupTitle FROM Channel WHERE id = ?");
    q.bind(1, static_cast<int64_t>(back.id));
    ASSERT_TRUE(q.executeStep());
    EXPECT_TRUE(q.getColumn(0).isNull());
    EXPECT_EQ(q.getColumn(1).getString(), "") << "the address is always written";
    EXPECT_TRUE(q.getColumn(2).isNull());
    EXPECT_EQ(q.getColumn(3).getInt(), 0) << "isFavorite is always written";
    EXPECT_TRUE(q.getColumn(4).isNull());
}

TEST_F(CatalogueDbTest, MissingValuesReadAsTheirDefaults) {
    {
        SQLite::Database file = raw();
        file.exec("INSERT INTO Channel (id, url, isFavorite) VALUES (100, NULL, NULL)");
        file.exec("INSERT INTO Category (id, name, type) VALUES (101, NULL, NULL)");
        file.exec("INSERT INTO Account (id, loginType) VALUES (102, NULL)");
    }
    const auto channel = runTask(db->get<Channel>(100));
    ASSERT_TRUE(channel.has_value());
    EXPECT_EQ(channel->url, "");
    EXPECT_FALSE(channel->isFavorite);
    EXPECT_EQ(channel->tvgId, std::nullopt);

    const auto category = runTask(db->get<Category>(101));
    ASSERT_TRUE(category.has_value());
    EXPECT_EQ(category->name, "");
    EXPECT_EQ(category->type, CategoryType::Live);

    const auto account = runTask(db->get<Account>(102));
    ASSERT_TRUE(account.has_value());
    EXPECT_EQ(account->loginType, PlaylistKind::Xtream);
    EXPECT_EQ(account->typeBadgeLabel(), "Xtream");
    EXPECT_EQ(account->lastUpdated, std::nullopt);
    EXPECT_EQ(account->password, std::nullopt);
}

TEST_F(CatalogueDbTest, CategoryRoundTripsWithoutItsCount) {
    Category c;
    c.name = "News";
    c.apiId = "12";
    c.type = CategoryType::Series;
    c.playlistId = "";
    c.count = 40;
    const Category back = putAndReadBack(c);
    EXPECT_EQ(back.name, "News");
    EXPECT_EQ(back.apiId, "12");
    EXPECT_EQ(back.type, CategoryType::Series);
    EXPECT_EQ(back.playlistId, "") << "an empty owner stays empty, not absent";
    EXPECT_EQ(back.count, std::nullopt) << "the count is never stored";
}

TEST_F(CatalogueDbTest, AccountStoresTimeAsUtcMicrosecondsAndPasswordProtected) {
    Account a;
    a.name = "Mine";
    a.username = "user";
    a.password = "TopSecret-Pw";
    a.serverUrl = "http://srv";
    a.loginType = PlaylistKind::Xtream;
    a.lastUpdated = QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9, 123), Qt::UTC);
    const Account back = putAndReadBack(a);
    EXPECT_EQ(back.password, "TopSecret-Pw");
    EXPECT_EQ(back.username, "user");
    ASSERT_TRUE(back.lastUpdated.has_value());
    EXPECT_EQ(*back.lastUpdated, *a.lastUpdated);
    EXPECT_EQ(back.lastUpdated->timeSpec(), Qt::LocalTime) << "read back as local time";

    SQLite::Database file = raw();
    SQLite::Statement q(file, "SELECT lastUpdated, password, filePath FROM Account WHERE id = ?");
    q.bind(1, static_cast<int64_t>(back.id));
    ASSERT_TRUE(q.executeStep());
    EXPECT_EQ(q.getColumn(0).getInt64(), a.lastUpdated->toMSecsSinceEpoch() * 1000);
    const std::string stored = q.getColumn(1).getString();
    EXPECT_EQ(stored.rfind("enc:v1:", 0), 0u) << stored;
    EXPECT_EQ(stored.find("TopSecret"), std::string::npos);
    EXPECT_TRUE(q.getColumn(2).isNull());
}

TEST_F(CatalogueDbTest, PlainPasswordOfOlderDataIsReadUnchangedAndProtectedOnNextSave) {
    {
        SQLite::Database file = raw();
        file.exec(
            "INSERT INTO Account (id, loginType, password) VALUES (5, 'xtream', 'legacy-plain')");
    }
    auto account = runTask(db->get<Account>(5));
    ASSERT_TRUE(account.has_value());
    EXPECT_EQ(account->password, "legacy-plain");

    runTask(db->writeTxn([&account](WriteTxn& txn) { txn.put(*account); }));
    EXPECT_EQ(account->id, 5);
    SQLite::Database file = raw();
    const std::string stored =
        file.execAndGet("SELECT password FROM Account WHERE id = 5").getString();
    EXPECT_EQ(stored.rfind("enc:v1:", 0), 0u) << stored;
    EXPECT_EQ(runTask(db->get<Account>(5))->password, "legacy-plain");
}

TEST_F(CatalogueDbTest, FiltersAndAccessors) {
    std::vector<Category> categories(4);
    for (int i = 0; i < 4; ++i) {
        categories[i].name = QString("c%1").arg(i);
        categories[i].type = CategoryType(i % 2);
    }
    std::vector<Channel> rows(3);
    rows[0].url = "http://a/1";
    rows[1].url = "http://A/1";
    rows[2].url = "http://a/1";
    runTask(db->writeTxn([&](WriteTxn& txn) {
        txn.putAll(categories);
        txn.putAll(rows);
    }));

    const auto odd = runTask(categorys(*db).findAll(typeEqualTo(CategoryType::Movies)));
    ASSERT_EQ(odd.size(), 2u);
    EXPECT_EQ(odd[0].name, "c1");
    EXPECT_EQ(odd[1].name, "c3");
    EXPECT_EQ(runTask(categorys(*db).getAll()).size(), 4u);

    const auto first = channels(*db).findFirstSync(urlEqualTo("http://a/1"));
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->id, rows[0].id);
    EXPECT_EQ(runTask(channels(*db).findAll(urlEqualTo("http://A/1"))).size(), 1u)
        << "case-sensitive";
    EXPECT_FALSE(channels(*db).findFirstSync(urlEqualTo("http://a/2")).has_value());
    EXPECT_TRUE(accounts(*db).getSync(rows[0].id) == std::nullopt);
}

TEST_F(CatalogueDbTest, SchemaIdsAreRecordedInTheFile) {
    SQLite::Database file = raw();
    for (const auto& [name, id] : {std::pair<const char*, qint64>{"Channel", 3096422491918372507LL},
                                   {"Category", 5751694338128944171LL},
                                   {"Account", -6646797162501847804LL}}) {
        SQLite::Statement q(file, "SELECT id FROM kit_collections WHERE name = ?");
        q.bind(1, name);
        ASSERT_TRUE(q.executeStep()) << name;
        EXPECT_EQ(q.getColumn(0).getInt64(), id) << name;
    }
    SQLite::Statement q(
        file, "SELECT id FROM kit_indexes WHERE collection = 'Channel' AND name = 'groupTitle'");
    ASSERT_TRUE(q.executeStep());
    EXPECT_EQ(q.getColumn(0).getInt64(), -4459833654924190251LL);
}

}  // namespace
