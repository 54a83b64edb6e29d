/*
 * Pins the exact text an error number turns into, first through the text functions alone and then
 * through the handlers that show it. The direct tests pass a number and a description and compare
 * the returned string. The others raise something inside ShowErrors, ShowErrorsThen or
 * IgnoreErrors while a PrompterScope records the boxes that would have opened. Each expected
 * answer is queued on the scope before the failing call, since the box is answered during that
 * call. CurrentError is shared state that outlives a handler, so the order of the calls in a test
 * matters.
 */
#include "workspace/IntErrors.h"

#include "ScriptedPrompter.h"
#include "TestEnvironment.h"

#include "core/RecordFile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <system_error>
#include <vector>

namespace {
// Two camera numbers share this text, so both rows below compare against one copy. Lines are
// divided by \r alone, and a \n here would make the comparison fail.
const QString kNoLink = QStringLiteral(
    "Нет связи с фотокамерой Korvell.\rВозможные причины:\r- фотокамера выключена\r"
    "- фотокамера не подключена к компьютеру\r- фотокамера не переведена в режим управления с компьютера\r"
    "- на карте памяти фотокамеры не осталось свободного места для записи фотографии.");
}

// The rows go through the choice of text: a catalogue text wins over the description, a number
// without one shows the description, and with neither the unknown-error text appears. 20619 is
// shown without the number line.
TEST(Catalogue, MessageTextForEachKindOfNumber)
{
    // The camera numbers are cast to 32 bits before they are stored in a long. Where long has 64
    // bits, 0x8004000D would otherwise stay 2147745805 instead of the expected -2147221491.
    struct Case { long number; const char* description; QString shown; };
    const Case cases[] = {
        {20010, "", "Ошибка № 20010\rФайл не найден"},
        {20019, "", "Ошибка № 20019\rData CRC check error"},
        {20560, "ignored when the number has a text", "Ошибка № 20560\rОшибка подключения к Twain устройству"},
        // A description that adds a line under the catalogue's text is shown whole; one that
        // only begins like it is not.
        {20616, "Ошибка связи программы с принтером\rDestination \"Lab\" is not accepting jobs.",
         "Ошибка № 20616\rОшибка связи программы с принтером\rDestination \"Lab\" is not accepting jobs."},
        {20616, "Ошибка связи программы с принтером Lab", "Ошибка № 20616\rОшибка связи программы с принтером"},
        {20551, "", "Ошибка № 20551\rВнутренняя ошибка в процедуре ResizeToFit\rОбратитесь к разработчику"},
        {20611, "", "Ошибка № 20611\rНедопустимый формат ввода размера фотографии\r\rВведите размер фотографии в "
                    "формате числоХчисло\r\rНапример, 100х150"},
        {20602, "", "Ошибка № 20602\rПеред тем как производить печать, требуется установить принтер.\rДля этого, "
                    "используйте команду \"Настройка\", \"Принтеры\" в меню \"Пуск\"."},
        {20619, "", "Работа демонстрационного гида прервана пользователем"},
        {static_cast<std::int32_t>(0x8004000D), "", "Ошибка № -2147221491\r" + kNoLink},
        {static_cast<std::int32_t>(0x8004001F), "", "Ошибка № -2147221473\r" + kNoLink},
        {static_cast<std::int32_t>(0x80040005), "Error: QEV_NOT_CONNECTED", "Ошибка № -2147221499\rError: QEV_NOT_CONNECTED"},
        {11, "Деление на ноль", "Ошибка № 11\rДеление на ноль"},
        {20150, "", "Ошибка № 20150\rНеизвестная ошибка"},
        {20020, "", "Ошибка № 20020\rНеизвестная ошибка"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ErrorMessageText(c.number, QString::fromUtf8(c.description)), c.shown) << c.number;
    }
}

// Joins the two halves: what DescriptionWithReason builds must be accepted by ErrorMessageText as
// a text with an added line. White space around the reason is dropped, and an empty reason adds no
// blank line.
TEST(Catalogue, ReasonGoesUnderTheCatalogueTextOfItsNumber)
{
    struct Case { long number; const char* reason; QString shown; };
    const Case cases[] = {
        {20616, "  Принтер Lab не принимает задания\n", "Ошибка № 20616\rОшибка связи программы с принтером\rПринтер Lab не принимает задания"},
        {20616, "", "Ошибка № 20616\rОшибка связи программы с принтером"},
        {20020, "no text of its own", "Ошибка № 20020\rno text of its own"},
    };
    for (const auto& c : cases) {
        const std::string description = DescriptionWithReason(c.number, QString::fromUtf8(c.reason));
        EXPECT_EQ(ErrorMessageText(c.number, QString::fromStdString(description)), c.shown) << c.number;
    }
}

