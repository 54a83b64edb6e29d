// File > "Сохранить как ...": the photo as the output pipeline renders it, written in the
// type chosen in the save dialog, with the photo's title and the next dialog's folder.

#include "PhotoFixture.h"

#include "imaging/KitErrors.h"
#include "ui/Events.h"

#include <QDir>
#include <QFile>

namespace {

using vt::test::PromptKind;

constexpr int kDpi = 240;

class SaveTest : public PhotoTest {
protected:
    // A loaded 600 x 400 photo of kDpi, trimmed at a frame of a third of its width.
    TrimAndRotate& LoadTrimmed()
    {
        TrimAndRotate& w = LoadUntrimmed();
        const double tpp = ui::TwipsPerPixelX();
        const int shown = w.LeadTemp->Picture().Width();
        w.FrameLeft = long(std::nearbyint(shown / 3.0 * tpp));
        w.FrameTop = long(std::nearbyint(shown / 20.0 * tpp));
        w.FrameWidth = long(std::nearbyint(shown / 3.0 * tpp));
        w.FrameHeight = long(std::nearbyint(shown / 2.5 * tpp));
        w.btnCut_Click();
        EXPECT_FALSE(w.NotFramed);
        return w;
    }

    TrimAndRotate& LoadUntrimmed()
    {
        TrimAndRotate& w = Load();
        LoadFile(w, WriteBmp(QStringLiteral("source.bmp"), ColourPhoto(600, 400), kDpi, kDpi));
        EXPECT_TRUE(w.NotFramed);
        return w;
    }

    // The size the output pipeline renders the photo at now.
    QSize OutputSize(TrimAndRotate& w)
    {
        w.ApplyAllSettings2Image(w.LeadSource, w.LeadDst);
        const QSize s = w.LeadDst->Picture().Image().size();
        w.LeadDst->FreeBitmap();
        return s;
    }

    QString Folder(const QString& name)
    {
        const QString path = programDir + QLatin1Char('/') + name;
        QDir().mkpath(path);
        return path;
    }

