/*
 * Defines the stored shape of the three catalogue collections and turns each record into a
 * database row and back. Each schema is built once on first call and handed out by reference, and
 * catalogueSchemas copies the three into a vector. The adapters set and get properties by ordinal,
 * not by name, so each ordinal enum must list the same names in the same order as its schema.
 * Account rows pass the password and both addresses through their protected forms on write, and
 * back through the matching readers on read.
 */
#include "app/models/catalogue_db.h"

#include "app/models/protected_address.h"

using kit::storage::CollectionSchema;
using kit::storage::IndexType;
using kit::storage::PropertyType;
using kit::storage::Row;
using kit::storage::RowWriter;

namespace {

// Property ordinals: the schema orders properties by name.
namespace ChannelProp {
// Each value is the position of a property in the schema list below. A new property must be
// inserted at the same place in both lists, or every later ordinal reaches the wrong column.
enum { groupTitle, isFavorite, logo, name, playlistId, tvgId, tvgLogo, tvgName, url };
}
namespace CategoryProp {
enum { apiId, name, playlistId, type };
}
namespace AccountProp {
enum { filePath, lastUpdated, loginType, m3uUrl, name, password, serverUrl, username };
}

}  // namespace

const CollectionSchema& channelSchema() {
    // The function-local static is built on the first call and shared afterwards. There are two
    // indexes: a hash index over url together with groupTitle, and a value index over groupTitle
    // alone.
    static const CollectionSchema schema{
        QStringLiteral("Channel"),
        {
            {QStringLiteral("groupTitle"), PropertyType::String},
            {QStringLiteral("isFavorite"), PropertyType::Bool},
            {QStringLiteral("logo"), PropertyType::String},
            {QStringLiteral("name"), PropertyType::String},
            {QStringLiteral("playlistId"), PropertyType::String},
            {QStringLiteral("tvgId"), PropertyType::Long},
            {QStringLiteral("tvgLogo"), PropertyType::String},
            {QStringLiteral("tvgName"), PropertyType::String},
            {QStringLiteral("url"), PropertyType::String},
        },
        {
            {QStringLiteral("url_groupTitle"),
             {{QStringLiteral("url"), IndexType::Hash, true},
              {QStringLiteral("groupTitle"), IndexType::Hash, true}},
             false,
             false},
            {QStringLiteral("groupTitle"),
             {{QStringLiteral("groupTitle"), IndexType::Value, true}},
             false,
             false},
        },
    };
    return schema;
}

const CollectionSchema& categorySchema() {
    // This collection has no indexes. "type" is a Long that holds the CategoryType number.
    static const CollectionSchema schema{
        QStringLiteral("Category"),
        {
            {QStringLiteral("apiId"), PropertyType::String},
            {QStringLiteral("name"), PropertyType::String},
            {QStringLiteral("playlistId"), PropertyType::String},
            {QStringLiteral("type"), PropertyType::Long},
        },
        {},
    };
    return schema;
}

const CollectionSchema& accountSchema() {
    static const CollectionSchema schema{
        QStringLiteral("Account"),
        {
            {QStringLiteral("filePath"), PropertyType::String},
            {QStringLiteral("lastUpdated"), PropertyType::DateTime},
            {QStringLiteral("loginType"), PropertyType::String},
            {QStringLiteral("m3uUrl"), PropertyType::String},
            {QStringLiteral("name"), PropertyType::String},
            {QStringLiteral("password"), PropertyType::String},
            {QStringLiteral("serverUrl"), PropertyType::String},
            {QStringLiteral("username"), PropertyType::String},
        },
        {},
    };
    return schema;
}

std::vector<CollectionSchema> catalogueSchemas() {
    // Builds copies of the three statics, in channel, category, account order.
    return {channelSchema(), categorySchema(), accountSchema()};
}

// Absent optional fields go to the row writer as they are. Only url and isFavorite are never
// absent.
void kit::storage::RecordAdapter<Channel>::write(const Channel& c, RowWriter& row) {
    row.setString(ChannelProp::groupTitle, c.groupTitle);
    row.setBool(ChannelProp::isFavorite, c.isFavorite);
    row.setString(ChannelProp::logo, c.logo);
    row.setString(ChannelProp::name, c.name);
    row.setString(ChannelProp::playlistId, c.playlistId);
    row.setLong(ChannelProp::tvgId, c.tvgId);
    row.setString(ChannelProp::tvgLogo, c.tvgLogo);
    row.setString(ChannelProp::tvgName, c.tvgName);
    row.setString(ChannelProp::url, c.url);
}

