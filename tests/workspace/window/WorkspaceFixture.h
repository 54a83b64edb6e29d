/*
 * Puts the program's globals, settings store and printers into a known state before each test, but
 * creates no window. A test can therefore change globals or stored settings first and then call
 * Load(), which builds the window and runs Form_Load. Find() searches that window and so needs
 * Load() before it. EndProgram is replaced by a counter, so closing does not end the test process,
 * and the print backend found at the start is kept until TearDown() puts it back.
 */
#pragma once
// A workspace window loaded in a temporary program folder with chosen settings, printers and
// photo formats; every prompt goes through the scripted prompter.

#include "workspace/TrimAndRotate.h"

#include "ScriptedPrompter.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include "print/PrinterModeStore.h"
#include "printing/FakePrintBackend.h"
#include "settings/Settings.h"
#include "ui/Units.h"

#include <QSettings>
#include <QStyleOptionSlider>
#include <QTest>

#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <tuple>

// GoogleTest creates a new object for each test, so the members start fresh; the globals do not,
// which is why SetUp() assigns them again.
class WorkspaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Fixes the scale at 15 twips per pixel, which is 1440 / 15 = 96 pixels per inch, whatever
        // the screen.
        ui::InjectTwipsPerPixel(ui::TwipsPerPixel{15, 15});
        // Must come before the first SaveSetting below, so that the test writes to its own folder.
        settings::SetStoreFolder(QString::fromStdString(vt::test::MakeTempDir("settings").string()));
        programDir = QString::fromStdString(vt::test::MakeTempDir("program").string());
        gAppPath = programDir;
        gFrmMain = nullptr;
        gOSBuild = 2600;
        FileFromCommandLine = false;
        gAimingFrameType = QStringLiteral("1");
        gAimingFrameColor = QStringLiteral("255");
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
        gPhotoFormats.clear();
        // Two of the names carry outer spaces, so code that shows or compares names meets padded
        // text.
        for (const auto& [name, width, height] : {std::tuple{"  3x4  ", 30.f, 40.f}, {"Паспорт РФ", 35.f, 45.f},
                                                  {"Виза 50x50 ", 50.f, 50.f}}) {
            PhotoFormatRecord f;
            f.Name = QString::fromUtf8(name);
            f.Width = width;
            f.Height = height;
            // Width over height: 30 / 40 gives 0.75 and 50 / 50 gives 1.
            f.Aspect = width / height;
            f.Qty = 2;
            f.Colour = 1;
            gPhotoFormats.push_back(f);
        }
        // The two current adjustment profiles, as the start-up makes sure they exist.
        for (const QString& name : {kCurrentProfile, kCurrentProfileBW})
            settings::SaveSetting(gAppName, QStringLiteral("ImAdjustment"), name, kZeroAdjustment);
        gSelectedImParamName = kCurrentProfile;
        gSelectedImParamNameBW = kCurrentProfileBW;
        InstallPrinters({QStringLiteral("Office Laser"), QStringLiteral("Photo Jet")});
        // Needs the printers installed just above, since an empty name asks for the current
        // printer.
        StorePrinterName({});
    }

    void TearDown() override {
        // The window goes first, while the fake backend and the fixed scale it was built with are
        // still in place.
        window.reset();
        if (previousBackend) printing::InstallBackend(std::move(previousBackend));
        ui::InjectTwipsPerPixel(std::nullopt);
    }

    void Store(const char* key, const QString& value) { settings::SaveSetting(gAppName, QStringLiteral("PARAMS"), QString::fromLatin1(key), value); }
    QString Stored(const char* key) { return settings::GetSetting(gAppName, QStringLiteral("PARAMS"), QString::fromLatin1(key), QStringLiteral("<missing>")); }

    void WriteFile(const QString& relative, const QByteArray& data) {
        const QString path = programDir + QLatin1Char('/') + relative;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        // A failed assertion leaves only this helper, not the test that called it.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    }

    TrimAndRotate& Load(QSize client = QSize(1280, 720)) {
        window = std::make_unique<TrimAndRotate>();
        // The size and the EndProgram callback are set before Form_Load so that loading already
        // finds them.
        window->SetHostClientSize(client);
        window->EndProgram = [this] { ++programEnded; };
        window->Form_Load();
        return *window;
    }

    // Installed printers in system order; the first is the system's default and current.
    void InstallPrinters(const QStringList& names) {
        auto backend = std::make_unique<printing::FakePrintBackend>();
        for (const QString& n : names) backend->AddPrinter(n);
        if (!names.isEmpty()) backend->SetDefault(names.front());
        // Taken before the move below; the installed backend owns the object, and this pointer is
        // good only until another one replaces it.
        printers = backend.get();
        auto previous = printing::InstallBackend(std::move(backend));
        // Only the first call keeps what it replaced. A second call gets back the earlier fake,
        // and storing that would lose the original backend.
        if (!previousBackend) previousBackend = std::move(previous);
    }
    // The stored printer mode made for `name`; empty: the current printer's own mode.
    void StorePrinterName(const QString& name) {
        printing::PrinterMode mode;
        mode.queueName = (name.isEmpty() ? printing::CurrentPrinter() : name).toStdString();
        vt::print::PrinterDevMode = printing::EncodeMode(mode);
    }

    template <class T = QWidget>
    T* Find(const char* name) {
        // Gives null when no child has both this name and the type T.
        return window->findChild<T*>(QString::fromLatin1(name));
    }

    QString programDir;
    vt::test::PrompterScope prompts;
    std::unique_ptr<TrimAndRotate> window;
    int programEnded = 0;
    printing::FakePrintBackend* printers = nullptr;
    std::unique_ptr<printing::PrintBackend> previousBackend;
};
