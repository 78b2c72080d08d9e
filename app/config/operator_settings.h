#pragma once

// Settings of the operator who ships this build. They are compiled in: users
// get no configuration file or command-line option for any of them.

#include <string>

namespace operatorSettings {

// The playlist portal that hands this device the playlists assigned to it.
inline constexpr const char* portalEndpoint = "https://portal.tavrin.tv/api/playlist_portal.php";

// TAVRIN_PORTAL_URL: when set and not empty, portal requests go to this
// address instead of portalEndpoint. End-to-end tests point it at a local
// fake portal; it is not meant for users.
inline constexpr const char* portalEndpointVariable = "TAVRIN_PORTAL_URL";

// Shown in the settings as the address for help.
inline constexpr const char* supportEmail = "support@tavrin.tv";

// Put in front of the machine seed before hashing it into the device
// identity. Every identity ever handed out was derived with it: changing it
// would give every installation a new identity, so it must never change.
inline constexpr const char* deviceIdentitySalt = "tavrin-device-id-2024";
static_assert(std::char_traits<char>::length(deviceIdentitySalt) == 21);

// The User-Agent of M3U playlist downloads.
inline constexpr const char* m3uUserAgent = "TavrinPlayer/1.1.0";

}  // namespace operatorSettings
