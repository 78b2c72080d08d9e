#pragma once

#include "app/models/account.h"

namespace kit::storage {
class Preferences;
}

// Lists kept by an earlier version hold full stream addresses, the
// playlist's password in them, or the mark also where a part only equalled
// the password. Rewrites the playlist's live and movie favourites and
// recents and its watch history (and, for playlist "1", the bare lists it
// took over) to the stored form of stream_address (upgraded); entries
// that are no address (stream and series ids) stay as they are. Writes only
// what changes, so a second call writes nothing. A history that does not
// read is left to its repository.
void rewriteStoredAddresses(kit::storage::Preferences& preferences, const Account& account);
