/*
 * Shared base of the login screens: it builds a two-half page with a logo column on the left, a
 * scrolled form card on the right and a back chip at the top left, all drawn with the kit's paint
 * helpers. A subclass calls addField for each field, then finishForm, which adds the submit
 * button, chains Tab order and Return from the back chip through the fields to the button, and
 * rebuilds the provider watcher so every label gets its text. Activating the button runs
 * _startLogin: it moves focus to the page, validates every field, marks the screen busy and fires
 * the subclass's _login coroutine. A separate coroutine replaces the name field's hint with the
 * next default playlist name.
 */
#include "app/screens/login/login_form.h"

#include <QApplication>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>
#include <exception>
#include <memory>

#include "app/providers/language_provider.h"
#include "app/providers/playlist_provider.h"
#include "app/providers/user_info_provider.h"
#include "app/services/isar_service.h"
#include "app/widgets/brand_logo.h"
#include "kit/async/async.h"
#include "kit/log/log.h"
#include "kit/routing/router.h"
#include "kit/state/container.h"
#include "kit/state/provider_watcher.h"
#include "kit/ui/focus.h"
#include "kit/ui/focus_look.h"
#include "kit/ui/scroll_area.h"
#include "kit/ui/spinner.h"
#include "kit/ui/theme.h"

using namespace kit::ui;

namespace {

const kit::Log loginLog("login");

// Width of the button and the fields; the card adds 32 on each side, so 440 + 64 = 504.
constexpr int cardWidth = 440;
constexpr int fieldHeight = 52;
// The button widget is buttonHeight + 2 * buttonMargin = 64 tall; the painted box is the inner 52.
constexpr int buttonHeight = 52;
// Room around the button for its glow and scale.
constexpr int buttonMargin = 6;

// HexArgb keeps the alpha channel in the string, so stylesheets get the translucent colours made
// by withOpacity.
QString colorName(const QColor& c) {
    return c.name(QColor::HexArgb);
}

// The frame around a field's icon and text: theme::focusCyanColour while the text has the
// focus, the error colour while a validation message shows.
class FieldBox : public QWidget {
public:
    FieldBox(TextField* input, const QLabel* error, QWidget* parent)
        : QWidget(parent), _input(input), _error(error) {
        // paintEvent reads hasFocus, so each focus change must repaint the frame.
        connect(input, &TextField::focusChanged, this, [this] { update(); });
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool focused = _input->hasFocus();
        const bool failed = !_error->isHidden();
        QColor border = withOpacity(theme::whiteColour, 0.24);
        qreal width = 1;
        if (failed) {
            border = QColor::fromRgba(theme::error);
            width = 1.5;
        }
        // Checked after the error case, so focus wins: a focused field with a visible error draws
        // cyan at width 2.
        if (focused) {
            border = theme::focusCyanColour;
            width = 2;
        }
        // The fill is slightly brighter while the text has the focus.
        paintBox(p, QRectF(rect()), 12, withOpacity(theme::whiteColour, focused ? 0.08 : 0.05),
                 border, width);
    }

private:
    // The LoginField owns the input and the error label; the box only reads their state.
    TextField* _input;
    const QLabel* _error;
};

}  // namespace

bool passesRequiredRule(const QString& value) {
    // Whitespace alone fails: "  " trims to empty.
    return !value.trimmed().isEmpty();
}

// ---- back control ---------------------------------------------------------

LoginBackControl::LoginBackControl(QWidget* parent)
    : FocusableControl(QStringLiteral("back"), parent) {
    setActivationSet(ActivationSet::Short);
    setHighlightSource(HighlightSource::FocusOnly);
    FocusLook look;
    look.durationMs = 150;
    look.cornerRadius = 22;
    setFocusLook(look);
    // Activation of this control always goes back; the Short set decides which keys activate it.
    connect(this, &FocusableControl::activated, this, &LoginBackControl::goBack);
}

void LoginBackControl::setText(const QString& text) {
    _text = text;
    // sizeHint depends on the text; the control sits outside any layout (the screen moves it by
    // hand), so adjustSize is what resizes it.
    updateGeometry();
    adjustSize();
    update();
}

QSize LoginBackControl::sizeHint() const {
    const QFontMetrics metrics(theme::textFont(15, QFont::Medium));
    // Left padding, icon, gap, text and right padding at a fixed height of 44: a 40-pixel text
    // gives 104 × 44.
    return {16 + 20 + 8 + metrics.horizontalAdvance(_text) + 20, 44};
}

