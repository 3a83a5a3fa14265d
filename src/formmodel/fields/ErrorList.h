#pragma once

#include "formmodel/fields/MessageKind.h"

#include <QString>
#include <QVariantList>

#include <functional>
#include <memory>
#include <vector>

// The messages of one document or one field: what calculations, checks and the data
// reader found, each with a kind and an optional tag. Findings are collected here, never
// thrown. The kinds: TMessageKind.
struct TErrorRec {
    QString Text;
    TMessageKind Kind = TMessageKind::Notice;
    QString Tag;
};

class TErrorList {
public:
    // The index of the message; an existing message with the same text (letter case
    // counting) and kind is found instead of added, and keeps its tag.
    int Add(const QString& Text, TMessageKind Kind, const QString& Tag = QString());
    // Removes the messages whose tag equals Tag (letter case ignored); all for an empty Tag.
    void Clear(const QString& Tag = QString());
    // Removes the message the last Add added or found; nothing when there is none.
    void RemoveLast();

    int Count() const { return m_items ? int(m_items->List.size()) : 0; }
    QString GetText(int Index) const;
    TMessageKind GetKind(int Index) const;
    QString GetTag(int Index) const;
    bool HasKind(TMessageKind Kind) const;
    // 1 + the index of the message the last Add added or found; 0 when none.
    int LastIndex() const { return m_items ? m_items->LastIndex : 0; }

private:
    // made with the first message: most fields of a document never get one
    struct TItems {
        std::vector<std::unique_ptr<TErrorRec>> List;
        int LastIndex = 0;
    };
    std::unique_ptr<TItems> m_items;
    const std::vector<std::unique_ptr<TErrorRec>>& items() const
    {
        static const std::vector<std::unique_ptr<TErrorRec>> none;
        return m_items ? m_items->List : none;
    }
};

// The error panel's jump procedure "FormulErrProc": it hands its arguments to the
// program-wide error-jump hook, which the document window installs at start-up. Objects
// holds the field or document the message belongs to and the object that raised it.
using TErrorJumpHook = std::function<void(void* Sender, const QString& Text, bool Flag, const QVariantList& Objects)>;
// Installs Hook (an empty one jumps nowhere); returns the previous one.
TErrorJumpHook SetErrorJumpHook(TErrorJumpHook Hook);
void FormulErrProc(void* Sender, const QString& Text, bool Flag, const QVariantList& Objects);
