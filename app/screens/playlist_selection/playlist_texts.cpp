/*
 * Turns a saved playlist account and its timestamps into short display strings: a subtitle chosen
 * by playlist kind, a relative "last updated" phrase, and a name with a fallback. Templates come
 * from Translate::text by language code, and fillPlaceholder puts numbers or a date into their
 * {m}, {h} or {date} markers.
 */
#include "app/screens/playlist_selection/playlist_texts.h"

#include <QRegularExpression>

#include "app/providers/language_provider.h"
#include "kit/net/url.h"

namespace {

QString lastPathPiece(const QString& path) {
    // Splits on both forward and back slashes, so "C:\lists\tv.m3u" gives "tv.m3u". A path ending
    // in a separator gives an empty piece.
    static const QRegularExpression separators(QStringLiteral("[/\\\\]"));
    return path.split(separators).constLast();
}

}  // namespace

QString playlistSubtitle(const Account& account, const QString& languageCode) {
    if (account.loginType == PlaylistKind::LocalFile) {
        // serverUrl is used only when filePath is absent. A present but empty filePath still falls
        // to the generic label.
        const QString path = account.filePath.value_or(account.serverUrl.value_or(QString()));
        if (path.isEmpty()) return Translate::text(languageCode, QStringLiteral("local_m3u_file"));
        return lastPathPiece(path);
    }
    if (account.loginType == PlaylistKind::M3uUrl) {
        // Its query and user info may hold the password.
        if (account.m3uUrl) return kit::net::displayAddress(*account.m3uUrl);
        if (account.serverUrl) return kit::net::displayAddress(*account.serverUrl);
        return Translate::text(languageCode, QStringLiteral("m3u_url_label"));
    }
    // Every kind other than LocalFile and M3uUrl lands here.
    const QString user = account.username.value_or(QString());
    const QString server = account.serverUrl.value_or(QString());
    if (!user.isEmpty() && !server.isEmpty()) return user + QStringLiteral(" • ") + server;
    if (!server.isEmpty()) return server;
    return Translate::text(languageCode, QStringLiteral("xtream_codes_api"));
}

QString formatLastUpdated(const std::optional<QDateTime>& time, const QString& languageCode,
                          const QDateTime& now) {
    if (!time || !time->isValid()) return Translate::text(languageCode, QStringLiteral("synced"));
    // Elapsed time in microseconds, truncated by integer division, so 90 s gives 1 minute. A
    // future time gives a negative count, which reads as "just now".
    const qint64 micros = time->msecsTo(now) * 1000;
    const qint64 minutes = micros / 60'000'000;
    const qint64 hours = micros / 3'600'000'000;
    if (minutes < 1) return Translate::text(languageCode, QStringLiteral("updated_just_now"));
    if (minutes < 60) {
        return fillPlaceholder(Translate::text(languageCode, QStringLiteral("updated_m_ago")),
                               QStringLiteral("{m}"), QString::number(minutes));
    }
    // For example, 150 minutes gives 2 hours. From 24 hours on, the date shows as year-month-day
    // with zero padding.
    if (hours < 24) {
        return fillPlaceholder(Translate::text(languageCode, QStringLiteral("updated_h_ago")),
                               QStringLiteral("{h}"), QString::number(hours));
    }
    const QDate date = time->date();
    const QString day = QStringLiteral("%1-%2-%3")
                            .arg(date.year())
                            .arg(date.month(), 2, 10, QLatin1Char('0'))
                            .arg(date.day(), 2, 10, QLatin1Char('0'));
    return fillPlaceholder(Translate::text(languageCode, QStringLiteral("updated_on_date")),
                           QStringLiteral("{date}"), day);
}

QString fillPlaceholder(const QString& text, const QString& placeholder, const QString& value) {
    // Copies first because replace changes the string in place. Every occurrence is replaced.
    return QString(text).replace(placeholder, value);
}

QString playlistDisplayName(const Account& account, const QString& fallback) {
    return account.name.value_or(fallback);
}
