/*
 * Fetches this device's playlists from the portal and saves each one not yet present as a local
 * account. Every sync call goes through one shared single-flight run of _performSync. That run
 * fetches the list, prunes the map from portal id to saved playlist id kept in preferences, and
 * builds a candidate Account per item. It saves the candidate only when neither the map nor
 * _findMatchingLocalAccount shows it already exists, and writes the map back only when it changed.
 */
#include "app/services/remote_playlist_service.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QUrl>
#include <QUrlQuery>

#include "app/config/operator_settings.h"
#include "app/models/json_members.h"
#include "app/services/isar_service.h"
#include "app/utils/device_utils.h"
#include "kit/async/single_flight.h"
#include "kit/log/log.h"
#include "kit/net/http_client.h"
#include "kit/storage/preferences.h"

namespace {

using kit::storage::Preferences;

const kit::Log portalLog("portal");

// Process-wide limit for each portal exchange; setRequestLimit replaces it for every later
// request.
std::chrono::milliseconds requestLimit = RemotePlaylistService::kRequestLimit;

// A function-local static, so every caller shares one flight and overlapping sync calls join the
// same run.
kit::SingleFlight<int>& importRun() {
    static kit::SingleFlight<int> flight;
    return flight;
}

QUrl portalUrl() {
    const QString overridden =
        qEnvironmentVariable(operatorSettings::portalEndpointVariable).trimmed();
    return QUrl(overridden.isEmpty() ? QString::fromLatin1(operatorSettings::portalEndpoint)
                                     : overridden);
}

// Encodes text as a quoted, escaped JSON string. A one-element array is serialised compactly and
// its brackets are cut off: text a"b gives ["a\"b"], then "a\"b".
QByteArray jsonString(const QString& text) {
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

// The portal expects the members in this order; QJsonObject would sort them.
QByteArray requestBody(const QString& mac, const QString& deviceKey) {
    return QByteArrayLiteral("{\"action\":\"get_playlists\",\"mac_address\":") + jsonString(mac) +
           QByteArrayLiteral(",\"device_key\":") + jsonString(deviceKey) + '}';
}

kit::net::Headers portalHeaders() {
    const QByteArray json = QByteArrayLiteral("application/json");
    return {{QByteArrayLiteral("Content-Type"), json}, {QByteArrayLiteral("Accept"), json}};
}

QString trimmedOrEmpty(const std::optional<QString>& text) {
    return text.value_or(QString()).trimmed();
}

// An empty portal field leaves the account member unset rather than holding an empty string.
std::optional<QString> presentWhenNotEmpty(const QString& text) {
    if (text.isEmpty()) return std::nullopt;
    return text;
}

// Ports equal to the scheme's default are dropped from the server address. For any other scheme,
// -1 means an explicit port is always kept.
int defaultPort(const QString& scheme) {
    if (scheme == QLatin1String("http")) return 80;
    if (scheme == QLatin1String("https")) return 443;
    return -1;
}

// Query values decoded the way a form (and the panel reading it) decodes
// them, '+' being a space.
QString queryValue(const QUrl& url, const QString& key) {
    // QUrlQuery keeps '+' as a literal plus, so plus signs are rewritten to %20 in the encoded
    // query first; password=a+b yields "a b".
    const QUrlQuery query(
        url.query(QUrl::FullyEncoded).replace(QLatin1Char('+'), QLatin1String("%20")));
    return query.queryItemValue(key, QUrl::FullyDecoded).trimmed();
}

}  // namespace

QCoro::Task<int> RemotePlaylistService::syncRemotePlaylistsToLocal(IsarService& isarService) {
    // While a run is in flight, a later caller joins it, so that caller's isarService is not the
    // one used.
    return importRun().run([&isarService] { return _performSync(isarService); });
}

QCoro::Task<QList<RemotePlaylistItem>> RemotePlaylistService::fetchRemotePlaylists() {
    // The identity lookups sit outside the try block, so their failures reach the caller instead
    // of being logged as portal failures.
    const QString mac = co_await DeviceUtils::getVirtualMac();
    const QString deviceKey = co_await DeviceUtils::getDeviceKey();

    try {
        kit::net::HttpClient::Options options;
        options.timeouts.overall = requestLimit;
        const kit::net::HttpResponse response = co_await kit::net::HttpClient(options).postJson(
            portalUrl(), requestBody(mac, deviceKey), portalHeaders());
        // A non-200 status is logged and treated like an empty reply, so the sync adds nothing
        // instead of failing.
        if (response.status != 200) {
            portalLog.warning(QStringLiteral("RemotePlaylistService: portal returned HTTP ") +
                              QString::number(response.status));
            co_return QList<RemotePlaylistItem>{};
        }
        co_return playlistsInReply(response.body);
    } catch (const std::exception& error) {
        portalLog.warning(
            QStringLiteral("RemotePlaylistService: failed to fetch remote playlists: ") +
            QString::fromUtf8(error.what()));
    }
    co_return QList<RemotePlaylistItem>{};
}

void RemotePlaylistService::setRequestLimit(std::chrono::milliseconds limit) {
    requestLimit = limit;
}

QCoro::Task<int> RemotePlaylistService::_performSync(IsarService& isarService) {
    const QList<RemotePlaylistItem> playlists = co_await fetchRemotePlaylists();
    // Returning before reading the database means a portal that answers nothing leaves the id map
    // unpruned and untouched.
    if (playlists.isEmpty()) co_return 0;

    QList<Account> accounts = co_await isarService.getAllPlaylists();
    Preferences& preferences = Preferences::instance();
    QHash<QString, QString> idMap = _loadRemoteIdMap(preferences);
    QSet<QString> savedIds;
    // savedIds grows as this run saves playlists, so later items in the same reply see them.
    for (const Account& account : accounts) savedIds.insert(account.playlistId());

    // Entries of playlists the user has deleted since: the portal playlist
    // is imported again.
    bool mapChanged = false;
    // Removing entries whose saved playlist is gone lets the loop below import that portal item
    // again. The pruned map is persisted even when nothing is added.
    for (auto entry = idMap.begin(); entry != idMap.end();) {
        if (savedIds.contains(entry.value())) {
            ++entry;
        } else {
            entry = idMap.erase(entry);
            mapChanged = true;
        }
    }

    int added = 0;
    for (const RemotePlaylistItem& item : playlists) {
        // Items without an id never use the map and are skipped only by matching against existing
        // accounts.
        if (!item.id.isEmpty()) {
            const auto mapped = idMap.constFind(item.id);
            if (mapped != idMap.constEnd() && savedIds.contains(mapped.value())) continue;
        }

        const Account candidate = _buildCandidateAccount(item);
        const std::optional<Account> match = _findMatchingLocalAccount(accounts, candidate);
        if (match) {
            // A match to an existing account is recorded so later runs skip the item through the
            // map alone; the map is marked changed only when the stored id differs.
            if (!item.id.isEmpty() && idMap.value(item.id) != match->playlistId()) {
                idMap.insert(item.id, match->playlistId());
                mapChanged = true;
            }
            continue;
        }

        // The first playlist on a device without any becomes the active one.
        const Account stored = co_await isarService.saveAccount(candidate, accounts.isEmpty());
        // Appending the stored account lets later items match it, so a duplicate within one reply
        // is saved once. It also makes accounts non-empty, so only the first save on an empty
        // device passes true.
        accounts.append(stored);
        savedIds.insert(stored.playlistId());
        if (!item.id.isEmpty()) {
            idMap.insert(item.id, stored.playlistId());
            mapChanged = true;
        }
        ++added;
    }

    // The whole map is rewritten as one compact JSON object from portal id to saved playlist id,
    // for example {"42":"p-7"}.
    if (mapChanged) {
        QJsonObject object;
        for (auto entry = idMap.constBegin(); entry != idMap.constEnd(); ++entry) {
            object.insert(entry.key(), entry.value());
        }
        preferences.setString(
            QLatin1String(kIdMapKey),
            QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)));
    }
    co_return added;
}

