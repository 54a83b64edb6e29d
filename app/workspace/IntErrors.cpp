/*
 * Turns error numbers into the Russian or English text shown to the user and remembers the latest
 * error for the program. A number is first brought to signed form, then looked up in a fixed
 * table; ErrorMessageText chooses between that text and the caller's description, and IntErrorMsg
 * puts the result in a message box. The remembered error is a single shared record: the
 * one-argument IntErrorMsg reads its description from there, so the record has to be set before
 * that call.
 */
#include "workspace/IntErrors.h"

#include "ui/Prompter.h"

#include <QHash>

namespace {

// Separates the parts of a message. DescriptionWithReason joins with it and ErrorMessageText looks
// for it, so the two must go on using the same separator.
const QString CR = QStringLiteral("\r");

const QHash<long, QString>& Table()
{
    // Built once, on the first call, and constant afterwards, so the returned reference stays good
    // until the program ends. The plain literals reach QString through its UTF-8 conversion, so
    // this source has to stay saved as UTF-8. Inserting a number twice would silently keep only
    // the later text.
    static const QHash<long, QString> table = [] {
        QHash<long, QString> t;
        // Imaging kit.
        t.insert(20001, "Недостаточно памяти");
        t.insert(20002, "Недопустимая операция обработки изображения");
        t.insert(20003, "Недостаточно памяти");
        t.insert(20004, "Error seeking to position");
        t.insert(20005, "Ошибка при записи файла");
        t.insert(20006, "Файл отсутствует - выход");
        t.insert(20007, "Ошибка при чтении файла");
        t.insert(20008, "Неправильно задано имя файла");
        t.insert(20009, "Недопустимый формат файла");
        t.insert(20010, "Файл не найден");
        t.insert(20011, "Недопустимая ширина/высота");
        t.insert(20012, "Формат изображения распознан, но подтип не поддерживается");
        t.insert(20013, "Задано недопустимое значение параметра");
        t.insert(20014, "Невозможно открыть файл");
        t.insert(20015, "Неизвестный формат сжатия");
        t.insert(20016, "Свойство не поддерживается");
        t.insert(20017, "Карта VGA поддерживает только 256 цветов (8 bit)");
        t.insert(20018, "Ошибка принтера");
        t.insert(20019, "Data CRC check error");
        t.insert(20021, "Недопустимый формат сжатия");
        t.insert(20082, "Twain-устройства отсутствуют");
        t.insert(20312, "Отсутствует клавиша быстрого доступа");
        t.insert(20313, "Ошибка создания окна клавиши быстрого доступа");
        t.insert(20320, "Захват изображения все еще в процессе");
        t.insert(20321, "Пользователь передал недопустимое значение задержки");
        t.insert(20322, "User passed an invalid capture count.");
        t.insert(20323, "User passed an invalid interval value.");
        t.insert(20324, "User specified the hotkey to be the same as the cancel key.");
        t.insert(20325, "User passed the wrong area type to L_CaptureArea");
        t.insert(20326, "Invalid option structure pointer.");
        t.insert(20327, "Invalid fill pattern set.");
        t.insert(20328, "Invalid line style.");
        t.insert(20329, "Invalid info window position.");
        t.insert(20330, "Invalid info window size.");
        t.insert(20331, "Область захвата изображения равна нулю");
        t.insert(20332, "Заданное имя файла не может быть прочитано");
        t.insert(20333, "Specified filename is not a valid 32 bit EXE or DLL.");
        t.insert(20334, "Specified resource type is not supported.");
        t.insert(20335, "Resource index is out of range.");
        t.insert(20336, "No active window for capture.");
        t.insert(20337, "Could not capture the window.");
        t.insert(20338, "ID string is undefined.");
        t.insert(20339, "Delay value must be at least zero.");
        t.insert(20340, "No menu to capture.");
        // The program's own errors.
        const QString q = QStringLiteral("\"");
        t.insert(20500, "Недопустимый формат сохранения файла");
        t.insert(20501, "Отсутствует фотография" + CR + CR + "Подготовка файла для печати прервана");
        t.insert(20502, "Подпись отсутствует" + CR + CR + "Файл подписи для печти не будет создан");
        t.insert(20503, "Отсутствует фотография" + CR + CR + "Файл фотографии не будет сохранен");
        t.insert(20504, "Изображение отсутствует" + CR + CR + "Процедура обработки прервана");
        t.insert(20551, "Внутренняя ошибка в процедуре ResizeToFit" + CR + "Обратитесь к разработчику");
        t.insert(20553, "Внутренняя ошибка в процедуре ImageAdjustmentSub" + CR + "Обратитесь к разработчику");
        t.insert(20555, "Внутренняя ошибка в функции PointToComma" + CR + "Обратитесь к разработчику");
        t.insert(20556, "Внутренняя ошибка в п/п Image_Transfer" + CR + "Обратитесь к разработчику");
        t.insert(20557, "Ошибка считывания параметров принтера в процедуре GetPrinterInfo");
        t.insert(20560, "Ошибка подключения к Twain устройству");
        t.insert(20600, "Фотография не умещается на листе" + CR + "Печать будет отменена");
        t.insert(20602, "Перед тем как производить печать, требуется установить принтер." + CR +
                            "Для этого, используйте команду " + q + "Настройка" + q + ", " + q + "Принтеры" + q +
                            " в меню " + q + "Пуск" + q + ".");
        t.insert(20603, "Папка мультипечати пустая. Печатать нечего.");
        t.insert(20604, "Ошибка загрузки изображения.");
        t.insert(20605, "Ошибка чтения реестра корректировок изображения");
        t.insert(20606, "Ошибка считывания параметров принтера");
        t.insert(20607, "Ошибка инициализации драйвера фотокамеры");
        t.insert(20608, "Не обнаружено ни одной подключенной фотокамеры");
        t.insert(20609, "Ошибка подключения к фотокамере");
        t.insert(20610, "Допускается ввод значений от 1 до 50");
        t.insert(20611, "Недопустимый формат ввода размера фотографии" + CR + CR +
                            "Введите размер фотографии в формате числоХчисло" + CR + CR + "Например, 100х150");
        t.insert(20612, "Ввод пустых строк не допускается");
        t.insert(20613, "Ширина и/или высота фотографии не может быть равна нулю");
        t.insert(20614, "Реестр количества отпечатанных фотографий пустой");
        t.insert(20616, "Ошибка связи программы с принтером");
        t.insert(20617, "Ошибка чтения файла фотографии из папки пакетной печати.");
        t.insert(20618, "Ошибка выполнения одной из процедур демонстрационного гида");
        t.insert(20619, "Работа демонстрационного гида прервана пользователем");
        // The camera control's "no connection" codes.
        const QString noLink = "Нет связи с фотокамерой Korvell." + CR + "Возможные причины:" + CR +
                               "- фотокамера выключена" + CR + "- фотокамера не подключена к компьютеру" + CR +
                               "- фотокамера не переведена в режим управления с компьютера" + CR +
                               "- на карте памяти фотокамеры не осталось свободного места для записи фотографии.";
        // CatalogueText looks up the signed form of a number, so keys must be stored in that form;
        // one left as a large unsigned value would not be found where long has 64 bits.
        t.insert(errnum::CameraNoLink, noLink);
        t.insert(errnum::CameraNoLink2, noLink);
        return t;
    }();
    return table;
}

// One record for the whole program, not one per thread, created empty on first use.
vt::ErrorInfo& Current()
{
    static vt::ErrorInfo current;
    return current;
}

}  // namespace