void LoginBackControl::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // t runs from 0 at rest to 1 when fully highlighted; each colour and the border width blend
    // between the two looks.
    const qreal t = highlightProgress();
    // Inset by 1 so the border, up to 2 wide at t = 1, is not cut off at the widget edge.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    const QColor fill = lerpColor(withOpacity(theme::whiteColour, 0.06),
                                  withOpacity(theme::focusCyanColour, 0.18), t);
    const QColor border =
        lerpColor(withOpacity(theme::whiteColour, 0.24), theme::focusCyanColour, t);
    // A radius of half the height makes the box a pill; the border grows from 1 to 2.
    paintBox(p, box, box.height() / 2, fill, border, lerp(1, 2, t));
    const QColor ink = lerpColor(theme::whiteColour, theme::focusCyanColour, t);
    paintIcon(p, QRectF(box.left() + 14, box.top(), 22, box.height()), Icon::ArrowBack, 20, ink);
    p.setPen(ink);
    p.setFont(theme::textFont(15, QFont::Medium));
    p.drawText(box.adjusted(14 + 22 + 8, 0, -16, 0), Qt::AlignVCenter | Qt::AlignLeft, _text);
}

void LoginBackControl::goBack() {
    kit::routing::Router* router = kit::routing::Router::of(this);
    // Without a router nothing happens.
    if (!router) return;
    // Pops when a page lies below this one; otherwise goes to the root route.
    if (router->canPop()) {
        router->pop();
    } else {
        router->go(QStringLiteral("/"));
    }
}

// ---- field ----------------------------------------------------------------

LoginField::LoginField(const QString& debugLabel, Icon icon, bool required, QWidget* parent)
    : QWidget(parent), _required(required) {
    _label = new QLabel(this);
    _label->setFont(theme::textFont(13, QFont::Medium));
    _label->setStyleSheet(
        QStringLiteral("color: %1;").arg(colorName(withOpacity(theme::whiteColour, 0.7))));

    _error = new QLabel(this);
    _error->setFont(theme::textFont(12));
    _error->setStyleSheet(
        QStringLiteral("color: %1;").arg(colorName(QColor::fromRgba(theme::error))));
    // Hidden until validate fails; FieldBox and errorText both read this hidden state.
    _error->hide();

    // Created without a parent; it is moved into the box further down, before it joins the row.
    _input = new TextField(debugLabel);
    _input->setFont(theme::textFont(16));
    _input->setFrame(false);
    _input->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; "
                                         "color: #FFFFFF; selection-background-color: %1; }")
                              .arg(colorName(withOpacity(theme::focusCyanColour, 0.4))));
    // The placeholder colour comes from the palette; the stylesheet above sets only the typed
    // text's colour.
    QPalette palette = _input->palette();
    palette.setColor(QPalette::PlaceholderText, withOpacity(theme::whiteColour, 0.38));
    _input->setPalette(palette);

    // The box gets the input and the error label so its border can follow focus and validation.
    _box = new FieldBox(_input, _error, this);
    _box->setFixedHeight(fieldHeight);
    auto* iconLabel = new IconLabel(icon, 20, withOpacity(theme::whiteColour, 0.6), _box);
    // The icon turns cyan with focus, in step with the frame.
    connect(_input, &TextField::focusChanged, iconLabel, [iconLabel](bool focused) {
        iconLabel->setColor(focused ? theme::focusCyanColour
                                    : withOpacity(theme::whiteColour, 0.6));
    });
    auto* row = new QHBoxLayout(_box);
    row->setContentsMargins(14, 0, 14, 0);
    row->setSpacing(12);
    row->addWidget(iconLabel);
    _input->setParent(_box);
    row->addWidget(_input, 1);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(_label);
    column->addWidget(_box);
    column->addWidget(_error);

    connect(_input, &QLineEdit::textChanged, this, [this](const QString& text) {
        // Typing only clears a visible message once the text passes; it never shows one. Example:
        // after a failed validate, typing "a" hides the message, while typing spaces keeps it.
        if (_error->isHidden() || !passesRequiredRule(text)) return;
        _error->hide();
        _box->update();
    });
}

QString LoginField::trimmedText() const {
    return _input->text().trimmed();
}

void LoginField::setLabel(const QString& label) {
    _label->setText(label);
}

