#pragma once

#include <QWidget>

// The faint pattern of four logo copies behind the browsing screens. It
// takes no pointer input: clicks and hovers reach whatever lies beneath.
// Copies placed partly outside the area are clipped to it.
class BackgroundWatermark : public QWidget {
    Q_OBJECT

public:
    explicit BackgroundWatermark(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
