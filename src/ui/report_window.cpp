/*
 * Implements ReportWindow: the constructor lays out a search bar with find, save and close buttons
 * above an HTML browser, and below them a label saying where the report was saved. The HTML is
 * also kept in html_, so save writes exactly the text that was given, not the browser's own export
 * of it. findNext and save are the dialog's own slots; close is QDialog's.
 */
#include "ui/report_window.h"

#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSaveFile>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace vz::ui {

ReportWindow::ReportWindow(const QString& title, const QString& html, const QString& savedAs, BoxLog logBox,
                           QWidget* parent)
    : QDialog(parent), html_(html), logBox_(std::move(logBox)) {
    setObjectName("TFrm_nahled");
    // The window deletes itself when closed, so it must be created with new and no pointer to it
    // may be used after closing.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(title);

    text_ = new QTextBrowser;
    text_->setObjectName("Memo_nahled");
    // Clicking a link does not navigate the browser away from the report.
    text_->setOpenLinks(false);
    text_->setHtml(html);

    search_ = new QLineEdit;
    search_->setObjectName("E_hledat");
    search_->setPlaceholderText("Hledat");
    auto* find = new QPushButton("Hledat");
    find->setObjectName("B_hledat");
    auto* saveButton = new QPushButton("Uložit");
    saveButton->setObjectName("B_ulozit");
    auto* close = new QPushButton("Zavřít");
    close->setObjectName("B_zavrit");
    connect(search_, &QLineEdit::returnPressed, this, &ReportWindow::findNext);
    connect(find, &QPushButton::clicked, this, &ReportWindow::findNext);
    connect(saveButton, &QPushButton::clicked, this, &ReportWindow::save);
    connect(close, &QPushButton::clicked, this, &QDialog::close);

    auto* bar = new QHBoxLayout;
    bar->addWidget(search_, 1);
    bar->addWidget(find);
    bar->addWidget(saveButton);
    bar->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(text_, 1);
    // An empty savedAs means the copy next to the log could not be saved; otherwise the label
    // shows its path.
    auto* saved = new QLabel(savedAs.isEmpty() ? QString("Náhled se nepodařilo uložit vedle logu.")
                                               : "Uloženo do " + savedAs);
    saved->setObjectName("L_ulozeno");
    // The text is selectable so that the path can be copied.
    saved->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(saved);
    resize(900, 650);
}

void ReportWindow::findNext() {
    const QString what = search_->text();
    // An empty search text does nothing.
    if (what.isEmpty()) return;
    // From the cursor on; at the end the search starts again from the top.
    if (!text_->find(what)) {
        text_->moveCursor(QTextCursor::Start);
        // When even the search from the top finds nothing, nothing is selected and no message is
        // shown.
        text_->find(what);
    }
}

void ReportWindow::save() {
    const QString file = QFileDialog::getSaveFileName(this, "Uložit náhled", QString(), "HTML (*.html)");
    // A cancelled dialog returns an empty name, and nothing is written.
    if (file.isEmpty()) return;
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // save leaves any existing file intact.
    QSaveFile out(file);
    const QByteArray content = html_.toUtf8();
    // The checks run in order: a failed open skips the write, a short write counts as a failure,
    // and commit comes last.
    if (!out.open(QIODevice::WriteOnly) || out.write(content) != content.size() || !out.commit()) {
        const QString told = "Soubor " + file + " nelze uložit: " + out.errorString();
        // The failure is logged before the modal box is shown, and only when a logger was given.
        if (logBox_) logBox_(windowTitle().toStdString(), told.toStdString());
        QMessageBox::warning(this, windowTitle(), told);
    }
}

}  // namespace vz::ui
