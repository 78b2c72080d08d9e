#pragma once

#include <QDebug>
#include <QString>

namespace kit {

// One logging entry point per area. The text is written as is: callers are
// responsible for never passing a credential (see kit/net redaction).
class Log {
public:
    explicit Log(const char* area) : _area(area) {}

    void info(const QString& text) const;
    void warning(const QString& text) const;

private:
    const char* _area;
};

}  // namespace kit
