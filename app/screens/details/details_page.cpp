/*
 * Builds the shared page once in the constructor and lets subclasses swap two areas in and out.
 * followInfo watches a details provider and calls back with each settled reply, detailsColumn
 * turns a reply into a column while recording Loading, Failed or Ready, and setDetails or setLower
 * puts the result in place through replaceIn. The favourite heart follows its own provider
 * watcher, and the back arrow and openPlayer act only while this page is the router's top page.
 */
#include "app/screens/details/details_page.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/providers/language_provider.h"
#include "app/screens/details/details_controls.h"
#include "app/screens/kept_changes.h"
#include "app/screens/open_pages.h"
#include "app/widgets/app_bar.h"
#include "kit/routing/router.h"
#include "kit/state/provider_watcher.h"
#include "kit/ui/elided_label.h"
#include "kit/ui/focus.h"
#include "kit/ui/network_image.h"
#include "kit/ui/scroll_area.h"
#include "kit/ui/spinner.h"
#include "kit/ui/theme.h"

namespace details {

using namespace kit::ui;

namespace {

// The poster is built at this same width, so it fills the column exactly.
constexpr int leftColumnWidth = 200;

// The old widget leaves the layout and is hidden at once, since deleteLater frees it only when
// control returns to the event loop. `current` is a reference, so the caller's member then points
// at the new content.
void replaceIn(QVBoxLayout* slot, QWidget*& current, QWidget* content) {
    if (current) {
        slot->removeWidget(current);
        current->deleteLater();
        current->hide();
    }
    current = content;
    slot->addWidget(content);
    // At once, not on the next turn as a layout would: the next key may
    // already look for its controls.
    content->show();
    // addWidget has reparented the content to the slot's owning widget. Activating that widget's
    // layout sets the new geometry now rather than on a later pass.
    if (QLayout* top = content->parentWidget() ? content->parentWidget()->layout() : nullptr)
        top->activate();
}

}  // namespace

DetailsPage::DetailsPage(kit::state::ProviderContainer& container, const PageRecord& record,
                         const kit::state::StateNotifierProvider<FavoritesNotifier>& favorites,
                         QWidget* parent)
    : QWidget(parent), _container(container) {
    setObjectName(record.screenName);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor::fromRgba(theme::pageBackground));
    setPalette(palette);
    // ClickFocus keeps the page out of the tab chain while still letting showEvent hand it the
    // focus.
    setFocusPolicy(Qt::ClickFocus);

    auto* scroll = new ScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // With the content following the viewport's width and the horizontal bar off, the page only
    // ever scrolls up and down.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    scroll->setWidget(content);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);

    auto* page = new QVBoxLayout(content);
    page->setContentsMargins(32, 24, 32, 32);
    page->setSpacing(24);
    auto* upper = new QHBoxLayout;
    upper->setSpacing(32);
    page->addLayout(upper);

    auto* left = new QVBoxLayout;
    left->setSpacing(16);
    auto* back = new AppBarButton(QStringLiteral("details_back"), Icon::ArrowBack, content);
    back->setIconLook(24, Qt::white);
    _back = back;
    left->addWidget(back, 0, Qt::AlignLeft);
    // The poster, stars and title come from the record alone, so they show before any reply
    // arrives. The stars take the rating halved: "7.5" gives 3.75.
    _poster = makePoster(record.image, leftColumnWidth, content);
    left->addWidget(_poster);
    _stars = new StarRow(content);
    _stars->setValue(starValue(record.rating));
    left->addWidget(_stars, 0, Qt::AlignHCenter);
    left->addStretch(1);
    auto* leftHolder = new QWidget(content);
    // The fixed width keeps the left column at 200 however wide the right side grows. The stretch
    // above keeps its items at the top.
    leftHolder->setFixedWidth(leftColumnWidth);
    leftHolder->setLayout(left);
    upper->addWidget(leftHolder, 0, Qt::AlignTop);

    auto* right = new QVBoxLayout;
    right->setSpacing(16);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(12);
    // Level with the poster, below the back arrow.
    right->addSpacing(60);
    _title = new ElidedLabel(record.title, Qt::white, content);
    _title->setFont(theme::textFont(22, QFont::Bold));
    _title->setMaxLines(2);
    titleRow->addWidget(_title, 1);
    _heart = new FavoriteToggle(content);
    titleRow->addWidget(_heart, 0, Qt::AlignTop);
    right->addLayout(titleRow);
    _detailsSlot = new QVBoxLayout;
    _detailsSlot->setSpacing(0);
    right->addLayout(_detailsSlot);
    right->addStretch(1);
    upper->addLayout(right, 1);

    _lowerSlot = new QVBoxLayout;
    page->addLayout(_lowerSlot);
    page->addStretch(1);

    DirectionalFocus::install(this);

