#pragma once
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QString>

class QButtonGroup;
class QBoxLayout;
class QWidget;

namespace vz::ui {

// Small builders that keep the pages alike: every control gets its given name as objectName.
// An empty page of `PageInstal`; the caller gives it its layout.
QWidget* pageFrame(const char* name);
QLabel* label(const char* name, const QString& text, QWidget* parent = nullptr);
QLabel* caption(const QString& text, QWidget* parent = nullptr);       // unnamed caption text
QLabel* pageTitle(const QString& text, const char* name = nullptr);     // large heading of a page
QLabel* hint(const QString& text);                                      // smaller explaining line
QPushButton* button(const char* name, const QString& text, QWidget* parent = nullptr);
// The main action of a page, drawn in the accent colour.
QPushButton* primaryButton(const char* name, const QString& text, QWidget* parent = nullptr);
// A row of buttons aligned to the right, as at the bottom of a wizard page.
QBoxLayout* buttonRow(std::initializer_list<QWidget*> left, std::initializer_list<QWidget*> right);

// A radio group with an item index, as the error-mode choice `RG_Hlaseni`.
class RadioGroup : public QGroupBox {
    Q_OBJECT
public:
    RadioGroup(const char* name, const QString& title, const QStringList& items, QWidget* parent = nullptr);
    int itemIndex() const;
    void setItemIndex(int index);   // does not emit clicked
signals:
    void clicked(int index);        // the operator chose an item

private:
    QButtonGroup* group_;
};

// A check box the operator cannot change (code still can).
void makeReadOnly(QWidget* checkBox, bool readOnly);

// The look of the windows: one style sheet for the main window and the dialogs.
QString wizardStyleSheet();

}  // namespace vz::ui
