#include "runtime/src/view.h"

#include <QPixmap>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <memory>

namespace tavrin::runtime {

View::View(QSize size) {
    setObjectName(QStringLiteral("TavrinRuntimeView"));
    setFocusPolicy(Qt::StrongFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    resize(size);
}

void View::setRoot(QWidget* root) {
    delete _root;
    _root = root;
    layout()->addWidget(root);
    root->setFocus();
    requestFrame();
}

void View::requestFrame() {
    _framePending = true;
    if (_frameScheduled) return;
    _frameScheduled = true;
    QTimer::singleShot(0, this, [this] {
        _frameScheduled = false;
        drawFrame();
    });
}

void View::drawFrame() {
    if (!_framePending || !hasContent()) return;
    _framePending = false;
    QWindow* shown = window()->windowHandle();
    if (isVisible() && shown && shown->isExposed()) {
        repaint();
    } else {
        // Hidden: draw the whole tree into an image. The widgets lay out and
        // paint exactly as they will on screen.
        layout()->activate();
        grab();
    }
    // Reported on the next turn, after the paint has fully ended.
    QTimer::singleShot(0, this, [this] {
        _firstFrameDrawn = true;
        emit frameDrawn();
    });
}

void View::afterFirstFrame(std::function<void()> action) {
    if (_firstFrameDrawn) {
        QTimer::singleShot(0, this, std::move(action));
        return;
    }
    auto once = std::make_shared<QMetaObject::Connection>();
    *once = connect(this, &View::frameDrawn, this, [once, action = std::move(action)] {
        QObject::disconnect(*once);
        action();
    });
}

}  // namespace tavrin::runtime
