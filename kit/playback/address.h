#pragma once

#include <QString>

namespace kit::playback {

// Where an address to play comes from. A list fetched over the network may
// not make the player open the user's own files, as a web page may not: a
// local file plays only from a playlist file on this machine or from an
// address the user gave.
enum class AddressSource { Local, Network };

// A file:// address or a bare absolute path.
bool isLocalFileAddress(const QString& address);

// Whether an address may be handed to mpv. Addresses come from playlists,
// that is from outside: only network streams (multicast udp:// and rtp://
// included) and, from a local source, local files open, never mpv's own
// pseudo-protocols (av://, lavfi://, memory://, ...), which can read devices
// or run filters. An empty address or a relative path opens nothing.
bool isPlayableAddress(const QString& address, AddressSource source);

}  // namespace kit::playback