void LoginField::setHint(const QString& hint) {
    _input->setPlaceholderText(hint);
}

bool LoginField::validate(const QString& requiredMessage) {
    // An optional field always passes and its message is cleared; the untrimmed text is tested,
    // but the rule trims it.
    const bool passes = !_required || passesRequiredRule(_input->text());
    _error->setText(passes ? QString() : requiredMessage);
    _error->setVisible(!passes);
    // Repaint so the frame switches to or from the error colour.
    _box->update();
    return passes;
}

QString LoginField::errorText() const {
    // Empty whenever the message is hidden, whatever text the label still holds.
    return _error->isHidden() ? QString() : _error->text();
}

// ---- button ---------------------------------------------------------------

LoginSubmitButton::LoginSubmitButton(QWidget* parent)
    : FocusableControl(QStringLiteral("save_and_connect"), parent) {
    // The screen's key handler runs the action; pointer clicks still do.
    setActivationSet(std::nullopt);
    // The glow follows hover as well as focus, so the pointer highlights the button too.
    setHighlightSource(HighlightSource::FocusOrHover);
    FocusLook look;
    look.scale = 1.03;
    look.durationMs = 150;
    // (52 − 2 × 6) / 2 = 20.
    look.cornerRadius = (buttonHeight - 2 * buttonMargin) / 2.0;
    look.highlightShadows = {{withOpacity(theme::focusCyanColour, 0.45), 16, 0, {}}};
    setFocusLook(look);
    // 64 tall: the 52-pixel box plus 6 on each side for the glow and the 1.03 scale.
    setFixedHeight(buttonHeight + 2 * buttonMargin);

    _spinner = new Spinner(this);
    _spinner->setColor(theme::whiteColour);
    _spinner->setDiameter(24);
    _spinner->setStrokeWidth(2);
    // Shown only by setBusy(true).
    _spinner->hide();
}

void LoginSubmitButton::setText(const QString& text) {
    _text = text;
    update();
}

void LoginSubmitButton::setBusy(bool busy) {
    _busy = busy;
    // Disabling blocks pointer activation while a login runs; the screen's own guard blocks key
    // activation.
    setEnabled(!busy);
    _spinner->setVisible(busy);
    update();
}

QSize LoginSubmitButton::sizeHint() const {
    return {cardWidth, buttonHeight + 2 * buttonMargin};
}

void LoginSubmitButton::resizeEvent(QResizeEvent* event) {
    FocusableControl::resizeEvent(event);
    // The spinner is recentred on every resize so it stays in the middle of the box.
    _spinner->move((width() - _spinner->width()) / 2, (height() - _spinner->height()) / 2);
}

void LoginSubmitButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The glow band of buttonMargin around the box stays free of paint.
    const QRectF box =
        QRectF(rect()).adjusted(buttonMargin, buttonMargin, -buttonMargin, -buttonMargin);
    const qreal radius = box.height() / 2;
    // Busy: a muted box with no label; the spinner child draws on top.
    if (_busy) {
        paintBox(p, box, radius, withOpacity(theme::whiteColour, 0.12), Qt::transparent, 0);
        return;
    }
    const qreal t = highlightProgress();
    const QColor fill = lerpColor(QColor::fromRgba(theme::accentCyan), theme::focusCyanColour, t);
    // The border goes from transparent and width 0 at rest to white and width 2 when highlighted.
    paintBox(p, box, radius, fill, lerpColor(Qt::transparent, theme::whiteColour, t), 2 * t);
    p.setPen(QColor::fromRgba(theme::onAccent));
    p.setFont(theme::textFont(17, QFont::Bold));
    p.drawText(box, Qt::AlignCenter, _text);
}

// ---- screen ---------------------------------------------------------------

