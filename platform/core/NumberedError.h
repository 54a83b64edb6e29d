#pragma once
// The one error type of the program: a number and a description, as the error handlers
// and the error catalogue expect them.

#include <stdexcept>
#include <string>

namespace vt {

// Error numbers raised by the runtime itself (file access, arithmetic, memory).
namespace err {
inline constexpr long InvalidCall = 5;
inline constexpr long Overflow = 6;
inline constexpr long OutOfMemory = 7;
inline constexpr long SubscriptOutOfRange = 9;
inline constexpr long DivisionByZero = 11;
inline constexpr long TypeMismatch = 13;
inline constexpr long BadFileName = 52;
inline constexpr long FileNotFound = 53;
inline constexpr long FileAlreadyOpen = 55;
inline constexpr long DeviceIoError = 57;
inline constexpr long DiskFull = 61;
inline constexpr long InputPastEnd = 62;
inline constexpr long PermissionDenied = 70;
inline constexpr long PathFileAccess = 75;
inline constexpr long PathNotFound = 76;
inline constexpr long ObjectNotSet = 91;
inline constexpr long ControlArrayElementMissing = 340;
inline constexpr long InvalidPropertyValue = 380;
inline constexpr long ColourDialogCancelled = 32755;
}  // namespace err

class NumberedError : public std::runtime_error {
public:
    explicit NumberedError(long number, std::string description = {});
    long Number() const noexcept { return number_; }
    const std::string& Description() const noexcept { return description_; }

private:
    long number_;
    std::string description_;
};

[[noreturn]] void RaiseError(long number, std::string description = {});

// Number and description of the exception being handled (call inside a catch block).
// A NumberedError keeps its own; memory, file-system and other standard exceptions map to
// the runtime's numbers with the runtime's description of that number: the library's own
// text (an English sentence, an errno text) never reaches the operator.
struct ErrorInfo {
    long number = 0;
    std::string description;
};
ErrorInfo CurrentErrorInfo();

// The runtime's own Russian description of its numbers (empty for numbers it does not know).
std::string RuntimeErrorText(long number);

// What a failed file operation was doing, for the description of its error.
enum class FileAction { Read, Write, Remove };
// The runtime's number for a failed file operation's errno: a missing file 53 (a missing
// folder on the way 76, and for a write any missing part of the path 76), no space 61, no
// access 70, a device failure 57, anything else 75.
long FileErrorNumber(int errnoValue, FileAction action);
// The description of a failed file operation that names the file and the reason:
// "Не удалось записать файл <path>" CR "<reason>".
std::string FileFailureText(FileAction action, const std::string& path, const std::string& reason);
// Raises the runtime's number for errno with FileFailureText and the runtime's description.
[[noreturn]] void RaiseFileError(int errnoValue, FileAction action, const std::string& path);

}  // namespace vt
