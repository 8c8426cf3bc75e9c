// Open, save and folder dialogs, with the system's filter strings.
#include "platform/ui/Ask.h"
#include "platform/ui/Dialogs.h"

#include <QFileInfo>
#include <QStringList>

namespace platform::ui {

namespace {

// A save dialog's name without suffix gets the default extension, as typed names usually lack it.
QString withDefaultExt(const QString& fileName, const QString& defaultExt) {
    // A leading dot is dropped. With ".txt", "report" becomes "report.txt", while "report.csv" or
    // an empty extension leaves the name unchanged.
    QString ext = defaultExt;
    if (ext.startsWith(QLatin1Char('.')))
        ext.remove(0, 1);
    if (ext.isEmpty() || !QFileInfo(fileName).suffix().isEmpty())
        return fileName;
    return fileName + QLatin1Char('.') + ext;
}

Prompt filePrompt(PromptKind kind, const QString& title, const QString& initialDir, const QString& filter,
                  const QString& fileName) {
    Prompt p;
    p.kind = kind;
    p.caption = title;
    // The title serves both as the caption and as the text that identifies the prompt.
    p.text = title;
    p.filter = toQtFilter(filter);
    p.value = fileName;
    p.initialDir = initialDir;
    // With no initialDir, a name like "data/log.csv" starts the dialog in "data". A bare name
    // leaves the start folder empty.
    if (p.initialDir.isEmpty() && fileName.contains(QLatin1Char('/')))
        p.initialDir = QFileInfo(fileName).path();
    return p;
}

QString chosenPath(const Prompt& p) {
    const Answer a = ask(p);
    // Any answer other than OK gives an empty string, and so does an OK with an empty value;
    // callers read that as cancelled.
    return a.result == mrOk ? a.value : QString();
}

} // namespace

bool PromptForFileName(QString& fileName, const QString& filter, const QString& defaultExt,
                       const QString& title, const QString& initialDir, bool saveDialog) {
    const QString caption = !title.isEmpty() ? title
                            : saveDialog     ? QStringLiteral("Save As")
                                             : QStringLiteral("Open");
    const QString chosen = chosenPath(filePrompt(saveDialog ? PromptKind::SaveFile : PromptKind::OpenFile,
                                                 caption, initialDir, filter, fileName));
    // On cancel, fileName keeps the value it came in with.
    if (chosen.isEmpty())
        return false;
    // Only a save dialog adds the default extension; an open dialog returns the chosen name
    // unchanged.
    fileName = saveDialog ? withDefaultExt(chosen, defaultExt) : chosen;
    return true;
}

QString GetOpenFileName(const QString& title, const QString& initialDir, const QString& filter) {
    QString name;
    return PromptForFileName(name, filter, QString(), title, initialDir, false) ? name : QString();
}

QString GetSaveFileName(const QString& title, const QString& initialDir, const QString& filter,
                        const QString& defaultExt) {
    QString name;
    return PromptForFileName(name, filter, defaultExt, title, initialDir, true) ? name : QString();
}

QString SelectDirectory(const QString& caption, const QString& initialDir) {
    return chosenPath(filePrompt(PromptKind::Folder, caption, initialDir, QString(), QString()));
}

QString toQtFilter(const QString& filter) {
    // A filter of only whitespace gives no Qt filter at all.
    if (filter.trimmed().isEmpty())
        return QString();
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList entries;
    // Parts come in description/pattern pairs, so "ZIP Files|*.ZIP|All Files|*.*" yields two
    // entries.
    for (qsizetype i = 0; i < parts.size(); i += 2) {
        const QString description = parts[i].trimmed();
        // A lone last part is a pattern without a description.
        const QString patterns = i + 1 < parts.size() ? parts[i + 1] : parts[i];
        QStringList list;
        // Patterns split on ";" are joined with spaces: "*.a;*.b" becomes "(*.a *.b)".
        for (const QString& s : patterns.split(QLatin1Char(';')))
            if (!s.trimmed().isEmpty())
                list << s.trimmed();
        if (list.isEmpty()) // a trailing "|" or an entry without patterns shows nothing
            continue;
        entries << QStringLiteral("%1 (%2)").arg(description, list.join(QLatin1Char(' ')));
    }
    return entries.join(QStringLiteral(";;"));
}

} // namespace platform::ui
