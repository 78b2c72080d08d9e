#pragma once

#include <QCoroTask>

// The video view's reach into the host: the window-manager and video-surface
// plugin channels.
namespace kit::playback::platform {

QCoro::Task<void> setFullScreen(bool on);
QCoro::Task<bool> isFullScreen();

// Counted across video views: the screen stays awake while any view asks,
// so a page replaced by the next never lets it sleep in between.
class KeepAwakeRequest {
public:
    KeepAwakeRequest() = default;
    ~KeepAwakeRequest() { set(false); }
    KeepAwakeRequest(const KeepAwakeRequest&) = delete;
    KeepAwakeRequest& operator=(const KeepAwakeRequest&) = delete;

    void set(bool on);
    bool isOn() const { return _on; }

private:
    bool _on = false;
};

// Views asking right now.
int keepAwakeRequests();

}  // namespace kit::playback::platform
