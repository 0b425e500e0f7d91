/*
 * Gives widgets the names and descriptions a screen reader announces. Spoken cleans captions, and
 * NameByLabel names an input after its label. SpeakWithCaption stores a caption and an optional
 * file label as dynamic properties, which RefreshSpoken reads to build "caption: text" names. A
 * file label keeps its owner in a property, so refreshing the file label refreshes the owner as
 * well. SpeakMessage puts a message box's text on the box and on every button.
 */
#include "ui/common/spoken.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>

#include "ui/common/name_label.h"

namespace zx917::ui {

namespace {

// These property names are the only link between a value, its caption and its file label.
constexpr const char* kCaption = "zx917SpokenCaption";
constexpr const char* kFile = "zx917SpokenFile";
constexpr const char* kOwner = "zx917SpokenOwner";

// The whole text of a value: a name label's whole name, not what its box shows of it.
QString shown(const QLabel* label) {
    // A NameLabel may show its name shrunk, split or elided, so its stored whole name is read
    // instead.
    if (const auto* name = dynamic_cast<const NameLabel*>(label)) return name->name().trimmed();
    return label->text().simplified();
}

}  // namespace

QString Spoken(const QString& caption) {
    QString s = caption;
    // "&&" is parked on a private-use character while the mnemonic "&" marks are removed, so "Save
    // && E&xit:" becomes "Save & Exit".
    s.replace("&&", QChar(0xE000)).remove('&').replace(QChar(0xE000), "&");
    s = s.simplified();
    while (s.endsWith(':')) s.chop(1);
    return s.trimmed();
}

void NameByLabel(QLabel* label, QWidget* box) {
    label->setBuddy(box);
    const QString name = Spoken(label->text());
    box->setAccessibleName(name);
    if (auto* list = qobject_cast<QComboBox*>(box)) {
        list->view()->setAccessibleName(name);
        if (list->lineEdit()) list->lineEdit()->setAccessibleName(name);
    }
}

void SpeakWithCaption(QLabel* value, const QString& caption, QLabel* captionLabel, QLabel* file) {
    if (captionLabel) captionLabel->setBuddy(value);
    value->setProperty(kCaption, Spoken(caption));
    if (file) {
        value->setProperty(kFile, QVariant::fromValue<QObject*>(file));
        file->setProperty(kOwner, QVariant::fromValue<QObject*>(value));
        file->setProperty(kCaption, Spoken(caption) + " file");
        RefreshSpoken(file);
    }
    RefreshSpoken(value);
}

void RefreshSpoken(QLabel* value) {
    const auto name = [](QWidget* w, const QString& said) {
        if (w->accessibleName() != said) w->setAccessibleName(said);  // each change is an event to a screen reader
    };
    // A file label gets its own caption plus its text, then its owner is rebuilt so the owner's
    // bracketed part shows the new file name.
    if (auto* owner = qobject_cast<QLabel*>(value->property(kOwner).value<QObject*>())) {
        name(value, value->property(kCaption).toString() + ": " + shown(value));
        return RefreshSpoken(owner);
    }
    const QString caption = value->property(kCaption).toString();
    if (caption.isEmpty()) return;
    QString said = caption + ": " + shown(value);
    if (auto* file = qobject_cast<QLabel*>(value->property(kFile).value<QObject*>()); file && !shown(file).isEmpty())
        said += " (" + shown(file) + ")";
    name(value, said.trimmed());
}

void SpeakMessage(QMessageBox& box, const QString& detail) {
    QString said = box.text();
    if (!detail.isEmpty()) said += "\n" + detail;
    box.setAccessibleDescription(said);
    for (QAbstractButton* b : box.buttons()) b->setAccessibleDescription(said);
}

}  // namespace zx917::ui
