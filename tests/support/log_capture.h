#pragma once

// Collects every Qt log line written while it lives (from any thread), and
// still forwards them to the previous handler.
//
//   LogCapture log;
//   ... run the code ...
//   EXPECT_TRUE(log.contains("Error fetching"));
//   EXPECT_FALSE(log.contains(kPassword));

#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace tavrin::testing {

class LogCapture {
public:
    LogCapture() {
        current() = this;
        _previous = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture() {
        qInstallMessageHandler(_previous);
        current() = nullptr;
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    QStringList lines() const {
        QMutexLocker lock(&_mutex);
        return _lines;
    }
    QString text() const { return lines().join(QLatin1Char('\n')); }
    bool contains(const QString& part) const { return text().contains(part); }
    void clear() {
        QMutexLocker lock(&_mutex);
        _lines.clear();
    }

private:
    static LogCapture*& current() {
        static LogCapture* capture = nullptr;
        return capture;
    }

    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
        LogCapture* self = current();
        if (self == nullptr) return;
        {
            QMutexLocker lock(&self->_mutex);
            self->_lines.append(message);
        }
        if (self->_previous) self->_previous(type, context, message);
    }

    mutable QMutex _mutex;
    QStringList _lines;
    QtMessageHandler _previous = nullptr;
};

}  // namespace tavrin::testing
