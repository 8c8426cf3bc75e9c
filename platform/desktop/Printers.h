#pragma once
// The system's printer list behind a seam, so tests can supply their own list.

#include <QStringList>
#include <optional>

namespace platform::os {

class Printers {
public:
    // The names of the installed printers, or the list a test installed.
    static QStringList printerNames();

    // The printer this run prints on: the one chosen in the printer set-up while it is still installed,
    // else the system's default one (empty when there is none).
    static QString currentPrinter();
    // The current printer, or the first installed one when the system names no default (empty when none).
    static QString printerToUse();
    static void setCurrentPrinter(const QString& name);

    // Installs a printer list for its lifetime; the previous state comes back on destruction.
    class Override {
    public:
        explicit Override(QStringList names);
        ~Override();
        Override(const Override&) = delete;
        Override& operator=(const Override&) = delete;

    private:
        std::optional<QStringList> previous_;
    };
};

} // namespace platform::os
