#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

namespace tavrin::runtime {

// The runtime's view: the widget that holds the application's root widget.
// It draws a frame when asked and reports it; a view whose window is hidden
// is drawn off screen, so the host can wait for a frame before showing it.
class View : public QWidget {
    Q_OBJECT

public:
    explicit View(QSize size);

    void setRoot(QWidget* root);
    bool hasContent() const { return _root != nullptr; }

    // Draws a frame on the next turn of the event loop; several requests in
    // one turn give one frame. Without content the request waits for it.
    void requestFrame();

    // Runs the action once the first frame has been drawn, or on the next
    // turn when it has.
    void afterFirstFrame(std::function<void()> action);

signals:
    void frameDrawn();

private:
    void drawFrame();

    QPointer<QWidget> _root;
    bool _framePending = false;
    bool _frameScheduled = false;
    bool _firstFrameDrawn = false;
};

}  // namespace tavrin::runtime