// Builds the Account an item would become without saving it; lastUpdated is the current time.
Account RemotePlaylistService::_buildCandidateAccount(const RemotePlaylistItem& item) {
    Account candidate;
    candidate.name = presentWhenNotEmpty(item.playlistName);
    candidate.lastUpdated = QDateTime::currentDateTime();

    // Any type that does not normalise to M3uUrl, including an empty or unknown one, becomes
    // Xtream. Its server address loses trailing slashes, and its credentials are kept even when
    // empty.
    if (Account::normalizeType(item.playlistType) != PlaylistKind::M3uUrl) {
        // Xtream, and anything else the portal names: a local file cannot
        // come from a portal.
        candidate.loginType = PlaylistKind::Xtream;
        candidate.serverUrl = _stripTrailingSlashes(item.serverUrl.trimmed());
        candidate.username = item.username;
        candidate.password = item.password;
        return candidate;
    }

    candidate.loginType = PlaylistKind::M3uUrl;
    const QString address = item.serverUrl.trimmed();
    // Both query values stay empty when the address does not parse, which sends it down the plain
    // M3U path below.
    const QUrl url(address);
    const QString queryUser =
        url.isValid() ? queryValue(url, QStringLiteral("username")) : QString();
    const QString queryPassword =
        url.isValid() ? queryValue(url, QStringLiteral("password")) : QString();

    if (url.isValid() && !url.scheme().isEmpty() && !url.host().isEmpty() &&
        url.path().contains(QLatin1String("/get.php")) && !queryUser.isEmpty() &&
        !queryPassword.isEmpty()) {
        // A panel's playlist address: keep the panel itself as the server, so
        // the catalogue comes through the provider API.
        QUrl server;
        server.setScheme(url.scheme());
        server.setHost(url.host());
        if (url.port() != -1 && url.port() != defaultPort(url.scheme())) server.setPort(url.port());
        candidate.serverUrl = server.toString(QUrl::FullyEncoded);
        candidate.m3uUrl = address;
        candidate.username = item.username.isEmpty() ? queryUser : item.username;
        candidate.password = item.password.isEmpty() ? queryPassword : item.password;
        return candidate;
    }

    // Any other M3U address serves as both server and playlist address, with credentials only
    // where the portal gave non-empty ones.
    candidate.serverUrl = address;
    candidate.m3uUrl = address;
    candidate.username = presentWhenNotEmpty(item.username);
    candidate.password = presentWhenNotEmpty(item.password);
    return candidate;
}

