#pragma once

#include <QString>

namespace kit::playback {

// Whether an address may be handed to mpv. Addresses come from playlists,
// that is from outside: only network streams and local files open, never
// mpv's own pseudo-protocols (av://, lavfi://, memory://, ...), which can
// read devices or run filters. An empty address or one without a scheme
// opens nothing.
bool isPlayableAddress(const QString& address);

}  // namespace kit::playback
