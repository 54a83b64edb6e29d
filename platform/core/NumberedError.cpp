/*
 * Gives failures a number and a Russian message, whatever form they first took. File code passes
 * an errno value to RaiseFileError, which maps it to a number, builds the text and throws
 * NumberedError. At the catching end, CurrentErrorInfo turns the exception in flight back into
 * such a pair, so standard library exceptions and numbered ones can be reported alike.
 */
#include "core/NumberedError.h"

#include <cerrno>
#include <filesystem>
#include <new>
#include <system_error>

namespace vt {

std::string RuntimeErrorText(long number)
{
    switch (number) {
    case err::InvalidCall: return "Недопустимый вызов процедуры или недопустимый аргумент";
    case err::Overflow: return "Переполнение";
    case err::OutOfMemory: return "Недостаточно памяти";
    case err::SubscriptOutOfRange: return "Индекс вне допустимого диапазона";
    case err::DivisionByZero: return "Деление на ноль";
    case err::TypeMismatch: return "Несоответствие типа";
    case err::BadFileName: return "Неправильное имя или номер файла";
    case err::FileNotFound: return "Файл не найден";
    case err::FileAlreadyOpen: return "Файл уже открыт";
    case err::DeviceIoError: return "Ошибка ввода-вывода устройства";
    case err::DiskFull: return "Диск заполнен";
    case err::InputPastEnd: return "Попытка чтения за концом файла";
    case err::PermissionDenied: return "Отказано в доступе";
    case err::PathFileAccess: return "Ошибка доступа к пути или файлу";
    case err::PathNotFound: return "Путь не найден";
    case err::ObjectNotSet: return "Не задана объектная переменная";
    case err::ControlArrayElementMissing: return "Элемент массива элементов управления не существует";
    case err::InvalidPropertyValue: return "Недопустимое значение свойства";
    case err::ColourDialogCancelled: return "Выбор отменен";
    // Numbers not listed yield an empty text, which a NumberedError made without a description
    // then carries too.
    default: return {};
    }
}

long FileErrorNumber(int errnoValue, FileAction action)
{
    switch (errnoValue) {
    // Opening a file for writing can create it, so ENOENT there points to a missing folder;
    // reading or deleting blames the file itself.
    case ENOENT: return action == FileAction::Write ? err::PathNotFound : err::FileNotFound;
    case ENOTDIR: return err::PathNotFound;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return err::DiskFull;
    case EACCES:
    case EPERM:
    case EROFS: return err::PermissionDenied;
    case EIO: return err::DeviceIoError;
    default: return err::PathFileAccess;
    }
}

std::string FileFailureText(FileAction action, const std::string& path, const std::string& reason)
{
    // An action other than Write or Read gets the deletion wording, so a new FileAction needs its
    // own branch.
    const char* what = action == FileAction::Write  ? "Не удалось записать файл "
                       : action == FileAction::Read ? "Не удалось прочитать файл "
                                                    : "Не удалось удалить файл ";
    return what + path + "\r" + reason;
}

void RaiseFileError(int errnoValue, FileAction action, const std::string& path)
{
    const long n = FileErrorNumber(errnoValue, action);
    RaiseError(n, FileFailureText(action, path, RuntimeErrorText(n)));
}

// The base is initialised first and copies description, so moving from it afterwards for
// description_ is harmless. This way what() and Description() carry the same text.
NumberedError::NumberedError(long number, std::string description)
    : std::runtime_error(description.empty() ? RuntimeErrorText(number) : description),
      number_(number),
      description_(description.empty() ? RuntimeErrorText(number) : std::move(description))
{
}

void RaiseError(long number, std::string description)
{
    throw NumberedError(number, std::move(description));
}

// A value is an errno only in these two categories. A stream failure with value 1 would otherwise
// be taken for EPERM and reported as PermissionDenied.
static long NumberOfErrorCode(const std::error_code& ec)
{
    if (ec.category() != std::generic_category() && ec.category() != std::system_category())
        return err::PathFileAccess;
    return FileErrorNumber(ec.value(), FileAction::Read);
}

// Call it only while an exception is being handled: the bare throw ends the program when there is
// none. A NumberedError keeps its own description; the others get the standard text for their
// number and lose what().
ErrorInfo CurrentErrorInfo()
{
    try {
        throw;
    } catch (const NumberedError& e) {
        return {e.Number(), e.Description()};
    } catch (const std::bad_alloc&) {
        return {err::OutOfMemory, RuntimeErrorText(err::OutOfMemory)};
    } catch (const std::filesystem::filesystem_error& e) {
        // filesystem_error derives from system_error, and both from std::exception, so the
        // handlers must stay ordered from derived to base.
        long n = NumberOfErrorCode(e.code());
        return {n, RuntimeErrorText(n)};
    } catch (const std::system_error& e) {
        long n = NumberOfErrorCode(e.code());
        return {n, RuntimeErrorText(n)};
    } catch (const std::out_of_range&) {
        return {err::SubscriptOutOfRange, RuntimeErrorText(err::SubscriptOutOfRange)};
    } catch (const std::exception&) {
        return {err::InvalidCall, RuntimeErrorText(err::InvalidCall)};
    } catch (...) {
        return {err::InvalidCall, RuntimeErrorText(err::InvalidCall)};
    }
}

}  // namespace vt
