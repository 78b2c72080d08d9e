#pragma once

#include <QPointer>
#include <QWidget>

class BackgroundWatermark;

// The browsing screens' backdrop: the page colour, the watermark over the
// whole area and the content on top, also filling the area.
class BrandedBackground : public QWidget {
    Q_OBJECT

public:
    // Takes ownership of child; without one only the backdrop shows.
    explicit BrandedBackground(QWidget* child, QWidget* parent = nullptr);

    QWidget* child() const { return _child; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    BackgroundWatermark* _watermark;
    QPointer<QWidget> _child;
};
