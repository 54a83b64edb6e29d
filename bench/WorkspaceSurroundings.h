#pragma once
// What the benchmarks of the workspace window share: the window's surroundings (settings and a
// program folder of their own, one 30 x 40 mm format, the neutral profiles, one printer "Lab")
// and a prompter through which no question can stop a measurement.

#include "workspace/TrimAndRotate.h"

#include "print/PrinterModeStore.h"
#include "printing/FakePrintBackend.h"
#include "settings/Settings.h"
#include "ui/Prompter.h"
#include "ui/Units.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace vtbench {

// Every prompt is counted and answered with its first button, except the ones a benchmark
// expects (a text start and its answer). Save dialogs answer with a file of `saveFolder` when
// one is set.
class CountingPrompter final : public ui::Prompter {
public:
    int prompts = 0;
    std::vector<std::pair<QString, ui::MsgResult>> expected;
    QString saveFolder;
    int saved = 0;
    ui::MsgResult Message(const ui::MessageRequest& r) override
    {
        for (const auto& [start, answer] : expected)
            if (r.text.startsWith(start)) return answer;
        ++prompts;
        std::fprintf(stderr, "unexpected message: %s\n", qPrintable(r.text));
        return ui::MsgResult::OK;
    }
    std::optional<QString> Input(const ui::InputRequest&) override { return std::nullopt; }
    std::optional<ui::FileAnswer> OpenFile(const ui::FileRequest&) override { return std::nullopt; }
    std::optional<ui::FileAnswer> SaveFile(const ui::FileRequest&) override
    {
        if (saveFolder.isEmpty()) return std::nullopt;
        const QString name = QStringLiteral("sheet%1.bmp").arg(++saved % 10);
        return ui::FileAnswer{saveFolder + QLatin1Char('/') + name, name, 0};
    }
    std::optional<QString> Folder(const ui::FolderRequest&) override { return std::nullopt; }
    std::optional<long> Colour(long initial, QWidget*) override { return initial; }
};

// Sets the surroundings up for windows made afterwards, the format with `quantity` copies,
// and installs the counting prompter, which it returns.
inline CountingPrompter* SetUpWorkspaceSurroundings(const QString& settingsFolder, const QString& programFolder,
                                                    std::int16_t quantity)
{
    settings::SetStoreFolder(settingsFolder);
    gAppPath = programFolder;
    gPrvZoom = QStringLiteral("40%");
    gOpenPhotoFrom = QStringLiteral("0");
    gAimingFrameColor = QStringLiteral("255");
    ui::InjectTwipsPerPixel(ui::TwipsPerPixel{15, 15});
    gPhotoFormats.clear();
    PhotoFormatRecord f;
    f.Name = QStringLiteral("3x4");
    f.Width = 30;
    f.Height = 40;
    f.Aspect = 0.75f;
    f.Qty = quantity;
    f.Colour = 1;
    gPhotoFormats.push_back(f);
    for (const QString& name : {kCurrentProfile, kCurrentProfileBW})
        settings::SaveSetting(gAppName, QStringLiteral("ImAdjustment"), name, kZeroAdjustment);
    gSelectedImParamName = kCurrentProfile;
    gSelectedImParamNameBW = kCurrentProfileBW;
    auto backend = std::make_unique<printing::FakePrintBackend>();
    backend->AddPrinter(QStringLiteral("Lab"));
    backend->SetDefault(QStringLiteral("Lab"));
    printing::InstallBackend(std::move(backend));
    vt::print::GetPrinterSettings(QStringLiteral("Lab"), vt::print::PrinterDevMode);
    auto prompter = std::make_unique<CountingPrompter>();
    CountingPrompter* counting = prompter.get();
    ui::InstallPrompter(std::move(prompter));
    return counting;
}

}  // namespace vtbench
