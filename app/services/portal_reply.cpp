/*
 * Turns a portal reply body into playlist records. playlistsInReply checks the JSON syntax before
 * decoding. It then accepts either an object holding a "playlists" array or a bare array, and
 * builds each record through RemotePlaylistItem::fromJson.
 */
#include "app/services/portal_reply.h"

#include <QJsonArray>

#include "app/models/json_members.h"
#include "app/models/reply_json.h"
#include "kit/net/http_error.h"
#include "kit/net/json_text.h"

RemotePlaylistItem RemotePlaylistItem::fromJson(const QJsonObject& json) {
    const QJsonMembers members(json);
    RemotePlaylistItem item;
    item.id = members.textOr("id", QString()).trimmed();
    item.playlistType = members.textOr("playlist_type", QStringLiteral("xtream")).trimmed();
    item.playlistName = members.textOr("playlist_name", QString()).trimmed();
    item.serverUrl = members.textOr("server_url", QString()).trimmed();
    item.username = members.textOr("username", QString()).trimmed();
    item.password = members.textOr("password", QString()).trimmed();
    return item;
}

QList<RemotePlaylistItem> playlistsInReply(const QByteArray& body) {
    // The syntax check runs before decoding, so a malformed body throws BodyError naming the
    // reason instead of quietly giving no playlists.
    if (const auto reason = kit::net::json::syntaxError(kit::net::json::padded(body))) {
        throw kit::net::BodyError("Invalid JSON in reply: " + *reason);
    }
    const QJsonValue document = decodeJson(body).value;

    QJsonArray elements;
    if (document.isObject()) {
        const QJsonObject object = document.toObject();
        const QJsonValue success = object.value(QLatin1String("success"));
        // Only an explicit boolean false in "success" means no playlists; a missing or non-boolean
        // member is ignored and "playlists" is read.
        if (success.isBool() && !success.toBool()) return {};
        elements = object.value(QLatin1String("playlists")).toArray();
    } else if (document.isArray()) {
        elements = document.toArray();
    }

    QList<RemotePlaylistItem> playlists;
    // Elements that are not objects are skipped. A document that is neither object nor array
    // leaves elements empty, giving an empty list.
    for (const QJsonValue& element : elements) {
        if (!element.isObject()) continue;
        RemotePlaylistItem item = RemotePlaylistItem::fromJson(element.toObject());
        if (!item.serverUrl.isEmpty()) playlists.append(std::move(item));
    }
    return playlists;
}
