/*
 * Orders a window's overlays by tagging each one with a level and an attach sequence number as
 * dynamic properties, then raising them lowest level first and, within a level, oldest first, so
 * the newest overlay of the highest level ends on top.
 */
#include "kit/ui/overlay.h"

#include <QList>
#include <QVariant>
#include <QWidget>
#include <algorithm>

namespace kit::ui::overlay {

namespace {
const char* const levelProperty = "kitUiOverlayLevel";
const char* const sequenceProperty = "kitUiOverlaySequence";
}  // namespace

void attach(QWidget* window, QWidget* overlay, Level level) {
    // One counter shared by every window; it only orders attachments, so gaps between windows'
    // numbers do not matter.
    static qint64 sequence = 0;
    overlay->setParent(window);
    overlay->setProperty(levelProperty, static_cast<int>(level));
    overlay->setProperty(sequenceProperty, ++sequence);
    restack(window);
}

void restack(QWidget* window) {
    QList<QWidget*> overlays;
    // Only direct children carrying the level property are raised; every other child of the window
    // ends up below them.
    for (QWidget* child : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child->property(levelProperty).isValid()) overlays.append(child);
    }
    std::stable_sort(overlays.begin(), overlays.end(), [](const QWidget* a, const QWidget* b) {
        const int la = a->property(levelProperty).toInt();
        const int lb = b->property(levelProperty).toInt();
        if (la != lb) return la < lb;
        return a->property(sequenceProperty).toLongLong() <
               b->property(sequenceProperty).toLongLong();
    });
    for (QWidget* w : overlays) w->raise();
}

}  // namespace kit::ui::overlay