// Folds a 32-bit error code that arrived as a positive number into its negative signed form, so
// that both spellings find the same table entry: 0x80040005, which is 2147745797, becomes
// -2147221499. Numbers outside the upper half of the 32-bit range, negative ones included, come
// back unchanged, so applying it twice does no harm.
long SignedErrorNumber(long number)
{
    // Held as long long because these bounds do not fit a long of 32 bits.
    constexpr long long kLowestUnsigned = 0x80000000LL;
    constexpr long long kHighestUnsigned = 0xFFFFFFFFLL;
    const long long n = number;
    if (n >= kLowestUnsigned && n <= kHighestUnsigned)
        return static_cast<long>(static_cast<std::int32_t>(static_cast<std::uint32_t>(n)));
    return number;
}

QString CatalogueText(long number)
{
    // An unknown number gives an empty string, which the callers test for to fall back on other
    // text.
    return Table().value(SignedErrorNumber(number));
}

QString ErrorMessageText(long number, const QString& description)
{
    // Needed here as well as in CatalogueText, since the number is also compared and printed
    // below.
    number = SignedErrorNumber(number);
    // The catalogue text wins over an unrelated description. For 20010, a file name, CR and the
    // catalogue text are shown whole, while a description with other wording is replaced by the
    // catalogue text.
    QString text = CatalogueText(number);
    // A description that carries the catalogue's own text with more beside it (a reason given
    // after it, or the object of the failure, a file's name, before it) is shown whole.
    if (text.isEmpty() || description.startsWith(text + CR) ||
        (description.size() > text.size() && description.endsWith(CR + text)))
        text = description;
    // Reached with nothing to show only when the number is not in the table and the description is
    // empty.
    if (text.isEmpty()) text = QStringLiteral("Неизвестная ошибка");
    // This number is shown as bare text, without the heading that carries the error number.
    if (number == errnum::GuideAborted) return text;
    return QStringLiteral("Ошибка № ") + QString::number(number) + CR + text;
}

// Builds the description in the form ErrorMessageText recognises, catalogue text, CR, reason, so
// the reason is still there when the message is shown. With only one of the two present that one
// is returned alone, and with neither the result is empty. A reason of nothing but spaces counts
// as absent.
std::string DescriptionWithReason(long number, const QString& reason)
{
    const QString text = CatalogueText(number);
    const QString why = reason.trimmed();
    if (why.isEmpty() || text.isEmpty()) return (text.isEmpty() ? why : text).toStdString();
    return (text + CR + why).toStdString();
}

void IntErrorMsg(long number, const QString& description)
{
    ui::MsgBox(ErrorMessageText(number, description), ui::MsgButtons::OK, ui::MsgIcon::Information,
               QStringLiteral("Vantorel"));
}

void IntErrorMsg(long number)
{
    // The description comes from the remembered error whatever number is passed, so the record
    // should already belong to this number.
    IntErrorMsg(number, QString::fromStdString(Current().description));
}

// Returns a reference to the shared record, not a copy: a later SetCurrentError or
// ClearCurrentError changes what the holder sees.
const vt::ErrorInfo& CurrentError() { return Current(); }
void SetCurrentError(vt::ErrorInfo info) { Current() = std::move(info); }
void ClearCurrentError() { Current() = {}; }

// Belongs inside a catch block, where there is an exception to describe. SetCurrentError takes its
// argument by value, so the record gets a copy and the returned info is still complete.
vt::ErrorInfo TakeCurrentException()
{
    vt::ErrorInfo info = vt::CurrentErrorInfo();
    SetCurrentError(info);
    return info;
}

// TakeCurrentException has to run first, because it stores the description that the one-argument
// IntErrorMsg then reads back. The record stays set after the box closes, until it is replaced or
// cleared.
void ShowCurrentException()
{
    const vt::ErrorInfo info = TakeCurrentException();
    IntErrorMsg(info.number);
}
