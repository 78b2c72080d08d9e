#pragma once

// Blurred box-shadow images shared by every control. A grid opens with many
// cards of one look and one size: they all draw the same image, so it is
// blurred once for the process instead of once per card.
//
// Used from the GUI thread only (painting).

#include <QImage>
#include <QPointF>
#include <QRgba64>
#include <QSizeF>
#include <cstddef>

namespace kit::ui {

// Everything the image depends on. The offset of a shadow only moves the
// image, so it is no part of the key.
struct ShadowKey {
    QSizeF size;  // the control's size
    qreal cornerRadius = 0;
    bool round = false;  // an ellipse filling the control; the radius is ignored
    qreal blur = 0;
    qreal spread = 0;
    QRgba64 color;

    friend bool operator==(const ShadowKey& a, const ShadowKey& b);
};

size_t qHash(const ShadowKey& key, size_t seed = 0);

struct ShadowImage {
    QImage image;
    QPointF origin;  // top left relative to the control's top left
};

// A box shadow's blur radius as a Gaussian sigma (0.577 blur + 0.5).
qreal blurSigma(qreal blur);

// The shape of the key grown by its spread, filled with its colour and
// blurred; made on the first request and then shared.
ShadowImage shadowImage(const ShadowKey& key);

}  // namespace kit::ui
