#include "kit/playback/media_library.h"

#include <mpv/client.h>

#include <clocale>

namespace kit::playback {

unsigned long initializeMediaLibrary() {
    std::setlocale(LC_NUMERIC, "C");
    return mpv_client_api_version();
}

}  // namespace kit::playback
