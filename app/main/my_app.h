#pragma once

#include <QPointer>
#include <QWidget>

class QVBoxLayout;

// The root view: the theme, and the page the router shows, filling the window.
class MyApp : public QWidget {
public:
    explicit MyApp(QWidget* parent = nullptr);

    static constexpr const char* title = "Tavrin IPTV Player";

    // Shows a page in place of the current one (which is deleted); null shows
    // an empty area.
    void setPage(QWidget* page);
    QWidget* page() const { return _page; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    QVBoxLayout* _layout;
    QPointer<QWidget> _page;
};
