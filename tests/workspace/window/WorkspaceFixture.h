#pragma once
// A workspace window loaded in a temporary program folder with chosen settings, printers and
// photo formats; every prompt goes through the scripted prompter.

#include "workspace/TrimAndRotate.h"

#include "ScriptedPrompter.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStyleOptionSlider>
#include <QTest>

#include <gtest/gtest.h>
#include <memory>
#include <optional>

class WorkspaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ws::SetPixelTwips(15, 15);
        QSettings(QSettings::IniFormat, QSettings::UserScope, gAppName, gAppName).clear();
        programDir = QString::fromStdString(vt::test::MakeTempDir("program").string());
        gAppPath = programDir;
        gFrmMain = nullptr;
        FileFromCommandLine = false;
        gAimingFrameType = 1;
        gAimingFrameColor = 255;
        gPrintToFile = false;
        gPrinterAvailable = false;
        gPrvZoom = QStringLiteral("40%");
        gOptimizePrint = false;
        gOpenPhotoFrom = QStringLiteral("0");
        gOpenPhotoFolder = programDir;
        gOpenPhotoFileName.clear();
        gFixRotate = 0;
        gColorMode = true;
        gShapeType = 0;
        gPhotoFormats = {{QStringLiteral("  3x4  "), 30, 40, 2, 1, 0},
                         {QStringLiteral("Паспорт РФ"), 35, 45, 4, 1, 0},
                         {QStringLiteral("Виза 50x50 "), 50, 50, 2, 1, 3}};
        Printers() = PrinterDirectory{{QStringLiteral("Office Laser"), QStringLiteral("Photo Jet")}, 0};
        StoredPrinterName().clear();
    }

    void TearDown() override {
        window.reset();
        ws::SetPixelTwips(0, 0);
    }

    void Store(const char* key, const QString& value) { SaveSetting(gAppName, "PARAMS", key, value); }
    QString Stored(const char* key) { return GetSetting(gAppName, "PARAMS", key, QStringLiteral("<missing>")); }

    void WriteFile(const QString& relative, const QByteArray& data) {
        const QString path = programDir + QLatin1Char('/') + relative;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    }

    TrimAndRotate& Load(QSize client = QSize(1280, 720)) {
        window = std::make_unique<TrimAndRotate>();
        window->SetHostClientSize(client);
        window->EndProgram = [this] { ++programEnded; };
        window->Form_Load();
        return *window;
    }

    template <class T = QWidget>
    T* Find(const char* name) {
        return window->findChild<T*>(QString::fromLatin1(name));
    }

    QString programDir;
    vt::test::PrompterScope prompts;
    std::unique_ptr<TrimAndRotate> window;
    int programEnded = 0;
};