    // Saves through the menu with the dialog answering `path` in type `type`.
    void SaveAs(TrimAndRotate& w, const QString& path, int type = 0)
    {
        prompts->ExpectSaveFile(path, type);
        w.mnuFileSave_Click();
        EXPECT_EQ(prompts->Pending(), 0u);
    }

};

TEST_F(SaveTest, ATrimmedPhotoIsSavedInEachTypeAtTheOutputSizeAndResolution)
{
    struct Case {
        int type;
        const char* name;
        const char* file;  // what the dialog completes the name to
        int bits;
    };
    const Case cases[] = {
        {0, "bmp24", "bmp24.bmp", 24}, {1, "bmp8", "bmp8.bmp", 8}, {2, "bmp1", "bmp1.bmp", 1},
        {3, "photo", "photo.jpg", 24}, {4, "photo", "photo.tif", 24},
    };
    TrimAndRotate& w = LoadTrimmed();
    const QSize expected = OutputSize(w);
    ASSERT_LT(expected.width(), 600);
    const QString folder = Folder(QStringLiteral("out"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        SaveAs(w, folder + QLatin1Char('/') + QString::fromLatin1(c.name), c.type);
        const imaging::Picture saved = imaging::LoadPicture(folder + QLatin1Char('/') + QString::fromLatin1(c.file));
        EXPECT_EQ(saved.Image().size(), expected);
        EXPECT_EQ(saved.BitsPerPixel(), c.bits);
        EXPECT_EQ(saved.ResolutionX(), kDpi);
        EXPECT_EQ(saved.ResolutionY(), kDpi);
        // Every way out frees the output picture and gives the dialog's picture back.
        EXPECT_EQ(w.LeadDst->Bitmap(), 0);
        EXPECT_EQ(ui::MousePointer(), ui::Pointer::Default);
    }
    EXPECT_TRUE(prompts->MessageTexts().isEmpty());

    // The dialog: its title, the save button's caption, the five types with BMP 24 bit first.
    const vt::test::RecordedPrompt& dialog = prompts->Log().front();
    EXPECT_EQ(dialog.kind, PromptKind::SaveFile);
    EXPECT_EQ(dialog.file.title, QStringLiteral("Сохранить как ..."));
    EXPECT_EQ(dialog.file.labels.accept, QStringLiteral("Сохранить"));
    EXPECT_TRUE(dialog.file.fileName.isEmpty());
    EXPECT_EQ(dialog.file.filterIndex, 0);
    QStringList types;
    for (const ui::FileFilter& f : dialog.file.filters) types << f.description;
    EXPECT_EQ(types, (QStringList{"BMP 24 bit", "BMP 8 bit", "BMP 1 bit", "JPEG", "TIFF"}));
}

TEST_F(SaveTest, UntrimmedPhotoAsksFirstAndSavesTheTiltedPicture)
{
    TrimAndRotate& w = LoadUntrimmed();
    w.RotateSlider->setValue(10);
    const QString path = Folder(QStringLiteral("out")) + QStringLiteral("/tilted.bmp");

    // No: nothing else happens.
    prompts->ExpectMessage(ui::MsgResult::No, QStringLiteral("Фотография не откадрирована!\rПродолжить?"));
    w.mnuFileSave_Click();
    EXPECT_EQ(prompts->Log().size(), 1u);
    EXPECT_EQ(prompts->Log()[0].buttons, ui::MsgButtons::YesNo);
    EXPECT_EQ(prompts->Log()[0].icon, ui::MsgIcon::Question);
    EXPECT_FALSE(QFile::exists(path));

    // Yes: the whole photo, turned by the tilt (the corners turned in are white).
    prompts->ExpectMessage(ui::MsgResult::Yes, QStringLiteral("Фотография не откадрирована!"));
    SaveAs(w, path);
    const QImage saved = imaging::LoadPicture(path).Image();
    EXPECT_EQ(saved.size(), QSize(600, 400));
    EXPECT_EQ(saved.pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(saved.pixel(300, 200), qRgb(120, 120, 120));
}

TEST_F(SaveTest, TheTitleIsTheNameWithoutItsExtension)
{
    const std::pair<const char*, const char*> cases[] = {
        {"p0012.jpg", "p0012"}, {"a.jpg", "a"}, {".jpg", ""}, {"p0012.jpeg", "p0012"}, {"p.0012.jpg", "p.0012"}};
    TrimAndRotate& w = LoadTrimmed();
    const QString folder = Folder(QStringLiteral("titles"));
    for (const auto& [name, title] : cases) {
        SCOPED_TRACE(name);
        gPhotoFileTitle = QStringLiteral("old");
        SaveAs(w, folder + QLatin1Char('/') + QString::fromLatin1(name), 3);
        EXPECT_TRUE(QFile::exists(folder + QLatin1Char('/') + QString::fromLatin1(name)));
        EXPECT_EQ(gPhotoFileTitle, QString::fromLatin1(title));
    }
}

TEST_F(SaveTest, TheNextDialogStartsInTheLastSavesFolder)
{
    TrimAndRotate& w = LoadTrimmed();
    const QString first = Folder(QStringLiteral("first")), second = Folder(QStringLiteral("second"));
    SaveAs(w, first + QStringLiteral("/a.bmp"));
    SaveAs(w, second + QStringLiteral("/b.bmp"));
    prompts->ExpectSaveFile(std::nullopt);
    w.mnuFileSave_Click();
    ASSERT_EQ(prompts->Log().size(), 3u);
    EXPECT_TRUE(prompts->Log()[0].file.initialFolder.isEmpty());
    EXPECT_EQ(prompts->Log()[1].file.initialFolder, first);
    EXPECT_EQ(prompts->Log()[2].file.initialFolder, second);
    // The printing to files starts in the same place.
    prompts->ExpectSaveFile(std::nullopt);
    w.ApplyAllSettings2Image(w.LeadSource, w.LeadDst);
    EXPECT_EQ(w.SaveImageAs(w.LeadDst, QStringLiteral("Лист 1")), QString());
    EXPECT_EQ(prompts->Log()[3].file.initialFolder, second);
    EXPECT_EQ(prompts->Log()[3].file.title, QStringLiteral("Лист 1"));
}

TEST_F(SaveTest, CancelWritesNothingAndKeepsTitleAndFolder)
{
    TrimAndRotate& w = LoadTrimmed();
    const QString folder = Folder(QStringLiteral("kept"));
    SaveAs(w, folder + QStringLiteral("/p0012.bmp"));
    gPhotoFileTitle = QStringLiteral("p0012");
    const QStringList before = QDir(folder).entryList(QDir::Files);

    prompts->ExpectSaveFile(std::nullopt);
    w.mnuFileSave_Click();
    EXPECT_EQ(gPhotoFileTitle, QStringLiteral("p0012"));
    EXPECT_EQ(w.LastSaveFolder, folder);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), before);
    EXPECT_EQ(w.LeadDst->Bitmap(), 0);
    EXPECT_TRUE(prompts->MessageTexts().isEmpty());
}

// A file that cannot be written, whoever runs the test: in a folder that is not there, or
// under a name that is a folder. The message names the file, as every failed write does.
TEST_F(SaveTest, AFailedWriteNamesTheFileAndLeavesNoFile)
{
    TrimAndRotate& w = LoadTrimmed();
    const QString good = Folder(QStringLiteral("good"));
    SaveAs(w, good + QStringLiteral("/p0012.bmp"));
    ASSERT_EQ(gPhotoFileTitle, QStringLiteral("p0012"));

    const struct {
        QString path;
        int type;
    } cases[] = {
        {programDir + QStringLiteral("/gone/p0013.jpg"), 3},
        {Folder(QStringLiteral("bad/p0013.bmp")), 0},
    };
    for (const auto& c : cases) {
        const qsizetype shown = prompts->MessageTexts().size();
        prompts->ExpectSaveFile(c.path, c.type).ExpectMessage(ui::MsgResult::OK);
        w.mnuFileSave_Click();
        EXPECT_EQ(prompts->Pending(), 0u);
        ASSERT_EQ(prompts->MessageTexts().size(), shown + 1);
        EXPECT_EQ(prompts->MessageTexts().back(), QStringLiteral("Ошибка № 20005\rНе удалось записать файл ") + c.path +
                                                      QStringLiteral("\rОшибка при записи файла"));
        EXPECT_EQ(gPhotoFileTitle, QStringLiteral("p0012"));
        EXPECT_EQ(w.LastSaveFolder, good);
        const QDir folder = QFileInfo(c.path).dir();
        EXPECT_EQ(folder.exists() ? folder.entryList(QDir::Files | QDir::Hidden) : QStringList(), QStringList());
        EXPECT_EQ(w.LeadDst->Bitmap(), 0);
        EXPECT_EQ(ui::MousePointer(), ui::Pointer::Default);
    }
    EXPECT_TRUE(QFileInfo(cases[1].path).isDir());
}

TEST_F(SaveTest, WithoutAPhotoThePipelineSaysSoOnceAndNoDialogOpens)
{
    TrimAndRotate& w = Load();
    gPhotoFileTitle = QStringLiteral("old");
    prompts->ExpectMessage(ui::MsgResult::OK, QStringLiteral("Обработка изображения прервана\rОтсутствует объект обработки"));
    w.mnuFileSave_Click();
    EXPECT_EQ(prompts->Log().size(), 1u);
    EXPECT_EQ(gPhotoFileTitle, QStringLiteral("old"));
    EXPECT_EQ(ui::MousePointer(), ui::Pointer::Default);
    // Nothing to save asks nothing either.
    EXPECT_EQ(w.SaveImageAs(w.LeadDst, QStringLiteral("Сохранить как ...")), QString());
    EXPECT_EQ(prompts->Log().size(), 1u);
}

}  // namespace
