#pragma once

#include <QLibrary>
#include <QString>
#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

namespace kit {

// A shared library loaded at run time, once, with its symbols bound at load
// rather than at the first calls: by the first caller of load(), or on a
// thread of its own from preload(), which the destructor joins so that the
// process never ends in the middle of a load. Never unloaded: what it made
// may live until the process ends.
class LibraryLoader {
public:
    // Resolves the functions the callers need (through resolve) and says
    // whether the library can be used. Runs once, on the loading thread.
    using Bind = std::function<bool(LibraryLoader&, QLibrary&)>;

    // `name` and `version` as QLibrary takes them ("curl", 4: libcurl.so.4).
    LibraryLoader(const char* logCategory, const QString& name, int version, Bind bind);
    ~LibraryLoader();
    LibraryLoader(const LibraryLoader&) = delete;
    LibraryLoader& operator=(const LibraryLoader&) = delete;

    // Loads on the first call, or waits for the load preload() started; false,
    // with the reason logged, when the library cannot be used. Any thread.
    bool load();
    // Whether load() would return at once: a load has ended, usable or not.
    bool loadEnded() const { return _ended; }
    // Starts the load on a thread of its own and returns at once; later
    // calls do nothing.
    void preload();

    // Resolves one function of the library; a missing one is logged.
    template <typename Function>
    bool resolve(QLibrary& library, const char* symbol, Function& function) {
        function = reinterpret_cast<Function>(library.resolve(symbol));
        if (function == nullptr) warn(QStringLiteral("has no %1").arg(QLatin1String(symbol)));
        return function != nullptr;
    }
    // Logs "lib<name> <text>".
    void warn(const QString& text) const;

private:
    void run();

    const char* const _logCategory;
    const QString _name;
    const int _version;
    const Bind _bind;
    std::once_flag _loadOnce;
    std::once_flag _preloadOnce;
    std::thread _preloader;
    bool _usable = false;
    std::atomic<bool> _ended = false;
};

}  // namespace kit
