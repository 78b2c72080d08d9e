#pragma once

#include "runtime/include/tavrin_plugin_registrar.h"
#include "runtime/include/tavrin_runtime.h"

#include <QDir>
#include <QLibrary>
#include <QObject>
#include <QPointer>
#include <QString>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tavrin::runtime {

class View;

using AppEntryPoint = void (*)(int argc, char** argv);

// One running application: its project, the loaded application library, the
// plugin registrars and the next-frame callback.
class Engine : public QObject {
    Q_OBJECT

public:
    // nullptr, with the reason logged, when the project cannot run.
    static std::unique_ptr<Engine> create(const TavrinProject& project);
    ~Engine() override;

    PluginRegistrar* registrar(const QString& pluginName);
    void setNextFrameCallback(TavrinNextFrameCallback callback, void* userData);
    void reloadSystemFonts();
    QString assetPath(const QString& relativePath) const;

    // The view was created: the entry point runs on the next turn of the
    // event loop, after the host has registered its plugin modules.
    void attachView(View* view);
    View* view() const { return _view; }

    static Engine* current();

private:
    Engine(QDir assets, std::unique_ptr<QLibrary> library, AppEntryPoint entry,
           std::vector<std::string> arguments);

    void frameDrawn();
    void runEntryPoint();
    void registerBundledFonts();

    QDir _assets;
    std::unique_ptr<QLibrary> _library;
    AppEntryPoint _entry;
    std::vector<std::string> _arguments;
    std::vector<char*> _argv;
    std::map<QString, std::unique_ptr<PluginRegistrar>> _registrars;
    QPointer<View> _view;
    std::vector<int> _fontIds;
    TavrinNextFrameCallback _nextFrame = nullptr;
    void* _nextFrameUserData = nullptr;
    bool _entryStarted = false;
};

}  // namespace tavrin::runtime
