/*
 * Builds an IsarService over a fresh ObjectDb and Preferences in a temporary directory, with the
 * key folder pointed inside it. Helpers write or read accounts, channels and categories
 * synchronously through runTask. TearDown destroys the service before the database it refers to,
 * then clears the key folder. walCommitCount reads the database's write-ahead log to count
 * committed transactions, and the PrintTo overloads let gtest print records readably.
 */
#include "isar_fixture.h"

#include <QFile>
#include <QtEndian>

using kit::storage::WriteTxn;
using kit::testing::runTask;

// The service takes references to *db and *prefs, so both are built before it.
void IsarFixture::SetUp() {
    ASSERT_TRUE(dir.isValid());
    kit::security::setKeyFolder(dir.filePath("keys"));
    prefs = std::make_unique<kit::storage::Preferences>(prefsPath());
    db = runTask(kit::storage::ObjectDb::open(dbPath(), catalogueSchemas()));
    service = std::make_unique<IsarService>(*db, *prefs);
}

// service is reset first because it holds a reference into db.
void IsarFixture::TearDown() {
    service.reset();
    db.reset();
    kit::security::setKeyFolder(QString());
}

// id is set only when one is given; otherwise Account's default is kept. The returned copy is the
// value that was written.
Account IsarFixture::storeAccount(const QString& name, std::optional<qint64> id) {
    Account a;
    if (id) a.id = *id;
    a.name = name;
    a.lastUpdated = QDateTime::currentDateTime();
    runTask(db->writeTxn([&a](WriteTxn& txn) { txn.put(a); }));
    return a;
}

// The caller's vector is passed by reference through the lambda to putAll.
void IsarFixture::storeChannels(std::vector<Channel>& channels) {
    runTask(db->writeTxn([&channels](WriteTxn& txn) { txn.putAll(channels); }));
}

void IsarFixture::storeCategories(std::vector<Category>& categories) {
    runTask(db->writeTxn([&categories](WriteTxn& txn) { txn.putAll(categories); }));
}

QList<Account> IsarFixture::accountsInDb() {
    const std::vector<Account> all = runTask(db->getAll<Account>());
    return QList<Account>(all.begin(), all.end());
}

std::vector<Channel> IsarFixture::channelsInDb() {
    return runTask(db->getAll<Channel>());
}

std::vector<Category> IsarFixture::categoriesInDb() {
    return runTask(db->getAll<Category>());
}

// Reads back through a new Preferences on the same file, so the check sees what reached the file.
std::optional<QString> IsarFixture::storedPref(const QString& key) const {
    return kit::storage::Preferences(prefsPath()).getString(key);
}

// name copies url, so channels built here differ by url alone.
Channel IsarFixture::channel(const QString& url, std::optional<QString> owner,
                             std::optional<QString> group, bool favorite) {
    Channel c;
    c.name = url;
    c.url = url;
    c.playlistId = std::move(owner);
    c.groupTitle = std::move(group);
    c.isFavorite = favorite;
    return c;
}

// Empty when the file cannot be opened, for example when no log exists yet.
QByteArray fileBytes(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

// Walks SQLite's write-ahead log: a 32-byte header, then frames of a 24-byte header plus one page
// each. With 4096-byte pages, frames start at 32, 4152, 8272. The walk stops at the first frame
// whose salts differ from the header's, since such a frame is left over from before a reset.
int walCommitCount(const QString& dbPath) {
    const QByteArray wal = fileBytes(dbPath + "-wal");
    constexpr int headerSize = 32;
    constexpr int frameHeaderSize = 24;
    if (wal.size() < headerSize) return 0;
    const auto* bytes = reinterpret_cast<const uchar*>(wal.constData());
    const quint32 pageSize = qFromBigEndian<quint32>(bytes + 8);
    const quint32 salt1 = qFromBigEndian<quint32>(bytes + 16);
    const quint32 salt2 = qFromBigEndian<quint32>(bytes + 20);
    int commits = 0;
    for (qsizetype at = headerSize; at + frameHeaderSize + qsizetype(pageSize) <= wal.size();
         at += frameHeaderSize + pageSize) {
        const uchar* frame = bytes + at;
        if (qFromBigEndian<quint32>(frame + 8) != salt1 ||
            qFromBigEndian<quint32>(frame + 12) != salt2)
            break;
        if (qFromBigEndian<quint32>(frame + 4) != 0) ++commits;  // database size after commit
    }
    return commits;
}

// Lets gtest show Accounts in failure messages; an absent name prints as <absent>.
void PrintTo(const Account& a, std::ostream* os) {
    *os << "Account{id=" << a.id << " name=" << a.name.value_or("<absent>").toStdString()
        << " kind=" << playlistKindText(a.loginType).toStdString() << "}";
}

void PrintTo(const Channel& c, std::ostream* os) {
    *os << "Channel{id=" << c.id << " url=" << c.url.toStdString()
        << " owner=" << c.playlistId.value_or("<absent>").toStdString()
        << " group=" << c.groupTitle.value_or("<absent>").toStdString() << "}";
}
