#pragma once
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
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
// A caption bound to its field: the label names the field for assistive technology, and its
// underlined letter (after "&") moves the focus to the field.
QLabel* fieldCaption(const QString& text, QWidget* field);
// `text` may mark its shortcut letter with "&"; the button keeps that letter when core gives it
// another caption (see withMnemonic).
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

// The shortcut letters of button captions. Core speaks of captions without them: a caption that
// core sets gets the button's letter back (its first occurrence, in either case), and a literal
// "&" stays a literal.
QString withMnemonic(const QString& caption, QChar letter);
QString withoutMnemonic(const QString& text);
QChar mnemonicOf(const QString& text);   // the letter after a single "&", or a null QChar

// An image list box: `chosen` tells that the operator moved to an item, by a click or by the
// keys (arrows, Home, End, page keys, typing), so that keyboard and mouse do the same.
class ImageListBox : public QListWidget {
    Q_OBJECT
public:
    explicit ImageListBox(const char* name, QWidget* parent = nullptr);
signals:
    void chosen();

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

// A check box the operator cannot change (code still can).
void makeReadOnly(QWidget* checkBox, bool readOnly);

// The look of the windows: one style sheet for the main window and the dialogs.
QString wizardStyleSheet();

}  // namespace vz::ui