    // A late activation cannot pop another page laid over this one, nor act without a router.
    connect(back, &FocusableControl::activated, this, [this] {
        if (auto* router = kit::routing::Router::of(this); router && router->topPage() == this)
            router->pop();
    });
    // The key is copied into both lambdas. `favorites` is captured by reference, so that provider
    // object must outlive the page.
    const QString key = record.favoriteKey;
    // In the shown code the heart's state is set only by the watcher below. Its own activation
    // sends toggleFavorite's result to startKeptChange along with two message keys.
    connect(_heart, &FocusableControl::activated, this, [this, &favorites, key] {
        auto notifier = _container.read(favorites.notifier());
        startKeptChange(this, _container.read(languageProvider), notifier->toggleFavorite(key),
                        "favorites_not_saved", "favourite");
    });
    auto* watcher = new kit::state::ProviderWatcher(
        _container, this, [this, &favorites, key](kit::state::ProviderWatcher& w) {
            _heart->setFavorite(w.watch(favorites).contains(key));
        });
    // rebuild runs the lambda once now, so the heart is right from the start. Its watch of the
    // favourites is what links later changes to setFavorite.
    watcher->rebuild();
}

FocusableControl* DetailsPage::backButton() const {
    return _back;
}

QString DetailsPage::titleText() const {
    return _title->text();
}

// Each child named info_row anywhere below the details area, in child order, yields its info_label
// and info_value texts. A row lacking either label is skipped, and the list is empty before any
// details are set.
QList<std::pair<QString, QString>> DetailsPage::infoRows() const {
    QList<std::pair<QString, QString>> rows;
    if (!_details) return rows;
    for (QWidget* row : _details->findChildren<QWidget*>(QStringLiteral("info_row"))) {
        auto* label = row->findChild<QLabel*>(QStringLiteral("info_label"));
        auto* value = row->findChild<QLabel*>(QStringLiteral("info_value"));
        if (label && value) rows.append({label->text(), value->text()});
    }
    return rows;
}

void DetailsPage::followInfo(const kit::state::FutureProviderFamily<QJsonObject, QString>& info,
                             const QString& id,
                             std::function<void(const kit::state::AsyncValue<QJsonObject>&)> show) {
    auto* watcher = new kit::state::ProviderWatcher(
        _container, this,
        [this, &info, id, show = std::move(show)](kit::state::ProviderWatcher& w) {
            const kit::state::AsyncValue<QJsonObject> value = w.watch(info(id));
            // A refreshing value is ignored, so the areas built for the last value stay until the
            // new one settles. A value equal to the one shown is ignored too, which spares tearing
            // down and rebuilding both areas.
            if (value.isRefreshing() || (_shownInfo && *_shownInfo == value)) return;
            _shownInfo = value;
            show(value);
        });
    watcher->rebuild();
}

QWidget* DetailsPage::detailsColumn(
    const kit::state::AsyncValue<QJsonObject>& value, int spacing,
    const std::function<void(QVBoxLayout&, const QJsonObject&)>& ready,
    const std::function<void(QVBoxLayout&, const std::exception_ptr&)>& failed) {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    // Each branch records detailsState before filling the column. While loading, the column holds
    // only a progress ring.
    value.when(
        [&](const QJsonObject& reply) {
            _state = DetailsState::Ready;
            ready(*column, reply);
        },
        [&](const std::exception_ptr& error) {
            _state = DetailsState::Failed;
            failed(*column, error);
        },
        [&] {
            _state = DetailsState::Loading;
            column->addWidget(progressRing(content), 0, Qt::AlignLeft);
        });
    return content;
}

QString DetailsPage::labelText(const QWidget* area, const QString& name) {
    auto* label = area ? area->findChild<QLabel*>(name) : nullptr;
    return label ? label->text() : QString();
}

void DetailsPage::openPlayer(VodVideoPlayerArguments item) {
    auto* router = kit::routing::Router::of(this);
    // Nothing opens without a router, or while another page lies on top.
    if (!router || router->topPage() != this) return;
    openVodPlayer(*router, _container, std::move(item));
}

void DetailsPage::setDetails(QWidget* content) {
    replaceIn(_detailsSlot, _details, content);
}

void DetailsPage::setLower(QWidget* content) {
    replaceIn(_lowerSlot, _lower, content);
}

void DetailsPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    QWidget* focused = QApplication::focusWidget();
    // The page takes the focus only when it lies outside the page or nowhere at all. A focus
    // already inside, for example when the page is shown again, stays where it was.
    if (!focused || !isAncestorOf(focused)) setFocus(Qt::OtherFocusReason);
}

QWidget* failureText(const QString& text, Qt::Alignment alignment, QWidget* parent) {
    // Named failure_text so labelText look-ups find it. The red is passed as an #AARRGGBB name, as
    // plainText's other callers pass theirs.
    QLabel* label = plainText(QStringLiteral("failure_text"), text, 16, QFont::Normal,
                              QColor::fromRgba(theme::redAccent).name(QColor::HexArgb), parent);
    label->setAlignment(alignment);
    return label;
}

QWidget* progressRing(QWidget* parent) {
    auto* holder = new QWidget(parent);
    // Named progress_ring for look-ups. The 16 above and below give the spinner room inside its
    // column.
    holder->setObjectName(QStringLiteral("progress_ring"));
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 16, 0, 16);
    auto* ring = new Spinner(holder);
    ring->setDiameter(36);
    ring->setStrokeWidth(3);
    layout->addWidget(ring, 0, Qt::AlignCenter);
    return holder;
}

}  // namespace details
