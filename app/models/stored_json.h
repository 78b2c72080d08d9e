#pragma once

// How the user's own records (playlists, watch history) are written to their
// files: members in a fixed order, so a file reads the same on every save and
// older readers find what they expect; a missing text is stored as null.

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>
#include <span>

QJsonValue textOrNull(const std::optional<QString>& value);

// The object as compact JSON text with its members in `order`; a member the
// object lacks is written as null.
QByteArray orderedJsonText(const QJsonObject& json, std::span<const char* const> order);
