#pragma once

#include <QString>
#include <string_view>

#include "app/models/account.h"
#include "app/models/provider_credentials.h"

// Stream addresses as the program keeps them: a playlist's password never
// stands in one. Where it stood (the path segment after the user name, the
// "password" query value, the user info) a stored address holds kPasswordMark, so it is one text
// per account and stream whatever the password is, and it survives a password change. The password
// goes back in only for the player or the network, from the playlist's protected secret. Nothing
// else builds or reads stream addresses.
namespace stream_address {

inline const QString kPasswordMark = QStringLiteral("~password~");

// The password a playlist's addresses carry: the account's own password when
// it has Xtream credentials, the password its address holds for an M3U
// address playlist, none for a local file.
QString playlistSecret(const Account& account);

// The stored form: where the password stands (kit::readAddress: the stream
// path's segment after the user name, the value of a "password" query
// member, or of any member of a query without one, the user info's
// password) and reads as the secret (raw,
// percent-encoded or form-encoded, separators raw inside it), the mark takes
// its place. Other parts stay as they are, even one equal to the secret (a
// user name, a port, a word of the path, a stream id). An address from
// before, holding the password, turns into the same text a fresh one gets.
// Unchanged without a secret, and for an address that already holds the
// mark.
QString stored(const QString& address, const QString& secret);

// The stored form of an address kept by an earlier version: with the
// password, or with the mark also where a part only equalled it (the user
// name, a port, "live", a stream id). Gives a stored address back as it is.
QString upgraded(const QString& address, const QString& secret);

// The address to play or fetch: every mark becomes the percent-encoded
// secret. An address without a mark (a plain one, or one stored before) is
// returned as it is.
QString playable(const QString& storedAddress, const QString& secret);

bool holdsMark(const QString& address);

// The stored address of an Xtream stream:
// server + "/" + kind + "/" + user + "/" + password + "/" + id + "." + extension,
// user and id each percent-encoded as one path segment, the password as the
// mark; kind is "live", "movie" or "series".
QString xtream(const ProviderCredentials& credentials, const QString& kind, const QString& streamId,
               const QString& extension);

// The same for many streams of one account and kind (a whole list): the
// common part is built once. Gives exactly what xtream gives.
class XtreamAddresses {
public:
    XtreamAddresses(const ProviderCredentials& credentials, const QString& kind);

    // UTF-8 id and extension, as a reply holds them.
    QString operator()(std::string_view streamId, std::string_view extension);

private:
    QString _prefix;
};

}  // namespace stream_address
