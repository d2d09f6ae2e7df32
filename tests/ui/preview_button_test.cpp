/*
 * Drives the "Náhled změn" button through the `test::Program` fixture over the fake server. The
 * test primes two query answers, opens the install connection and selects FIRMA; the click runs
 * work on the engine thread, so the test waits for it and then processes events before the preview
 * dialog exists. It then checks the dialog's title, that it is not modal, its text, the saved-file
 * label and the search.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTextBrowser>

#include "ui/widgets.h"
#include "ui/program_fixture.h"

namespace vz {
namespace {

// "Náhled změn", wired as the window wires it, opens the preview of the current database in a
// window of its own, where the operator searches it.
TEST(PreviewButton, OpensThePreviewOfTheCurrentDatabaseInItsOwnWindow) {
    test::Program p;
    // The fake answers queries containing these fragments: the object list of FIRMA returns one
    // object "Stara", and the query on [Stara] returns 12.
    p.server.onQuery("from [FIRMA]..sysobjects as S  where", test::rows({"name", "id"}, {{"Stara", 5}}));
    p.server.onQuery("as n0 from [Stara]", test::rows({"n0"}, {{12}}));
    // Errors go only to the log, so no message box can block the operation.
    p.installer.log.sendErrorsToLogOnly(true);
    p.installer.state.FObnovainstal = true;
    p.installer.state.ADC_INSTAL->setConnectionString("Provider=SQLOLEDB.1;Initial Catalog=ZDATA_INSTALC;Data Source=SRV");
    p.installer.state.ADC_INSTAL->open();
    p.window.setItems("dxListBox", {"FIRMA"});
    p.window.setValue("dxListBox", 0);

    auto* button = p.window.findChild<QAbstractButton*>("B_Nahled");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(ui::withoutMnemonic(button->text()), QString::fromUtf8("Náhled změn"));
    button->click();   // runs on the engine thread
    // Waiting for the engine alone is not enough: the preview is created by a call posted to the
    // window, which runs in `processEvents`.
    p.operations.waitUntilIdle();
    QApplication::processEvents();

    auto* preview = p.window.findChild<QDialog*>("TFrm_nahled");
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->windowTitle(), QString::fromUtf8("Náhled změn databáze FIRMA"));
    EXPECT_FALSE(preview->isModal());
    auto* text = preview->findChild<QTextBrowser*>("Memo_nahled");
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->toPlainText().contains("Stara"));
    EXPECT_TRUE(preview->findChild<QLabel*>("L_ulozeno")->text().contains("vurazavur-nahled-FIRMA-"));

    preview->findChild<QLineEdit*>("E_hledat")->setText("Stara");
    // The search selects the found text in the browser, which is what the cursor check reads.
    preview->findChild<QAbstractButton*>("B_hledat")->click();
    EXPECT_EQ(text->textCursor().selectedText(), "Stara");
    preview->close();
}

}  // namespace
}  // namespace vz