LoginFormScreen::LoginFormScreen(kit::state::ProviderContainer& container,
                                 const QString& screenName, const QString& subtitleKey,
                                 QWidget* parent)
    : QWidget(parent), _container(container), _subtitleKey(subtitleKey) {
    setObjectName(screenName);
    // The page paints its own background in the theme's page colour.
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor::fromRgba(theme::pageBackground));
    setPalette(palette);
    ensureIconFont();

    // Created first: the traversal starts here.
    _backNode = new LoginBackControl(this);
    // Only the back control leaves the screen: back requests are refused.
    new kit::routing::PopGuard(this);

    // Left half: logo, title and subtitle, kept in the vertical middle by the stretches before and
    // after them.
    auto* left = new QWidget(this);
    auto* leftColumn = new QVBoxLayout(left);
    leftColumn->setContentsMargins(48, 48, 48, 48);
    leftColumn->setSpacing(0);
    leftColumn->addStretch(1);
    auto* logo = new BrandLogoView(left);
    logo->setFixedSize(80, 80);
    leftColumn->addWidget(logo, 0, Qt::AlignHCenter);
    leftColumn->addSpacing(20);
    auto* title = new QLabel(QStringLiteral("Tavrin IPTV Player"), left);
    title->setFont(theme::textFont(24, QFont::Bold));
    title->setStyleSheet(QStringLiteral("color: #FFFFFF;"));
    title->setAlignment(Qt::AlignCenter);
    leftColumn->addWidget(title);
    leftColumn->addSpacing(8);
    // Its text comes from the subtitle key in _build.
    _subtitle = new QLabel(left);
    _subtitle->setFont(theme::textFont(12));
    _subtitle->setStyleSheet(
        QStringLiteral("color: %1;").arg(colorName(withOpacity(theme::whiteColour, 0.7))));
    _subtitle->setAlignment(Qt::AlignCenter);
    _subtitle->setWordWrap(true);
    leftColumn->addWidget(_subtitle);
    leftColumn->addStretch(1);

    // Created without a parent; it is reparented when the centring layout and the scroll area take
    // it.
    _card = new QWidget;
    _card->setObjectName(QStringLiteral("login_form_card"));
    // A plain QWidget draws its stylesheet background and border only with this attribute.
    _card->setAttribute(Qt::WA_StyledBackground);
    _card->setStyleSheet(QStringLiteral("#login_form_card { background: %1; border: 1px solid %2; "
                                        "border-radius: 20px; }")
                             .arg(colorName(QColor::fromRgba(theme::surface)),
                                  colorName(withOpacity(theme::whiteColour, 0.08))));
    _card->setFixedWidth(cardWidth + 2 * 32);
    auto* form = new QVBoxLayout(_card);
    // The sides and bottom are short by buttonMargin (26 instead of 32), so the button's glow band
    // fills the gap and its box sits 32 from the card edge; addField gives the fields those 6
    // pixels back.
    form->setContentsMargins(32 - buttonMargin, 32, 32 - buttonMargin, 32 - buttonMargin);
    form->setSpacing(14);

    // The card sits in the middle of the right half, scrolled when the window
    // is too low for it.
    auto* scrolled = new QWidget;
    // Transparent, so the page background shows behind the card.
    scrolled->setAttribute(Qt::WA_TranslucentBackground);
    auto* centring = new QVBoxLayout(scrolled);
    centring->setContentsMargins(24, 48, 48, 48);
    centring->addStretch(1);
    centring->addWidget(_card, 0, Qt::AlignHCenter);
    centring->addStretch(1);
    auto* scroll = new ScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // Resizable, so when the window is tall enough the stretches centre the card and no scrolling
    // happens.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(
        QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget "
                       "{ background: transparent; }"));
    scroll->setWidget(scrolled);

    auto* halves = new QHBoxLayout(this);
    halves->setContentsMargins(0, 0, 0, 0);
    halves->setSpacing(0);
    // Equal stretch: the two halves share the width evenly.
    halves->addWidget(left, 1);
    halves->addWidget(scroll, 1);

    // The back control is in no layout: it is placed at (24, 24) and raised above the halves,
    // which were created after it.
    _backNode->move(24, 24);
    _backNode->raise();
    // A fixed edge: below the back control, by geometry the wide button
    // would come first; the form starts with its name field.
    _backNode->setKeyHandler([this](QKeyEvent* e) {
        // Only key-down presses of Down are taken; any other key returns false and goes on.
        if (keyPhase(e) != KeyPhase::Down || e->key() != Qt::Key_Down) return false;
        // _nameField is assigned right below, before any key can reach this handler.
        _nameField->input()->setFocus(Qt::OtherFocusReason);
        return true;
    });

    // The name field is optional, so a blank name falls back to the default name in playlistName.
    _nameField = addField(QStringLiteral("name_field"), Icon::Label,
                          QStringLiteral("playlist_name_label"), false);
    // The hint starts as kFallbackName until _loadDefaultName replaces it.
    _nameField->setHint(_defaultName);

    DirectionalFocus::install(this);
    // Each rebuild runs _build, which sets the texts through the watcher.
    _watcher = new kit::state::ProviderWatcher(
        container, this, [this](kit::state::ProviderWatcher& w) { _build(w); });
    // At this point _submitNode is still null, so this first build skips the button; finishForm
    // rebuilds again.
    _watcher->rebuild();
    // Not awaited; the coroutine guards itself with a QPointer in case the screen is deleted
    // first.
    kit::fireAndForget(_loadDefaultName(), "default playlist name");
}

