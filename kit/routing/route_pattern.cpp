/*
 * Parses a route pattern into segments once, checking it at construction, and matches location
 * paths against it segment by segment; locationPath trims a location to the path that is matched.
 * Pattern and path are both split by segmentsOf, so "/" has zero segments and a path with another
 * segment count fails at once.
 */
#include "kit/routing/route_pattern.h"

#include <QUrl>
#include <stdexcept>

namespace kit::routing {

namespace {

// The segments after the leading slash; "/" has none.
QStringList segmentsOf(const QString& path) {
    if (path == QLatin1String("/")) return {};
    // "/a/b" gives ["a", "b"]; "/a//b" gives ["a", "", "b"], which a pattern rejects but a path
    // may carry.
    return path.mid(1).split(QLatin1Char('/'));
}

bool isParameter(const QString& segment) {
    return segment.startsWith(QLatin1Char(':'));
}

}  // namespace

RoutePattern::RoutePattern(const QString& pattern) : _text(pattern) {
    const auto fail = [&](const char* why) {
        throw std::invalid_argument("route pattern \"" + pattern.toStdString() + "\": " + why);
    };
    // Checks run in order and the first failure throws, naming the pattern.
    if (!pattern.startsWith(QLatin1Char('/'))) fail("must begin with \"/\"");
    _segments = segmentsOf(pattern);
    QStringList names;
    for (const QString& segment : _segments) {
        if (segment.isEmpty()) fail("has an empty segment");
        if (!isParameter(segment)) continue;
        const QString name = segment.mid(1);
        if (name.isEmpty()) fail("has a parameter without a name");
        // Two parameters of one name would overwrite each other in match's hash.
        if (names.contains(name)) fail("names a parameter twice");
        names.append(name);
    }
}

std::optional<QHash<QString, QString>> RoutePattern::match(const QString& path) const {
    if (!path.startsWith(QLatin1Char('/'))) return std::nullopt;
    const QStringList segments = segmentsOf(path);
    // "/channels/1" has two segments and so never matches "/channels/:apiId/:type".
    if (segments.size() != _segments.size()) return std::nullopt;
    QHash<QString, QString> parameters;
    for (qsizetype i = 0; i < segments.size(); ++i) {
        const QString& expected = _segments[i];
        const QString& actual = segments[i];
        if (isParameter(expected)) {
            // "/channels/a%20b/1" against "/channels/:apiId/:type" gives apiId "a b" and type "1".
            parameters.insert(expected.mid(1), QUrl::fromPercentEncoding(actual.toUtf8()));
        } else if (actual != expected) {
            // One literal mismatch ends the match; parameters gathered so far are dropped.
            return std::nullopt;
        }
    }
    return parameters;
}

QString locationPath(const QString& location) {
    QString path = location;
    // Cut at the first '?' or '#': "/a?x#y" becomes "/a".
    for (qsizetype i = 0; i < path.size(); ++i) {
        if (path[i] == QLatin1Char('?') || path[i] == QLatin1Char('#')) {
            path.truncate(i);
            break;
        }
    }
    // A bare query such as "?x" becomes "/"; then trailing slashes go but a lone "/" stays: "/a//"
    // becomes "/a".
    if (path.isEmpty()) return QStringLiteral("/");
    while (path.size() > 1 && path.endsWith(QLatin1Char('/'))) path.chop(1);
    return path;
}

}  // namespace kit::routing
