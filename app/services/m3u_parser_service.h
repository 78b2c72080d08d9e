#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "app/models/category.h"
#include "app/models/channel.h"
#include "app/utils/error_text.h"
#include "kit/state/providers.h"

// Channels in file order (duplicates kept), then the categories in the order
// of each group's first entry, "All" last unless a group already has that name.
using M3uPlaylist = std::pair<QList<Channel>, QList<Category>>;

// Failures raised by the M3U parser; what() is the sentence shown to the user.
class M3uError : public AppError {
public:
    explicit M3uError(const std::string& message) : AppError(message) {}
};

// The text of a byte buffer that must be UTF-8: the bytes without a leading
// byte-order mark, or nothing when they are not valid UTF-8.
std::optional<std::string_view> utf8Text(std::string_view bytes);

// Parses decoded M3U text (valid UTF-8) in one pass over its bytes. Throws
// M3uError with "Invalid M3U file format. Must start with #EXTM3U." or
// "Failed to parse M3U file structure.".
M3uPlaylist parseM3ULines(std::string_view text);

// The records of a downloaded M3U reply: the body must be UTF-8 and parse,
// and each entry's address is kept without the password that the playlist's
// own address `url` holds (a panel's list repeats it in every entry). Pure, for
// the background worker. Throws M3uError like fetchAndParseM3U.
M3uPlaylist decodeM3uReply(const QByteArray& body, const QString& url);

// Downloads or reads an M3U playlist and turns it into records. Stores nothing;
// the caller saves the two lists for its playlist.
class M3uParserService {
public:
    // The request and the reading of the whole body must end within this time.
    static constexpr std::chrono::milliseconds kDownloadLimit{30000};

    // Fails with the HTTP client's error (kit::net::HttpError, a TimeoutError
    // past the limit), or with M3uError: an address that does not parse, a
    // status other than 200 ("Server Error <status>: <body, 100 characters at
    // most>"), a body that is not UTF-8, or the parser's errors.
    QCoro::Task<M3uPlaylist> fetchAndParseM3U(
        QString url, std::chrono::milliseconds limit = kDownloadLimit) const;
    // Fails with M3uError for a file that cannot be read or is not UTF-8, and
    // with the parser's errors. The file is read and parsed on the background
    // worker.
    QCoro::Task<M3uPlaylist> parseLocalM3U(QString path) const;
};

// Builds the service; callers read m3uParserProvider once per operation.
std::shared_ptr<M3uParserService> m3uParser(kit::state::Ref& ref);

inline const kit::state::Provider<std::shared_ptr<M3uParserService>> m3uParserProvider{
    m3uParser, kit::state::Lifetime::AutoDispose, "m3uParserProvider"};
