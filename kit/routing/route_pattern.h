#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

namespace kit::routing {

// One route's path pattern, such as "/channels/:apiId/:type": literal
// segments match themselves exactly (case-sensitive, compared in the encoded
// form the location carries), a ":name" segment matches any one segment and
// hands it on percent-decoded; an empty one ("/channels//1") gives the empty
// text, so a caller's empty value reaches the screen like any other.
class RoutePattern {
public:
    // Throws std::invalid_argument when the pattern does not begin with "/",
    // has an empty segment or parameter name, or names a parameter twice.
    explicit RoutePattern(const QString& pattern);

    const QString& text() const { return _text; }

    // The decoded parameters when the path matches the whole pattern.
    std::optional<QHash<QString, QString>> match(const QString& path) const;

private:
    QString _text;
    QStringList _segments;
};

// The path of a location: without its query and fragment, "/" when empty,
// and without a trailing slash. A path that does not begin with "/" matches
// no pattern.
QString locationPath(const QString& location);

}  // namespace kit::routing
