#pragma once

// The application's colours and text font, in one place.

#include <QColor>
#include <QFont>
#include <QString>

namespace kit::ui::theme {

// Root view settings.
inline constexpr QRgb pageBackground = 0xFF0B0E14;  // every page's background
inline constexpr QRgb accentCyan = 0xFF18FFFF;      // primary and secondary colour
inline constexpr QRgb onAccent = 0xFF000000;        // text and icons on the accent
inline constexpr QRgb error = 0xFFCF6679;
inline constexpr QRgb onError = 0xFF000000;
inline constexpr QRgb surface = 0xFF1A1D24;  // control surfaces
inline constexpr QRgb onSurface = 0xFFFFFFFF;
inline constexpr QRgb background = 0xFF121212;
inline constexpr QRgb onBackground = 0xFFFFFFFF;

// The focused or hovered mark.
inline constexpr QRgb focusCyan = 0xFF00FFFF;

inline constexpr QRgb white = 0xFFFFFFFF;
inline constexpr QRgb black = 0xFF000000;

// The colours painters use most, made once.
inline const QColor focusCyanColour = QColor::fromRgba(focusCyan);
inline const QColor accentCyanColour = QColor::fromRgba(accentCyan);
inline const QColor whiteColour = QColor::fromRgba(white);

// Accents of failures, destructive actions and kind labels.
inline constexpr QRgb redAccent = 0xFFFF5252;
inline constexpr QRgb red = 0xFFF44336;
inline constexpr QRgb purpleAccent = 0xFFE040FB;
inline constexpr QRgb liveBadgeRed = 0xFFFF0033;

// Dialog boxes.
inline constexpr QRgb dialogBackground = 0xFF181D27;

// The ambient backdrop's diagonal, top left to bottom right, over the page colour.
inline constexpr QRgb backdropStart = 0xFF070A10;
inline constexpr QRgb backdropMiddle = 0xFF0B0F17;
inline constexpr QRgb backdropEnd = 0xFF111824;

// Badges that sit on the backdrop (the device identity).
inline constexpr QRgb badgeBackground = 0xFF0E131B;

// Snack bars: the inverse of the surface.
inline constexpr QRgb snackBarBackground = onSurface;
inline constexpr QRgb snackBarText = surface;

// The bundled text family.
inline const QString textFamily = QStringLiteral("Roboto");

// The text font at a pixel size and weight.
inline QFont textFont(qreal pixelSize, QFont::Weight weight = QFont::Normal) {
    QFont font(textFamily);
    font.setPixelSize(qMax(1, qRound(pixelSize)));
    font.setWeight(weight);
    return font;
}

}  // namespace kit::ui::theme
