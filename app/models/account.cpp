/*
 * Converts playlist accounts to and from stored JSON and keeps their secrets protected in storage.
 * toJson protects the password and the M3U address, and for M3U accounts the server address too,
 * and it registers the plain values as log secrets. fromJson reverses this and falls back to the
 * stored text when it cannot. A password that cannot be unprotected is kept in unreadablePassword
 * and written back unchanged, so a later save does not lose it. Any JSON type reads as text, and
 * an id that is missing or not a whole number becomes kAutoIncrement.
 */
#include "app/models/account.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>

#include "app/models/iso_time.h"
#include "app/models/protected_address.h"
#include "app/models/stored_json.h"
#include "kit/log/log.h"
#include "kit/log/log_mask.h"
#include "kit/net/url.h"
#include "kit/security/data_protection.h"

namespace {

const kit::Log accountLog("account");

// Each unreadable password is reported once per process, not at every read.
bool firstReportOf(const QString& stored) {
    // Function statics behind a mutex, so two threads never both report the same value; the set
    // only grows for the life of the process.
    static QMutex mutex;
    static QSet<QString> reported;
    QMutexLocker lock(&mutex);
    if (reported.contains(stored)) return false;
    reported.insert(stored);
    return true;
}

// Any JSON value as text: texts as they are, numbers in decimal, booleans as
// words, containers as compact JSON.
QString textOf(const QJsonValue& value) {
    switch (value.type()) {
        case QJsonValue::String:
            return value.toString();
        case QJsonValue::Double: {
            // A number equal to its integer part prints with no fraction: 3.0 gives "3". 3.5 gives
            // "3.5", printed with 17 significant digits so the double reads back unchanged.
            const double d = value.toDouble();
            const qint64 whole = value.toInteger();
            if (double(whole) == d) return QString::number(whole);
            return QString::number(d, 'g', 17);
        }
        case QJsonValue::Bool:
            return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        case QJsonValue::Array:
            return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
        case QJsonValue::Object:
            return QString::fromUtf8(
                QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
        default:
            return QString();
    }
}

std::optional<QString> readText(const QJsonObject& json, const QString& key) {
    const QJsonValue value = json.value(key);
    // Null and missing both mean absent; a present empty string is kept as text.
    if (value.isNull() || value.isUndefined()) return std::nullopt;
    return textOf(value);
}

// Protected, unless it is already: a value this machine could not turn back.
std::optional<QString> storedAddress(const std::optional<QString>& address) {
    if (!address) return std::nullopt;
    // Already-protected text is passed through so it is never protected twice; the password part
    // of the plain address joins the log secrets before protection.
    if (kit::security::isProtectedText(*address)) return address;
    kit::addLogSecret(kit::net::passwordIn(*address));
    return kit::security::protectText(*address);
}

qint64 readId(const QJsonValue& value) {
    // A JSON integer is taken as is; a fraction such as 3.5 is no id.
    if (value.isDouble()) return value.toInteger(kit::storage::kAutoIncrement);
    if (value.isNull() || value.isUndefined()) return kit::storage::kAutoIncrement;
    bool ok = false;
    // Text such as "42" parses to 42; text that is not a whole number, such as "abc", gives
    // kAutoIncrement.
    const qint64 parsed = textOf(value).toLongLong(&ok);
    return ok ? parsed : kit::storage::kAutoIncrement;
}

}  // namespace

QString Account::playlistId() const {
    return QString::number(id);
}

QString playlistKindText(PlaylistKind kind) {
    switch (kind) {
        case PlaylistKind::M3uUrl:
            return QStringLiteral("m3u_url");
        case PlaylistKind::LocalFile:
            return QStringLiteral("local_file");
        case PlaylistKind::Xtream:
            break;
    }
    // Xtream, and any value outside the enum, reach the text after the switch.
    return QStringLiteral("xtream");
}

bool Account::hasXtreamCredentials() const {
    return serverUrl && !serverUrl->trimmed().isEmpty() && username &&
           !username->trimmed().isEmpty();
}

QString Account::typeBadgeLabel() const {
    switch (loginType) {
        case PlaylistKind::M3uUrl:
            return QStringLiteral("M3U");
        case PlaylistKind::LocalFile:
            return QStringLiteral("Local");
        case PlaylistKind::Xtream:
            break;
    }
    return QStringLiteral("Xtream");
}

PlaylistKind Account::normalizeType(const std::optional<QString>& raw) {
    // Trimmed and lower-cased first: " Local_M3U " becomes "local_m3u" and so a local file.
    // "m3u8_url" contains m3u and is an M3U address. A missing or unrecognised kind is Xtream.
    const QString kind = raw.value_or(QString()).trimmed().toLower();
    // "local_m3u" is a local file although it names m3u.
    if (kind == QLatin1String("local_m3u") || kind == QLatin1String("local_file") ||
        kind == QLatin1String("local")) {
        return PlaylistKind::LocalFile;
    }
    if (kind.contains(QLatin1String("m3u"))) return PlaylistKind::M3uUrl;
    return PlaylistKind::Xtream;
}

std::optional<QString> Account::storedPassword() const {
    // The undecryptable text is returned as stored, so saving never replaces it with a protected
    // empty password.
    if (unreadablePassword) return unreadablePassword;
    if (!password) return std::nullopt;
    kit::addLogSecret(*password);
    return kit::security::protectText(*password);
}

void Account::readStoredPassword(const QString& stored) {
    try {
        password = kit::security::unprotectText(stored);
        kit::addLogSecret(*password);
        unreadablePassword.reset();
    } catch (const kit::security::ProtectionError& e) {
        // On failure the password is set empty rather than absent, and the stored text is kept so
        // that storedPassword can write it back.
        password = QString();
        unreadablePassword = stored;
        if (firstReportOf(stored)) {
            accountLog.warning(QStringLiteral("The saved password of playlist \"%1\" cannot be "
                                              "read on this computer (%2); it needs a new sign-in")
                                   .arg(name.value_or(QString()), QString::fromUtf8(e.what())));
        }
    }
}

std::optional<QString> storedM3uUrl(const Account& account) {
    return storedAddress(account.m3uUrl);
}

std::optional<QString> storedServerUrl(const Account& account) {
    // Of the other kinds it is a panel's base address or a file path.
    if (account.loginType != PlaylistKind::M3uUrl) return account.serverUrl;
    return storedAddress(account.serverUrl);
}

std::optional<QString> readStoredAddress(const std::optional<QString>& stored) {
    if (!stored) return std::nullopt;
    try {
        const QString address = kit::security::unprotectText(*stored);
        kit::addLogSecret(kit::net::passwordIn(address));
        return address;
    } catch (const kit::security::ProtectionError&) {
        // Text that does not unprotect is taken as the plain address itself.
        return stored;
    }
}

QJsonObject Account::toJson() const {
    const QString kind = playlistKindText(loginType);
    QJsonObject json;
    json.insert(QStringLiteral("id"), QJsonValue(id));
    // An unnamed account is saved as "Playlist 1", and an unset lastUpdated as the time of saving.
    json.insert(QStringLiteral("name"), name.value_or(QStringLiteral("Playlist 1")));
    json.insert(QStringLiteral("type"), kind);
    // The kind is written under both keys; fromJson reads type first and loginType only when type
    // is absent.
    json.insert(QStringLiteral("loginType"), kind);
    json.insert(QStringLiteral("username"), textOrNull(username));
    json.insert(QStringLiteral("password"), textOrNull(storedPassword()));
    json.insert(QStringLiteral("serverUrl"), textOrNull(storedServerUrl(*this)));
    json.insert(QStringLiteral("m3uUrl"), textOrNull(storedM3uUrl(*this)));
    json.insert(QStringLiteral("filePath"), textOrNull(filePath));
    json.insert(QStringLiteral("lastUpdated"),
                formatIsoTime(lastUpdated.value_or(QDateTime::currentDateTime())));
    return json;
}

QByteArray Account::toJsonText() const {
    // Keys appear in the saved text in this order rather than in QJsonObject's sorted order.
    static const char* const order[] = {"id",       "name",       "type",      "loginType",
                                        "username", "password",   "serverUrl", "m3uUrl",
                                        "filePath", "lastUpdated"};
    return orderedJsonText(toJson(), order);
}

Account Account::fromJson(const QJsonObject& json) {
    Account account;
    std::optional<QString> kind = readText(json, QStringLiteral("type"));
    if (!kind) kind = readText(json, QStringLiteral("loginType"));
    account.loginType = normalizeType(kind);
    account.id = readId(json.value(QStringLiteral("id")));
    account.name = readText(json, QStringLiteral("name"));
    account.username = readText(json, QStringLiteral("username"));
    account.serverUrl = readStoredAddress(readText(json, QStringLiteral("serverUrl")));
    account.m3uUrl = readStoredAddress(readText(json, QStringLiteral("m3uUrl")));
    account.filePath = readText(json, QStringLiteral("filePath"));
    std::optional<QDateTime> time;
    if (auto text = readText(json, QStringLiteral("lastUpdated"))) time = parseIsoTime(*text);
    // A missing time becomes the time of loading.
    account.lastUpdated = time.value_or(QDateTime::currentDateTime());
    // Read last, after name, because the warning about an unreadable password names the playlist.
    if (auto stored = readText(json, QStringLiteral("password")))
        account.readStoredPassword(*stored);
    return account;
}
