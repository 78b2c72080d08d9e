#pragma once

#include <QString>
#include <QVariantMap>
#include <QWidget>

// The page of a route whose screen is not built yet: it names the screen (its
// objectName) and the route, and keeps the arguments the route handed over.
class PlaceholderScreen : public QWidget {
    Q_OBJECT

public:
    PlaceholderScreen(const QString& screenName, const QString& route, QVariantMap arguments = {},
                      QWidget* parent = nullptr);

    const QVariantMap& arguments() const { return _arguments; }

private:
    QVariantMap _arguments;
};
