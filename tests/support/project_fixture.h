#pragma once

#include "runtime/include/tavrin_runtime.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <string>
#include <vector>

// A runnable project in a temporary folder: an asset folder, the ICU data
// file and the stand-in application library. Tests break one piece at a time.
class TestProject {
public:
    TestProject() {
        QDir(dir.path()).mkpath(QStringLiteral("assets"));
        QFile icu(dir.filePath(QStringLiteral("icudtl.dat")));
        icu.open(QIODevice::WriteOnly);
        icu.write("data");
        assets = dir.filePath(QStringLiteral("assets")).toStdString();
        icuData = dir.filePath(QStringLiteral("icudtl.dat")).toStdString();
        appLibrary = TAVRIN_TEST_APP;
    }

    TavrinProject project() {
        argv.clear();
        for (const std::string& argument : arguments) argv.push_back(argument.c_str());
        TavrinProject p{};
        p.assetsPath = assets.c_str();
        p.icuDataPath = icuData.c_str();
        p.appLibraryPath = appLibrary.c_str();
        p.entryPoint = entryPoint.empty() ? nullptr : entryPoint.c_str();
        p.entryPointArgc = static_cast<int>(argv.size());
        p.entryPointArgv = argv.data();
        return p;
    }

    QTemporaryDir dir;
    std::string assets;
    std::string icuData;
    std::string appLibrary;
    std::string entryPoint;
    std::vector<std::string> arguments;

private:
    std::vector<const char*> argv;
};
