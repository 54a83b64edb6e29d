/*
 * Holds the one backend and the chosen printer for the whole process, and works out which printer
 * a mode record names. The Qt backend is made on first use, so an InstallBackend call before that
 * keeps it from being created.
 */
#include "printing/Printing.h"

#include "core/Cp1251.h"
#include "printing/QtPrintBackend.h"

namespace printing {

namespace {
struct State {
    std::unique_ptr<PrintBackend> backend;
    std::optional<QString> current;
};
State& TheState()
{
    static State s;
    return s;
}
}  // namespace

PrintBackend& Backend()
{
    State& s = TheState();
    if (!s.backend) s.backend = std::make_unique<QtPrintBackend>();
    return *s.backend;
}

std::unique_ptr<PrintBackend> InstallBackend(std::unique_ptr<PrintBackend> backend)
{
    State& s = TheState();
    std::swap(s.backend, backend);
    // The choice was made under the former backend; without it, CurrentPrinter asks the new one
    // for its default.
    s.current.reset();
    // After the swap this is the former backend, null when none had been made.
    return backend;
}

QString CurrentPrinter()
{
    State& s = TheState();
    if (!s.current) return Backend().DefaultPrinter();
    return *s.current;
}

void SetCurrentPrinter(const QString& printer) { TheState().current = printer; }

QString ModeDeviceName(const ModeBytes& mode)
{
    // A record shorter than the field is read only to its end.
    const std::size_t n = std::min<std::size_t>(kModeDeviceNameBytes, mode.size());
    std::string raw(reinterpret_cast<const char*>(mode.data()), n);
    if (auto nul = raw.find('\0'); nul != std::string::npos) raw.resize(nul);
    return QString::fromStdString(vt::Cp1251ToUtf8(raw));
}

QString ModePrinterName(const ModeBytes& mode)
{
    if (auto m = DecodeMode(mode); m && !m->queueName.empty()) return QString::fromStdString(m->queueName);
    return ModeDeviceName(mode);
}

}  // namespace printing
