/*
 * Stacks a full-size watermark under the given child, both resized to fill this widget on every
 * resize, over the page colour that autofill paints.
 */
#include "app/widgets/branded_background.h"

#include "app/widgets/background_watermark.h"
#include "kit/ui/theme.h"

BrandedBackground::BrandedBackground(QWidget* child, QWidget* parent)
    : QWidget(parent), _watermark(new BackgroundWatermark(this)), _child(child) {
    setObjectName(QStringLiteral("BrandedBackground"));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor::fromRgba(kit::ui::theme::pageBackground));
    setPalette(p);
    if (_child) {
        _child->setParent(this);
        // Raised because the watermark was created first and would otherwise cover it.
        _child->raise();
    }
}

void BrandedBackground::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    _watermark->setGeometry(rect());
    if (_child) _child->setGeometry(rect());
}
