#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <optional>

#include "kit/storage/record_id.h"

// The kind of a saved playlist. The database's "loginType" and the preference
// mirror hold it as its text (playlistKindText); older data may hold other
// spellings, which Account::normalizeType folds into one of these.
enum class PlaylistKind { Xtream, M3uUrl, LocalFile };

// "xtream", "m3u_url" or "local_file".
QString playlistKindText(PlaylistKind kind);

// One saved playlist. A plain value: fields are set one by one and the
// database service stores it; nothing is validated here.
struct Account {
    qint64 id = kit::storage::kAutoIncrement;
    std::optional<QString> name;
    std::optional<QString> username;
    // Held in clear in memory; written in protected form (database and JSON).
    std::optional<QString> password;
    // The stored protected password when this machine cannot turn it back (a
    // documents folder copied from another machine, a lost key): the password
    // then reads as empty, provider calls refuse to run, and a save writes
    // this back unchanged, so the right key can still read it later.
    std::optional<QString> unreadablePassword;
    // A restored legacy local playlist carries its file path here too.
    std::optional<QString> serverUrl;
    PlaylistKind loginType = PlaylistKind::Xtream;
    std::optional<QString> m3uUrl;
    std::optional<QString> filePath;
    std::optional<QDateTime> lastUpdated;

    // The id as decimal text: the key of every per-playlist row and preference.
    QString playlistId() const;
    // Server and user name present and not blank; the password is not needed.
    bool hasXtreamCredentials() const;
    // "M3U", "Local" or "Xtream".
    QString typeBadgeLabel() const;

    // The kind a stored or received text names; absent, blank and unknown
    // texts give Xtream.
    static PlaylistKind normalizeType(const std::optional<QString>& raw);

    // The stored form of the password: protected, or unreadablePassword as it
    // came; absent without a password. Throws kit::security::ProtectionError
    // when the password cannot be protected.
    std::optional<QString> storedPassword() const;
    // Reads a stored password back (a plain one from older data unchanged);
    // one that cannot be turned back is kept in unreadablePassword, with a
    // log line that holds no secret.
    void readStoredPassword(const QString& stored);

    // The mirror form; the password goes out as storedPassword().
    QJsonObject toJson() const;
    // toJson() as compact JSON text with the keys in their documented order
    // ("id", "name", "type", ...); QJsonObject itself sorts its keys.
    QByteArray toJsonText() const;
    // Tolerant of missing and mistyped keys and of a password that cannot be
    // turned back (see readStoredPassword).
    static Account fromJson(const QJsonObject& json);

    bool operator==(const Account&) const = default;
};