std::optional<Account> RemotePlaylistService::_findMatchingLocalAccount(
    const QList<Account>& accounts, const Account& candidate) {
    // base is lower-cased, so server addresses compare without regard to case. raw keeps its case,
    // so M3U addresses differing only in case count as different.
    const QString base = _normalizeBaseUrl(candidate.serverUrl);
    const QString raw = _normalizeRawUrl(candidate.m3uUrl ? candidate.m3uUrl : candidate.serverUrl);
    const QString user = trimmedOrEmpty(candidate.username);
    const QString pass = trimmedOrEmpty(candidate.password);
    const bool candidateHasCredentials = candidate.hasXtreamCredentials();
    const auto sameServerAndCredentials = [&](const Account& account) {
        return _normalizeBaseUrl(account.serverUrl) == base &&
               trimmedOrEmpty(account.username) == user && trimmedOrEmpty(account.password) == pass;
    };

    // For each account in list order, the first rule that holds wins. Rule one: both sides have
    // Xtream credentials and share the server and credentials. Rule two: both are M3U with the
    // same non-empty playlist address. Rule three: same login type, a non-empty server, and equal
    // server and credentials. Absent and empty credentials count as equal throughout.
    for (const Account& account : accounts) {
        const bool credentialsEqual = sameServerAndCredentials(account);
        if (candidateHasCredentials && account.hasXtreamCredentials() && credentialsEqual)
            return account;
        if (candidate.loginType == PlaylistKind::M3uUrl &&
            account.loginType == PlaylistKind::M3uUrl && !raw.isEmpty() &&
            _normalizeRawUrl(account.m3uUrl ? account.m3uUrl : account.serverUrl) == raw) {
            return account;
        }
        if (account.loginType == candidate.loginType && !base.isEmpty() && credentialsEqual)
            return account;
    }
    return std::nullopt;
}

QHash<QString, QString> RemotePlaylistService::_loadRemoteIdMap(const Preferences& preferences) {
    const std::optional<QString> text = preferences.getString(QLatin1String(kIdMapKey));
    // A missing, empty or non-object stored value yields an empty map, so every item is matched
    // afresh.
    if (!text || text->isEmpty()) return {};
    const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8());
    if (!document.isObject()) return {};

    QHash<QString, QString> idMap;
    const QJsonObject object = document.object();
    for (auto entry = object.constBegin(); entry != object.constEnd(); ++entry) {
        // Values without text are stored as empty ids, which the prune step drops unless a saved
        // playlist has an empty id.
        idMap.insert(entry.key(), jsonValueText(entry.value()).value_or(QString()));
    }
    return idMap;
}

QString RemotePlaylistService::_stripTrailingSlashes(QString text) {
    while (text.endsWith(QLatin1Char('/'))) text.chop(1);
    return text;
}

QString RemotePlaylistService::_normalizeRawUrl(const std::optional<QString>& text) {
    if (!text) return {};
    return _stripTrailingSlashes(text->trimmed());
}

// An absent value gives an empty base, which the third matching rule never accepts.
QString RemotePlaylistService::_normalizeBaseUrl(const std::optional<QString>& text) {
    return _normalizeRawUrl(text).toLower();
}
