/*
 * Drives the status window of a table rebuild and keeps the results for later messages.
 * TFRM_TableUtility shows a table's properties and one progress bar per engine phase. StatusWindow
 * uses that form when windows can be shown, otherwise a view that does nothing, and fills it from
 * TBDEUtil::GetTableProps. DoRebuild verifies and rebuilds through TBDEUtil with progress
 * forwarded to the view, logs the outcome and stores it per file under a mutex, where
 * notOpenedMessage later reads it. Process-wide slots hold the side-table folder, the error sink
 * and the loss note; their setters replace them and the reporting functions read them.
 */
#include "base/tableutility/TableUtility.h"

#include "platform/db/TableFile.h"
#include "platform/os/Folders.h"
#include "platform/os/Termination.h"
#include "platform/time/Wait.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Responder.h"
#include "ui_TableUtility.h"

#include <QApplication>
#include <QFileInfo>
#include <QHash>
#include <QLayout>
#include <QMutex>
#include <algorithm>
#include <cstdio>

namespace ventrix::tableutility {

// ---- the status window ----

TFRM_TableUtility::TFRM_TableUtility(QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::TFRM_TableUtility>()) {
    // setupUi creates the layout and widgets that the next lines and every accessor use, so it
    // must come first.
    ui_->setupUi(this);
    // A system menu and a minimise button; the size is fixed.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    // The fixed size constraint makes the window take its layout's size and keeps the user from
    // resizing it.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

TFRM_TableUtility::~TFRM_TableUtility() = default;

QLineEdit* TFRM_TableUtility::TableLocEdit() const {
    return ui_->TableLocEdit;
}
QLabel* TFRM_TableUtility::MessageLB() const {
    return ui_->MessageLB;
}

// Phase::Rebuild, and any value outside the four listed, falls through to PBRebuild.
QProgressBar* TFRM_TableUtility::bar(ventrix::tableutility::Phase phase) const {
    switch (phase) {
    case ventrix::tableutility::Phase::Header:
        return ui_->PBHeader;
    case ventrix::tableutility::Phase::Indexes:
        return ui_->PBIndexes;
    case ventrix::tableutility::Phase::Data:
        return ui_->PBData;
    case ventrix::tableutility::Phase::Rebuild:
        break;
    }
    return ui_->PBRebuild;
}

// The order must match the values[] array in ShowTableInfo and TableProps: fields, record size,
// indexes and so on, up to table level.
QList<QLabel*> TFRM_TableUtility::valueLabels() const {
    return {ui_->FieldsLB,   ui_->RecSizeLB, ui_->IndexLB,    ui_->ValidLB,     ui_->RefLB,
            ui_->RestructLB, ui_->AuxPassLB, ui_->CodePageLB, ui_->BlockSizeLB, ui_->TabLvlLB};
}

// Each value label's caption is found by the name "Cap_" plus the label's name, for example
// Cap_FieldsLB. A label without such a caption is still handled.
void TFRM_TableUtility::ClearDisplay() {
    for (QLabel* label : valueLabels()) {
        label->setText(QStringLiteral("0"));
        label->setVisible(true);
        if (QLabel* caption = findChild<QLabel*>(QStringLiteral("Cap_") + label->objectName()))
            caption->setVisible(true);
    }
    ui_->MessageLB->clear();
    for (auto phase : {ventrix::tableutility::Phase::Header, ventrix::tableutility::Phase::Indexes,
                       ventrix::tableutility::Phase::Data, ventrix::tableutility::Phase::Rebuild})
        bar(phase)->setValue(0);
}

void TFRM_TableUtility::ShowTableInfo(const QString& fileName,
                                      const ventrix::tableutility::TableProps* props) {
    ui_->TableLocEdit->setText(fileName);
    // With a null props, every optional stays empty, so all values and their captions are hidden.
    const ventrix::tableutility::TableProps none;
    const ventrix::tableutility::TableProps& p = props ? *props : none;
    const std::optional<int> values[] = {p.fields,     p.recordSize,         p.indexes,      p.validities,
                                         p.references, p.restructureVersion, p.auxPasswords, p.codePage,
                                         p.blockSize,  p.tableLevel};
    const QList<QLabel*> labels = valueLabels();
    // labels[i] shows values[i]; both lists hold ten entries in the same order.
    for (int i = 0; i < labels.size(); ++i) {
        // A value nothing tells is left out, never shown as 0.
        if (values[i])
            labels[i]->setText(QString::number(*values[i]));
        labels[i]->setVisible(values[i].has_value());
        if (QLabel* caption = findChild<QLabel*>(QStringLiteral("Cap_") + labels[i]->objectName()))
            caption->setVisible(values[i].has_value());
    }
}

void TFRM_TableUtility::setProgress(ventrix::tableutility::Phase phase, int percent) {
    // Out-of-range values are clamped: 130 shows as 100 and -5 as 0.
    bar(phase)->setValue(std::clamp(percent, 0, 100));
}

void TFRM_TableUtility::setMessage(const QString& text) {
    ui_->MessageLB->setText(text);
}

// ---- the work ----

namespace {

// Function-local statics are built on first use, so the slots exist before any setter or reader
// runs.
QString& sideFolderSlot() {
    static QString folder;
    return folder;
}

ventrix::errorlog::ErrorSink*& errorSinkSlot() {
    static ventrix::errorlog::ErrorSink* sink = nullptr;
    return sink;
}

const QString kUnit = QStringLiteral("TableUtility");

LossNote& lossNoteSlot() {
    static LossNote note;
    return note;
}

// "12 row(s)", "at least 12 row(s)" or "an unknown number of rows".
QString lostRows(const RebuildOutcome& result) {
    // Only reached on a loss. A known count of 12 gives "12 row(s)"; an unknown loss with 12 rows
    // counted gives "at least 12 row(s)".
    if (!result.lossUnknown)
        return QStringLiteral("%1 row(s)").arg(result.rowsLost);
    if (result.rowsLost > 0)
        return QStringLiteral("at least %1 row(s)").arg(result.rowsLost);
    return QStringLiteral("an unknown number of rows");
}

// Writes up to three error-log rows: failure, moved rows, lost rows. A successful rebuild with
// neither moved nor lost rows writes none.
void reportRebuild(const QString& fileName, const RebuildOutcome& result) {
    const QString table = QFileInfo(fileName).fileName();
    if (!result.success)
        writeRebuildError(kUnit, QStringLiteral("DoRebuild"),
                          QStringLiteral("Rebuild of %1 was not successful: %2").arg(table, result.problem),
                          ventrix::errorlog::errBeep);
    if (result.rowsMoved > 0)
        writeRebuildError(
            kUnit, QStringLiteral("DoRebuild"),
            QStringLiteral("Rebuild of %1 moved %2 row(s) that broke the key to %3; the old file "
                           "is kept as %4.")
                .arg(table)
                .arg(result.rowsMoved)
                .arg(result.sideTables.join(QStringLiteral(", ")), result.backupPath),
            ventrix::errorlog::errBeep);
    // A row loss uses errSimpleBox rather than errBeep.
    if (result.rowsLost > 0 || result.lossUnknown) {
        QString note;
        if (const LossNote& describe = lossNoteSlot()) {
            // The note is appended with no separator, so it must start with its own space, as the
            // fallback text does. A throwing note still lets the row be written.
            try {
                note = describe(fileName);
            } catch (const std::exception& e) {
                note = QStringLiteral(" What the lost rows leave behind could not be checked: %1")
                           .arg(QString::fromUtf8(e.what()));
            }
        }
        writeRebuildError(kUnit, QStringLiteral("DoRebuild"),
                          QStringLiteral("Rebuild of %1 could not read %2; the old file is kept as %3.")
                                  .arg(table, lostRows(result), result.backupPath) +
                              note,
                          ventrix::errorlog::errSimpleBox);
    }
}

// What the window says when the rebuild is done: a rebuild that dropped or moved rows is no plain success.
QString finishedMessage(const RebuildOutcome& result) {
    // Example: success with 3 rows lost and 2 moved gives "Rebuild finished, but 3 row(s) could
    // not be read and 2 row(s) that broke the key were moved to X. The old file is kept as Y."
    if (!result.success)
        return QString::fromLatin1(kRebuildNotSuccessful);
    QStringList what;
    if (result.rowsLost > 0 || result.lossUnknown)
        what << QStringLiteral("%1 could not be read").arg(lostRows(result));
    if (result.rowsMoved > 0)
        what << QStringLiteral("%1 row(s) that broke the key were moved to %2")
                    .arg(result.rowsMoved)
                    .arg(result.sideTables.join(QStringLiteral(", ")));
    if (what.isEmpty())
        return QString::fromLatin1(kRebuildSuccessful);
    return QStringLiteral("Rebuild finished, but %1. The old file is kept as %2.")
        .arg(what.join(QStringLiteral(" and ")), result.backupPath);
}

// Guards outcomes(), which DoRebuild writes and lastRebuildOutcome reads.
QMutex outcomesMutex;

QHash<QString, RebuildOutcome>& outcomes() {
    static QHash<QString, RebuildOutcome> byFile;
    return byFile;
}

} // namespace

// Setting an empty folder makes sideTableFolder fall back to a private temporary folder again.
void setSideTableFolder(const QString& folder) {
    sideFolderSlot() = folder;
}

QString sideTableFolder() {
    if (!sideFolderSlot().isEmpty())
        return sideFolderSlot();
    // The fallback is not stored in the slot, so each call asks makePrivateFolder again.
    return platform::os::makePrivateFolder(platform::os::privateTempFolder());
}

void setLossNote(LossNote note) {
    lossNoteSlot() = std::move(note);
}

void setErrorSink(ventrix::errorlog::ErrorSink* sink) {
    errorSinkSlot() = sink;
}

// Goes to the installed sink, or to stderr when none is set. If the sink throws, the message still
// reaches stderr together with the sink's error.
void writeRebuildError(const QString& unit, const QString& routine, const QString& message, int criticality) {
    try {
        if (ventrix::errorlog::ErrorSink* sink = errorSinkSlot()) {
            // The criticality is narrowed to uint8_t for the sink.
            sink->logError(unit, routine, message, static_cast<uint8_t>(criticality));
            return;
        }
        std::fprintf(stderr, "%s.%s: %s\n", qPrintable(unit), qPrintable(routine), qPrintable(message));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s.%s: %s (the error log failed: %s)\n", qPrintable(unit), qPrintable(routine),
                     qPrintable(message), e.what());
    }
}

// The lambda holds view by reference, so view must outlive the time the callback stays registered.
ProgressScope::ProgressScope(TBDEUtil& util, TableUtilityView& view) : util_(util) {
    util.RegisterProgress([&view](Phase phase, int percent) { view.setProgress(phase, percent); });
}

bool DoRebuild(TBDEUtil& util, const QString& fileName, TableUtilityView& view) {
    platform::ui::WaitCursor hourglass;
    ProgressScope progress(util, view);
    {
        QMutexLocker lock(&outcomesMutex);
        // The old outcome is removed before verify. If verify throws, lastRebuildOutcome then
        // finds nothing, and notOpenedMessage adds no rebuild details from an earlier run.
        outcomes().remove(platform::db::tableFileKey(fileName));
    }
    // The level verify returns is not used: the rebuild runs at any level.
    util.verify(fileName); // a verification that cannot run raises to the caller
    RebuildOutcome result = util.rebuild(fileName, sideTableFolder());
    view.setMessage(finishedMessage(result));
    reportRebuild(fileName, result);
    {
        QMutexLocker lock(&outcomesMutex);
        // The key is built the same way as in lastRebuildOutcome, so the two find the same entry.
        outcomes().insert(platform::db::tableFileKey(fileName), result);
    }
    return result.success;
}

std::optional<RebuildOutcome> lastRebuildOutcome(const QString& fileName) {
    QMutexLocker lock(&outcomesMutex);
    const auto it = outcomes().constFind(platform::db::tableFileKey(fileName));
    if (it == outcomes().constEnd())
        return std::nullopt;
    // Returns a copy taken under the lock, so the caller can keep it after the mutex is released.
    return *it;
}

QString notOpenedMessage(const QString& fileName, const QString& reason) {
    const QString table = QFileInfo(fileName).fileName();
    // "\r" separates lines in the box text. When no outcome is kept for the file, only the reason
    // and the closing advice are shown.
    QString text =
        QStringLiteral("The table %1 could not be opened, even after it was rebuilt.\r\rReason: %2")
            .arg(table, reason);
    if (const std::optional<RebuildOutcome> result = lastRebuildOutcome(fileName)) {
        if (!result->success) {
            text += QStringLiteral("\r\rThe rebuild was not successful: %1\rThe file is as it was.")
                        .arg(result->problem);
        } else {
            text += QStringLiteral("\r\rThe rebuild kept %1 row(s)").arg(result->rowsKept);
            if (result->rowsMoved > 0)
                text += QStringLiteral("; %1 row(s) that broke the key are in %2")
                            .arg(result->rowsMoved)
                            .arg(result->sideTables.join(QStringLiteral(", ")));
            if (result->rowsLost > 0 || result->lossUnknown)
                text += QStringLiteral("; %1 could not be read").arg(lostRows(*result));
            text += QStringLiteral(".\rThe old file is kept as %1.").arg(result->backupPath);
        }
    }
    return text + QStringLiteral("\r\rThe table stays closed. Restore it from a backup, then start the "
                                 "program again.");
}

namespace {

// Stands in for the form when no window can be shown, so DoRebuild and StatusWindow run the same
// calls either way.
struct NoView : TableUtilityView {
    void ClearDisplay() override {}
    void ShowTableInfo(const QString&, const TableProps*) override {}
    void setProgress(Phase, int) override {}
    void setMessage(const QString&) override {}
};

} // namespace

// Exactly one of form_ and none_ is set, so view() always has something to return.
StatusWindow::StatusWindow(const QString& caption, const QString& fileName, TBDEUtil& util, bool hidden) {
    if (platform::ui::canShowWindows()) {
        form_ = std::make_unique<TFRM_TableUtility>();
        form_->setWindowTitle(caption);
    } else {
        none_ = std::make_unique<NoView>();
    }
    view().ClearDisplay();
    // When the header cannot be read, a null pointer is passed and every value line is hidden.
    const bool haveProps = util.GetTableProps(fileName);
    view().ShowTableInfo(fileName, haveProps ? &util.props() : nullptr);
    // A hidden form is still built and receives progress; it is just never shown.
    if (form_ && !hidden)
        form_->show();
    // Lets the window paint before the caller's blocking rebuild starts.
    platform::ui::ProcessMessages();
}

StatusWindow::~StatusWindow() = default;

TableUtilityView& StatusWindow::view() {
    if (form_)
        return *form_;
    return *none_;
}

// The TBDEUtil and the window live only for this call, so each rebuild starts with fresh
// properties and progress.
bool RebuildTable(const QString& fileName, bool hidden) {
    TBDEUtil util;
    StatusWindow window(QStringLiteral("Rebuild database table"), fileName, util, hidden);
    const bool rebuilt = DoRebuild(util, fileName, window.view());
    platform::ui::ProcessMessages();
    // Hidden or shown, the result stays readable for a while before the work goes on; not when the program
    // is asked to end.
    if (!platform::os::terminationRequested())
        platform::time::pause(kRebuildPauseMs);
    // Reports the success of the rebuild only. The outcome details stay available through
    // lastRebuildOutcome.
    return rebuilt;
}

} // namespace ventrix::tableutility