LoginField* LoginFormScreen::addField(const QString& debugLabel, Icon icon, const QString& labelKey,
                                      bool required) {
    // Parented to the card and appended below the fields already there; fields must be added
    // before finishForm, which appends the button.
    auto* field = new LoginField(debugLabel, icon, required, _card);
    // The margins of the button's glow are in the card's layout margins;
    // the fields line up with the button's visible box.
    field->setContentsMargins(buttonMargin, 0, buttonMargin, 0);
    // Relies on the card's layout being the QVBoxLayout made in the constructor.
    static_cast<QVBoxLayout*>(_card->layout())->addWidget(field);
    // Next on the on-screen keyboard; finishForm switches the last field to Done.
    field->input()->setEnterKeyType(Qt::EnterKeyNext);
    TextField* input = field->input();
    input->setKeyHandler([this, input](QKeyEvent* e) { return _handleKeyEvent(input, e); });
    // The label key is kept for _build; the label stays empty until the next rebuild.
    _fields.append({field, labelKey});
    return field;
}

void LoginFormScreen::finishForm() {
    auto* form = static_cast<QVBoxLayout*>(_card->layout());
    form->addSpacing(10);
    _submitNode = new LoginSubmitButton(_card);
    form->addWidget(_submitNode);
    _submitNode->setKeyHandler([this](QKeyEvent* e) { return _handleButtonKeyEvent(e); });
    // Pointer activation of the button starts the login; key activation goes through
    // _handleButtonKeyEvent.
    connect(_submitNode, &FocusableControl::activated, this, [this] { _startLogin(); });

    // Traversal: the back control, then the form as listed; each field's
    // submit action moves on to the next control.
    QWidget* previous = _backNode;
    // Each input is linked after the previous stop and its Return moves focus to the next input,
    // the last one's to the button. For LoginScreen: back, name, username, password, server URL,
    // button.
    for (qsizetype i = 0; i < _fields.size(); ++i) {
        TextField* input = _fields[i].field->input();
        QWidget::setTabOrder(previous, input);
        previous = input;
        QWidget* next = i + 1 < _fields.size()
                            ? static_cast<QWidget*>(_fields[i + 1].field->input())
                            : _submitNode;
        connect(input, &QLineEdit::returnPressed, next,
                [next] { next->setFocus(Qt::OtherFocusReason); });
    }
    QWidget::setTabOrder(previous, _submitNode);
    // _fields is never empty here: the constructor always adds the name field.
    _fields.back().field->input()->setEnterKeyType(Qt::EnterKeyDone);

    // Fills the labels of the fields just added and the button text.
    _watcher->rebuild();
    focusAfterNextFrame(_nameField->input());
}

void LoginFormScreen::_build(kit::state::ProviderWatcher& w) {
    // _submitNode is null before finishForm, hence its check below.
    _backNode->setText(Translate::tr(QStringLiteral("back"), w));
    _subtitle->setText(Translate::tr(_subtitleKey, w));
    for (const KeyedField& f : _fields) f.field->setLabel(Translate::tr(f.labelKey, w));
    if (_submitNode) _submitNode->setText(Translate::tr(QStringLiteral("save_and_connect"), w));
}

QString LoginFormScreen::text(const QString& key) const {
    // Reads the language once, without watching; used for one-off messages such as validation and
    // snack bars.
    return Translate::text(_container.read(languageProvider), key);
}