Channel kit::storage::RecordAdapter<Channel>::read(const Row& row) {
    Channel c;
    c.groupTitle = row.getString(ChannelProp::groupTitle);
    // url and isFavorite are not optional on Channel, so a missing stored value reads as false
    // here and as empty text below. The other missing fields stay absent.
    c.isFavorite = row.getBool(ChannelProp::isFavorite).value_or(false);
    c.logo = row.getString(ChannelProp::logo);
    c.name = row.getString(ChannelProp::name);
    c.playlistId = row.getString(ChannelProp::playlistId);
    c.tvgId = row.getLong(ChannelProp::tvgId);
    c.tvgLogo = row.getString(ChannelProp::tvgLogo);
    c.tvgName = row.getString(ChannelProp::tvgName);
    c.url = row.getString(ChannelProp::url).value_or(QString());
    return c;
}

// Reads only three properties, as UTF-8 views, without building QStrings. A missing url gives an
// empty view and a missing isFavorite gives false.
StoredChannelKeys storedChannelKeys(const Row& row) {
    StoredChannelKeys keys;
    keys.playlistId = row.getUtf8(ChannelProp::playlistId);
    keys.url = row.getUtf8(ChannelProp::url).value_or(std::string_view());
    keys.isFavorite = row.getBool(ChannelProp::isFavorite).value_or(false);
    return keys;
}

void kit::storage::RecordAdapter<Category>::write(const Category& c, RowWriter& row) {
    row.setString(CategoryProp::apiId, c.apiId);
    row.setString(CategoryProp::name, c.name);
    row.setString(CategoryProp::playlistId, c.playlistId);
    // The enum is stored as its underlying number, for example Series as 2.
    row.setLong(CategoryProp::type, qint64(c.type));
}

Category kit::storage::RecordAdapter<Category>::read(const Row& row) {
    Category c;
    c.apiId = row.getString(CategoryProp::apiId);
    c.name = row.getString(CategoryProp::name).value_or(QString());
    c.playlistId = row.getString(CategoryProp::playlistId);
    // A missing type reads as 0, which is Live. Any other number is cast to the enum as it is.
    c.type = CategoryType(row.getLong(CategoryProp::type).value_or(0));
    return c;
}

void kit::storage::RecordAdapter<Account>::write(const Account& a, RowWriter& row) {
    row.setString(AccountProp::filePath, a.filePath);
    row.setDateTime(AccountProp::lastUpdated, a.lastUpdated);
    // The kind is stored as its text, so read turns it back through normalizeType.
    row.setString(AccountProp::loginType, playlistKindText(a.loginType));
    row.setString(AccountProp::m3uUrl, storedM3uUrl(a));
    row.setString(AccountProp::name, a.name);
    // storedPassword can throw ProtectionError. If it does, serverUrl and username are not set on
    // this row.
    row.setString(AccountProp::password, a.storedPassword());
    row.setString(AccountProp::serverUrl, storedServerUrl(a));
    row.setString(AccountProp::username, a.username);
}

Account kit::storage::RecordAdapter<Account>::read(const Row& row) {
    Account a;
    a.filePath = row.getString(AccountProp::filePath);
    a.lastUpdated = row.getDateTime(AccountProp::lastUpdated);
    // Absent, blank or unknown stored text becomes Xtream.
    a.loginType = Account::normalizeType(row.getString(AccountProp::loginType));
    // Addresses go through the same protected-form reader as on write. A plain value from older
    // data comes back unchanged.
    a.m3uUrl = readStoredAddress(row.getString(AccountProp::m3uUrl));
    a.name = row.getString(AccountProp::name);
    a.serverUrl = readStoredAddress(row.getString(AccountProp::serverUrl));
    a.username = row.getString(AccountProp::username);
    // Runs only when a password is stored. Otherwise password and unreadablePassword both stay
    // absent.
    if (auto stored = row.getString(AccountProp::password)) a.readStoredPassword(*stored);
    return a;
}

RecordFilter<Category> typeEqualTo(CategoryType type) {
    // Names the property by its schema text and compares the stored Long with the enum's number.
    return {kit::storage::Filter::longEqualTo(QStringLiteral("type"), qint64(type))};
}

RecordFilter<Channel> urlEqualTo(const QString& url) {
    // Names the schema's "url" property and compares the stored address with the given text.
    return {kit::storage::Filter::stringEqualTo(QStringLiteral("url"), url, true)};
}
