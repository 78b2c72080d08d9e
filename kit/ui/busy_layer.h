#pragma once

// A dim layer with a spinner over a whole widget while a long action runs.
// Shown, it takes every click and key meant for what it covers and holds the
// focus; hidden again, it hands the focus back to the widget that had it
// (when that one still exists).
//
//   _busyLayer = new kit::ui::BusyLayer(this);     // covers this screen, hidden
//   _busyLayer->setBusy(true);  ...  _busyLayer->setBusy(false);

#include <QColor>
#include <QPointer>
#include <QWidget>

namespace kit::ui {

class Spinner;

class BusyLayer : public QWidget {
    Q_OBJECT

public:
    // A child of `covered` that follows its size; hidden until setBusy(true).
    explicit BusyLayer(QWidget* covered);

    void setBusy(bool busy);
    bool isBusy() const { return _busy; }
    void setDimColor(const QColor& color);
    Spinner* spinner() const { return _spinner; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QColor _dim = QColor(0, 0, 0, 138);  // black at 54 %
    Spinner* _spinner;
    QPointer<QWidget> _previousFocus;
    bool _busy = false;
};

}  // namespace kit::ui
