#pragma once

#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class TFormulData;

using TIntegers = QList<int>;

// One document chosen for a declaration set: its alias in the set, the definition symbol to
// load and the indexes (into the same list) of the main returns it is an attachment of.
struct TRDocumentList {
    QString Alias;
    QString Symbol;
    TIntegers MainIndexes;
    // The opened document, not owned; null until the receiver stores it.
    TFormulData* Document = nullptr;
};

// The forms of a declaration set in their order: the wizard fills one on acceptance and
// the set window applies one. Indexes stay stable until Clear.
class TDocumentList {
public:
    int Add(const QString& Alias, const QString& Symbol, const TIntegers& MainIndexes = {});
    // A copy of Item's alias, symbol and main indexes (not its document); -1 for null.
    int AddItem(const TRDocumentList* Item);
    void Assign(const TDocumentList* Source);
    void Clear() { m_items.clear(); }
    int Count() const { return static_cast<int>(m_items.size()); }
    TRDocumentList* GetItem(int Index) const { return m_items.at(Index).get(); }
    QString GetAlias(int Index) const { return GetItem(Index)->Alias; }
    QString GetSymbol(int Index) const { return GetItem(Index)->Symbol; }
    int MainCount(int Index) const { return static_cast<int>(GetItem(Index)->MainIndexes.size()); }
    // -1 when J is past the end.
    int GetMainIndex(int Index, int J) const;
    // The first index at or after StartIndex with exactly this alias (letter case counts).
    int IndexOfAlias(const QString& Alias, int StartIndex = 0) const;
    TFormulData* GetDocument(int Index) const { return GetItem(Index)->Document; }
    TFormulData* GetDocumentOrNil(int Index) const { return Index < 0 ? nullptr : GetDocument(Index); }
    void SetDocument(int Index, TFormulData* Document) { GetItem(Index)->Document = Document; }

private:
    std::vector<std::unique_ptr<TRDocumentList>> m_items;
};

// The caption that names a document of a set by its role ("PIT-37 żony", "trzeci PIT/O"),
// before " do: " and the main documents; none for an alias no rule knows. Joint for
// situations 3 and 6, Separate for 4 and 5.
std::optional<QString> RoleCaption(const QString& Alias, bool Joint, bool Separate);
// The most copies a set holds of the documents of an alias pattern with "%n" ("PITB_Z%n": 5),
// as the returns count them; 0 for a single alias, -1 for a pattern no rule knows.
int RoleCopiesMax(const QString& Pattern);
// Sets the document's short caption by its role (and the variable "ShortUserCaption");
// a document whose alias no rule knows keeps its caption.
void SetRoleShortCaption(TFormulData* Data, bool Joint, bool Separate);