QCoro::Task<void> LoginFormScreen::_loadDefaultName() {
    // The screen can be deleted while the name is awaited; self becomes null then.
    QPointer<LoginFormScreen> self(this);
    QString name;
    try {
        const std::shared_ptr<IsarService> isar = _container.read(isarServiceProvider);
        auto next = isar->getNextDefaultPlaylistName();
        name = co_await std::move(next);
    } catch (const std::exception& e) {
        // The hint keeps the first default.
        loginLog.warning(QStringLiteral("Default playlist name not available: %1").arg(e.what()));
        // The exception path returns without touching the screen.
        co_return;
    }
    // Screen deleted meanwhile: nothing is touched.
    if (!self) co_return;
    // Stored as well, so playlistName falls back to the same name the hint shows.
    _defaultName = name;
    _nameField->setHint(name);
}

bool LoginFormScreen::_handleKeyEvent(TextField* node, QKeyEvent* event) {
    // Only the key-down phase is handled; other phases pass on.
    if (keyPhase(event) != KeyPhase::Down) return false;
    switch (event->key()) {
        case Qt::Key_Down:
            // Up and Down are consumed, so the line edit never gets them and focus moves between
            // stops.
            focusNextStop(node);
            return true;
        case Qt::Key_Up:
            focusPreviousStop(node);
            return true;
        default:
            break;
    }
    // The key goes on to the field: Enter then submits it.
    if (event->key() == Qt::Key_Select || isEnterKey(event)) node->requestKeyboard();
    return false;
}

bool LoginFormScreen::_handleButtonKeyEvent(QKeyEvent* event) {
    if (keyPhase(event) != KeyPhase::Down) return false;
    if (event->key() == Qt::Key_Down) {
        focusNextStop(_submitNode);
        return true;
    }
    if (event->key() == Qt::Key_Up) {
        focusPreviousStop(_submitNode);
        return true;
    }
    // The button's own activation set is off, so its short activation keys start the login here.
    if (isActivation(event, ActivationSet::Short)) {
        _startLogin();
        return true;
    }
    return false;
}

void LoginFormScreen::_startLogin() {
    // A second activation while a login runs is ignored.
    if (_isLoading) return;
    // Focus leaves the form before validation; a failure puts it back on the first failing field.
    _unfocus();
    if (LoginField* failed = _validateForm()) {
        failed->input()->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Busy before the coroutine starts, so the guard above holds at once; _login must clear it.
    setLoading(true);
    kit::fireAndForget(_login(), "login");
}

void LoginFormScreen::_unfocus() {
    // The page itself holds the focus meanwhile, so the arrows still reach
    // the screen's traversal.
    setFocus(Qt::OtherFocusReason);
}

LoginField* LoginFormScreen::_validateForm() {
    const QString message = text(QStringLiteral("required_field"));
    LoginField* failed = nullptr;
    for (const KeyedField& f : _fields) {
        // validate runs on every field, even after a failure, so each shows its own message; only
        // the first failure is returned.
        if (!f.field->validate(message) && !failed) failed = f.field;
    }
    return failed;
}

void LoginFormScreen::setLoading(bool loading) {
    _isLoading = loading;
    _submitNode->setBusy(loading);
    // Only when the page still holds the focus given by _unfocus; if the user has moved it
    // meanwhile, it stays where it is.
    if (!loading && QApplication::focusWidget() == this)
        _submitNode->setFocus(Qt::OtherFocusReason);
}

QString LoginFormScreen::playlistName() const {
    const QString name = _nameField->trimmedText();
    // A name of "  " gives the default name.
    return name.isEmpty() ? _defaultName : name;
}

QCoro::Task<void> LoginFormScreen::storeAndOpenHome(Account account, AddPlaylistOptions options) {
    QPointer<LoginFormScreen> self(this);
    // The account is stamped with the time it is stored.
    account.lastUpdated = QDateTime::currentDateTime();
    // A local reference, so the code after the await does not read it through the screen, which
    // may be gone by then.
    kit::state::ProviderContainer& container = _container;
    const std::shared_ptr<SavedPlaylistsNotifier> playlists =
        container.read(savedPlaylistsProvider.notifier());
    auto add = playlists->addPlaylist(std::move(account), std::move(options));
    co_await std::move(add);
    // Runs even when the screen was left, so user info is refreshed for the newly stored playlist.
    container.invalidate(userInfoProvider);
    // Stops before navigating when left reports the screen gone or its page closed.
    if (left(self)) co_return;
    if (kit::routing::Router* router = kit::routing::Router::of(self))
        router->go(QStringLiteral("/dashboard"));
}

bool LoginFormScreen::left(const QWidget* screen) {
    // Delegates to the router's closed check for the screen's page.
    return kit::routing::Router::isClosed(screen);
}
