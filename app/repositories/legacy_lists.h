#pragma once

#include <QString>

// Lists stored under a bare base key, by versions that kept one playlist,
// belong to the first playlist.
inline const QString kLegacyPlaylistId = QStringLiteral("1");
