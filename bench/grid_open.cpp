// Opens a virtualised grid of 50 and of 50 000 cards (the live browser's
// geometry and focus look) in a fresh window and measures the time from
// handing the grid its count to the end of its first paint, and the item
// widgets it built. The two should match: only the cards near the viewport
// exist. Usage: grid_open [--runs N] (default 5; the median is printed)

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "kit/ui/focusable_control.h"
#include "kit/ui/theme.h"
#include "kit/ui/virtual_grid.h"

namespace {

// A channel card as the browser shows one: rounded panel, name, the
// focused look of a grid card.
class Card : public kit::ui::FocusableControl {
public:
    explicit Card(QWidget* parent) : FocusableControl(QStringLiteral("card"), parent) {
        setActivationSet(kit::ui::ActivationSet::Short);
        setHighlightSource(kit::ui::HighlightSource::LatestEvent);
        kit::ui::FocusLook look;
        look.scale = 1.05;
        look.durationMs = 150;
        look.cornerRadius = 8;
        look.highlightShadows = {
            {kit::ui::withOpacity(QColor(kit::ui::theme::focusCyan), 0.6), 15, 2, QPointF()}};
        look.restShadows = {{kit::ui::withOpacity(Qt::black, 0.2), 4, 0, QPointF(0, 2)}};
        setFocusLook(look);
    }
    void setName(const QString& name) {
        _name = name;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal t = highlightProgress();
        kit::ui::paintBox(p, rect(), 8, QColor(kit::ui::theme::surface),
                          kit::ui::withOpacity(QColor(kit::ui::theme::focusCyan), t), 3);
        p.setPen(Qt::white);
        p.setFont(kit::ui::theme::textFont(13, QFont::Bold));
        p.drawText(rect().adjusted(8, 8, -8, -8),
                   Qt::AlignHCenter | Qt::AlignBottom | Qt::TextWordWrap, _name);
    }

private:
    QString _name;
};

// Marks the first paint of the grid's viewport.
class PaintWatch : public QObject {
public:
    bool painted = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) painted = true;
        return false;
    }
};

struct Opening {
    double ms = 0;
    int widgets = 0;
};

Opening openGrid(const std::vector<QString>& names, int count) {
    auto window = std::make_unique<QWidget>();
    window->resize(1280, 720);
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    auto* grid = new kit::ui::VirtualGrid(QStringLiteral("grid"), window.get());
    layout->addWidget(grid);
    grid->setColumnCount(5);
    grid->setSpacing(16);
    grid->setPadding(QMargins(24, 24, 24, 24));
    grid->setItemAspectRatio(0.85);
    grid->setItemWidgets<Card>(
        [](QWidget* parent) { return new Card(parent); },
        [&names](int index, Card* card) { card->setName(names[index % names.size()]); });
    PaintWatch watch;
    grid->viewport()->installEventFilter(&watch);

    QElapsedTimer timer;
    timer.start();
    grid->reset(count);
    window->show();
    // The paint runs inside processEvents; it returns once the frame is drawn.
    while (!watch.painted) {
        if (timer.elapsed() > 30000) {
            std::fprintf(stderr, "grid_open: the grid of %d items was never painted\n", count);
            std::exit(1);
        }
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    Opening opening;
    opening.ms = timer.nsecsElapsed() / 1e6;
    opening.widgets = grid->itemWidgetCount();
    return opening;
}

Opening median(std::vector<Opening> runs) {
    std::sort(runs.begin(), runs.end(),
              [](const Opening& a, const Opening& b) { return a.ms < b.ms; });
    return runs[runs.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 5;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else {
            std::fprintf(stderr, "usage: grid_open [--runs N]\n");
            return 2;
        }
    }
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    std::vector<QString> names;
    for (int i = 0; i < 1000; ++i) names.push_back(QStringLiteral("Channel %1 HD").arg(i));

    // Fonts, styles and the paint engine start once per process; not part of an opening.
    openGrid(names, 50);

    const int counts[] = {50, 50000};
    Opening results[2];
    for (int c = 0; c < 2; ++c) {
        std::vector<Opening> measured;
        for (int r = 0; r < runs; ++r) measured.push_back(openGrid(names, counts[c]));
        results[c] = median(measured);
    }
    std::printf("grid_open: %d items %.2f ms %d widgets, %d items %.2f ms %d widgets\n", counts[0],
                results[0].ms, results[0].widgets, counts[1], results[1].ms, results[1].widgets);
    return 0;
}
