#include "core/NumberedError.h"

#include <filesystem>
#include <new>
#include <system_error>

namespace vt {

std::string RuntimeErrorText(long number)
{
    switch (number) {
    case err::InvalidCall: return "Invalid procedure call or argument";
    case err::Overflow: return "Overflow";
    case err::OutOfMemory: return "Out of memory";
    case err::SubscriptOutOfRange: return "Subscript out of range";
    case err::DivisionByZero: return "Division by zero";
    case err::TypeMismatch: return "Type mismatch";
    case err::BadFileName: return "Bad file name or number";
    case err::FileNotFound: return "File not found";
    case err::FileAlreadyOpen: return "File already open";
    case err::DeviceIoError: return "Device I/O error";
    case err::DiskFull: return "Disk full";
    case err::InputPastEnd: return "Input past end of file";
    case err::PermissionDenied: return "Permission denied";
    case err::PathFileAccess: return "Path/File access error";
    case err::PathNotFound: return "Path not found";
    default: return {};
    }
}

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

static long NumberOfErrorCode(const std::error_code& ec)
{
    if (ec == std::errc::no_such_file_or_directory) return err::FileNotFound;
    if (ec == std::errc::no_space_on_device) return err::DiskFull;
    if (ec == std::errc::permission_denied || ec == std::errc::operation_not_permitted)
        return err::PermissionDenied;
    if (ec == std::errc::io_error) return err::DeviceIoError;
    return err::PathFileAccess;
}

ErrorInfo CurrentErrorInfo()
{
    try {
        throw;
    } catch (const NumberedError& e) {
        return {e.Number(), e.Description()};
    } catch (const std::bad_alloc&) {
        return {err::OutOfMemory, RuntimeErrorText(err::OutOfMemory)};
    } catch (const std::filesystem::filesystem_error& e) {
        long n = NumberOfErrorCode(e.code());
        return {n, RuntimeErrorText(n)};
    } catch (const std::system_error& e) {
        long n = NumberOfErrorCode(e.code());
        return {n, RuntimeErrorText(n)};
    } catch (const std::out_of_range& e) {
        return {err::SubscriptOutOfRange, e.what()};
    } catch (const std::exception& e) {
        return {err::InvalidCall, e.what()};
    } catch (...) {
        return {err::InvalidCall, RuntimeErrorText(err::InvalidCall)};
    }
}

}  // namespace vt
