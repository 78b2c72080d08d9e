#pragma once

// The search screen's controls: the round Back button, the framed search
// field with its clear button, and the hit card the result list recycles.

#include <QString>
#include <QWidget>
#include <optional>

#include "app/models/search_result_item.h"
#include "kit/ui/focusable_control.h"
#include "kit/ui/icons.h"

namespace kit::ui {
class ElidedLabel;
class NetworkImage;
class TextField;
}  // namespace kit::ui

namespace search {

// A circle with a left arrow: a cyan ring, glow and arrow while focused.
class BackButton : public kit::ui::FocusableControl {
    Q_OBJECT

public:
    explicit BackButton(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The field in its rounded frame: the cyan search icon before it and, while
// it holds text, a clear button after it that the pointer uses (the keys
// erase text in the field itself).
class SearchBox : public QWidget {
    Q_OBJECT

public:
    SearchBox(kit::ui::TextField* field, QWidget* parent = nullptr);

    kit::ui::FocusableControl* clearButton() const { return _clear; }

signals:
    void clearRequested();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    kit::ui::TextField* _field;
    kit::ui::FocusableControl* _clear;
};

// The kind's label and colour: "LIVE" on red, "SERIES" on purple, "MOVIE"
// on cyan for every other kind.
struct HitKind {
    QString label;
    QColor color;
    kit::ui::Icon icon;
};
HitKind hitKind(const QString& type);

// One hit: thumbnail with the kind badge, the title (two lines at most) and
// "Playing Now", the play symbol at the right end.
class HitCard : public kit::ui::FocusableControl {
    Q_OBJECT

public:
    static constexpr int kHeight = 94;

    explicit HitCard(QWidget* parent = nullptr);

    void bind(const SearchResultItem& hit);

    QString titleText() const;
    QString kindLabel() const { return _kind.label; }
    kit::ui::NetworkImage* image() const { return _image; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QRect thumbnailRect() const;

    std::optional<SearchResultItem> _hit;
    HitKind _kind;
    kit::ui::NetworkImage* _image;
    QWidget* _badge;
    kit::ui::ElidedLabel* _title;
    kit::ui::ElidedLabel* _subtitle;
};

}  // namespace search
