#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

// One playlist the portal assigns to this device. Every field is the text of
// its JSON member, trimmed; a missing or null member gives the default.
struct RemotePlaylistItem {
    QString id;
    QString playlistType = QStringLiteral("xtream");
    QString playlistName;
    QString serverUrl;
    QString username;
    QString password;

    static RemotePlaylistItem fromJson(const QJsonObject& json);

    bool operator==(const RemotePlaylistItem&) const = default;
};

// The playlists of a 200 reply's body, in order, without those that have no
// server address. Throws kit::net::BodyError for a body that is not JSON;
// JSON of any other shape offers nothing.
QList<RemotePlaylistItem> playlistsInReply(const QByteArray& body);
