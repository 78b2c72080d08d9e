/*
 * Tests ElidedLabel's wrapping into at most maxLines lines, with an ellipsis ending the last line
 * when the text does not fit. The first test uses the width of the single-line size hint as the
 * reference, then checks the line count, the cut and each line's width at widths derived from it.
 * The second places a wrapped label in a DialogBox and checks that the layout gives the label
 * height for every shown line.
 */
#include "kit/ui/elided_label.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QVBoxLayout>
#include <QWidget>

#include "kit/ui/dialog_box.h"
#include "kit/ui/theme.h"

using kit::ui::ElidedLabel;

namespace {

const QString kLong = QStringLiteral(
    "Disclaimer: This application is a media player only and does not include or "
    "provide any media content, playlists, or streams.");

}  // namespace

TEST(ElidedLabel, CutsToItsWidthAndKeepsTheWholeText) {
    ElidedLabel label(kLong);
    label.setFont(kit::ui::theme::textFont(14));
    // Every case's width is derived from this unwrapped width. For example, full / 2 on one line
    // must cut, while full * 2 / 3 on two lines fits.
    const int full = label.sizeHint().width();
    struct Case {
        const char* what;
        int maxLines;
        int width;
        int lines;
        bool cut;
    };
    for (const Case c : {Case{"one line, room for all", 1, full + 10, 1, false},
                         Case{"one line, half the room", 1, full / 2, 1, true},
                         Case{"two lines, room for all in two", 2, full * 2 / 3, 2, false},
                         Case{"two lines, a third of the room", 2, full / 3, 2, true},
                         Case{"three lines, room for all in one", 3, full + 10, 1, false}}) {
        SCOPED_TRACE(c.what);
        label.setMaxLines(c.maxLines);
        const QStringList lines = label.shownLines(c.width);
        ASSERT_EQ(lines.size(), c.lines);
        EXPECT_EQ(lines.last().endsWith(QStringLiteral("…")), c.cut);
        if (!c.cut) {
            // Uncut lines joined with spaces and whitespace-normalised must give back the exact
            // text, so wrapping drops no words.
            EXPECT_EQ(lines.join(' ').simplified(), kLong);
        }
        QFontMetricsF metrics(label.font());
        // The one pixel of slack allows for rounding of fractional advances.
        for (const QString& line : lines) EXPECT_LE(metrics.horizontalAdvance(line), c.width + 1);
        EXPECT_EQ(label.text(), kLong);
    }
}

TEST(ElidedLabel, ALayoutGivesEveryWrappedLineItsHeight) {
    // A wrapped label in a dialog box, as a confirmation text is shown.
    auto* form = new QWidget;
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    auto* message = new ElidedLabel(kLong);
    message->setFont(kit::ui::theme::textFont(14));
    message->setMaxLines(6);
    column->addWidget(message);
    column->addWidget(new QWidget);
    kit::ui::DialogBox box(form, {.padding = 20, .maxWidth = 320});
    box.resize(box.sizeHint());
    box.show();
    QApplication::processEvents();
    const qsizetype lines = message->shownLines().size();
    ASSERT_GE(lines, 2);
    const QFontMetricsF metrics(message->font());
    // n lines need one line height plus n - 1 line spacings; for 3 lines, that is height() + 2 *
    // lineSpacing().
    EXPECT_GE(message->height(), int(metrics.height() + (lines - 1) * metrics.lineSpacing()));
}