TEST(Catalogue, ShownAsAnInformationBoxTitledWithTheProgramName)
{
    vt::test::PrompterScope prompts;
    // The expectation gives just a part of the text, without the number line. The full text is
    // compared at the end.
    prompts->ExpectMessage(ui::MsgResult::OK, "Файл не найден");
    IntErrorMsg(20010);
    ASSERT_EQ(prompts->Log().size(), 1u);
    const auto& shown = prompts->Log()[0];
    EXPECT_EQ(shown.title, "Vantorel");
    EXPECT_EQ(shown.icon, ui::MsgIcon::Information);
    EXPECT_EQ(shown.buttons, ui::MsgButtons::OK);
    EXPECT_EQ(shown.text, "Ошибка № 20010\rФайл не найден");
}

TEST(Catalogue, HandlersShowTheCurrentErrorsDescriptionForUnknownNumbers)
{
    vt::test::PrompterScope prompts;
    prompts->ExpectMessage(ui::MsgResult::OK).ExpectMessage(ui::MsgResult::OK).ExpectMessage(ui::MsgResult::OK);
    bool finished = false;
    // A handler returns false when its action threw and true when it ran through, as the empty
    // action near the end shows.
    EXPECT_FALSE(ShowErrors([] { vt::RaiseError(vt::err::DivisionByZero); }));
    // The second function runs although the first one failed, and the error raised before it is
    // still the current one afterwards.
    EXPECT_FALSE(ShowErrorsThen([] { vt::RaiseError(static_cast<std::int32_t>(0x80040011), "Error: QEV_BUSY"); },
                                [&] { finished = true; }));
    EXPECT_TRUE(finished);
    EXPECT_EQ(CurrentError().number, static_cast<std::int32_t>(0x80040011));
    // A standard exception that is not ours arrives as error 5 with the runtime's description.
    EXPECT_FALSE(ShowErrors([] { throw std::runtime_error("boom"); }));
    EXPECT_EQ(prompts->MessageTexts(),
              (QStringList{"Ошибка № 11\rДеление на ноль", "Ошибка № -2147221487\rError: QEV_BUSY",
                           "Ошибка № 5\rНедопустимый вызов процедуры или недопустимый аргумент"}));
    // Ignored failures show nothing but still become the current error.
    EXPECT_FALSE(IgnoreErrors([] { vt::RaiseError(20604); }));
    EXPECT_EQ(CurrentError().number, 20604);
    EXPECT_TRUE(ShowErrors([] {}));
    // Still three boxes: neither the ignored 20604 nor the successful action added one.
    EXPECT_EQ(prompts->Log().size(), 3u);
}

TEST(Catalogue, LibraryAndSystemTextsNeverReachTheMessage)
{
    // What the C++ library or the system would say stays out: the number keeps its kind and
    // the message shows the runtime's Russian description of that number.
    struct Case {
        const char* what;
        // Each row carries its own failing action, so the exception is thrown by the real library
        // call inside ShowErrors and not while the table is built.
        std::function<void()> raise;
        QString shown;
    };
    // The reserve call asks for more than max_size, so it throws length_error before any memory is
    // requested. EACCES becomes 70 and a missing file becomes 53, while the word "open" given to
    // system_error must not show up.
    const Case cases[] = {
        {"length_error", [] { std::vector<int>().reserve(std::size_t(-1)); },
         "Ошибка № 5\rНедопустимый вызов процедуры или недопустимый аргумент"},
        {"out_of_range", [] { (void)std::vector<int>().at(3); }, "Ошибка № 9\rИндекс вне допустимого диапазона"},
        {"bad_alloc", [] { throw std::bad_alloc(); }, "Ошибка № 7\rНедостаточно памяти"},
        {"filesystem_error",
         [] { (void)std::filesystem::file_size("/nonexistent-folder-of-the-test/VantorelTmp.jpg"); },
         "Ошибка № 53\rФайл не найден"},
        {"system_error", [] { throw std::system_error(EACCES, std::generic_category(), "open"); },
         "Ошибка № 70\rОтказано в доступе"},
    };
    for (const Case& c : cases) {
        // A new scope for each row keeps the recorded texts down to that row's single message.
        vt::test::PrompterScope prompts;
        prompts->ExpectMessage(ui::MsgResult::OK);
        EXPECT_FALSE(ShowErrors(c.raise)) << c.what;
        EXPECT_EQ(prompts->MessageTexts(), QStringList{c.shown}) << c.what;
    }
}

TEST(Catalogue, AFailedFileWriteNamesTheFileAndTheReasonInRussian)
{
    // The folder "gone" is not created, so the write fails on the path and gives 76, not the 53 of
    // a missing file.
    const std::filesystem::path missing = vt::test::MakeTempDir("catalogue") / "gone" / "VantorelTmp.jpg";
    vt::test::PrompterScope prompts;
    prompts->ExpectMessage(ui::MsgResult::OK);
    EXPECT_FALSE(ShowErrors([&] { vt::rec::RewriteFile(missing, "jpeg bytes"); }));
    EXPECT_EQ(prompts->MessageTexts(),
              QStringList{QStringLiteral("Ошибка № 76\rНе удалось записать файл ") +
                          QString::fromStdString(missing.string()) + QStringLiteral("\rПуть не найден")});
}
