#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// A field's hint entries (TFormulField::AddDescription): GroupNo left-padded to 3 characters
// with blanks (a description) or zeros, ParagraphNo and the number of entries before it
// left-padded with zeros to 3 characters, and Text. Appends the entry of Text to Entries
// unless Entries holds Text in the same group and paragraph; true when it appended.
bool AddDescriptionEntry(QStringList& Entries, const QString& Text, const QString& ParagraphNo, const QString& GroupNo,
                         bool IsDescription);

// One describing text as the definition's element gives it to a field.
struct TFieldDescription {
    QString Text, ParagraphNo, GroupNo;
    bool IsDescription = false;

    bool operator==(const TFieldDescription&) const = default;
};
using TFieldDescriptions = QList<TFieldDescription>;

// The entries these texts make when given one after another to a field without entries, kept
// once for the whole run as InternDescriptions keeps its lists. Only the texts are kept until
// the entries are first read (MadeDescriptions): a form's definition gives thousands of texts,
// and a run without windows never reads them. nullptr for no texts.
const QStringList* InternDescriptionTexts(const TFieldDescriptions& Texts);
// The entries of a list from InternDescriptions or InternDescriptionTexts, made now when they
// were kept as texts.
const QStringList& MadeDescriptions(const QStringList& Entries);
