#pragma once

#include <QString>

#include <cstddef>
#include <functional>
#include <unordered_map>
#include <vector>

class TFormulData;

// Who is who in a set: the one answer to "which documents belong to this return", for the
// engine, the check of a set's ties and the forms' checks of a couple's returns.
//
// A group is the documents related to each other, directly or through others: tied (MDID) or
// linked (LDID). It is the group the engine finds a document's aliases in
// (TFormulData::RelatedKey): documents of separate groups are separate taxpayers', which see
// nothing of each other. A group's returns are one person's, or a couple's filing apart: a
// return under a spouse's alias ("PIT37_18_M") is the spouse's, any other the taxpayer's, and
// each of the two is a side of the group, a person. An attachment is the person's of the
// return it is tied to.
class TSetPersons {
public:
    // Documents in their order; Attachment tells a document of an attachment's form, which is
    // no return even when tied to nothing (without it, a document tied to nothing and naming no
    // document to be tied to is a return).
    explicit TSetPersons(const std::vector<TFormulData*>& Documents,
                         const std::function<bool(const TFormulData*)>& Attachment = {});

    size_t Count() const { return m_documents.size(); }
    TFormulData* Document(size_t D) const { return m_documents[D]; }
    // The index of Document among the documents; Count() when it is none of them.
    size_t IndexOf(const TFormulData* Document) const;
    bool IsReturn(size_t D) const { return m_isReturn[D]; }
    // A return under a spouse's alias; an attachment of one.
    bool Spouse(size_t D) const { return m_spouse[D]; }
    // D's group, as the index of its first document.
    size_t Group(size_t D) const { return m_group[D]; }
    // D's person: its group and side, alike for the documents of one person.
    size_t Person(size_t D) const { return 2 * m_group[D] + (m_spouse[D] ? 1 : 0); }
    // The returns of D's group, in the documents' order.
    const std::vector<size_t>& GroupReturns(size_t D) const;
    // Whether D's group holds a return of the taxpayer (Spouse false) or of the spouse.
    bool HasSide(size_t D, bool Spouse) const;

    // A spouse's return carries its form's alias with "_M" after it ("PIT37_18_M").
    static bool SpouseAlias(const QString& Alias);
    // Whether Document is tied to no document and names none to be tied to (MDID): a return,
    // unless its form is an attachment's.
    static bool TiedToNone(const TFormulData* Document);
    // The returns of Document's group among Documents (as TiedToNone tells them), without
    // telling the persons of the rest: Document first when it is one, the others in their order.
    static std::vector<TFormulData*> GroupReturnsOf(TFormulData* Document, const std::vector<TFormulData*>& Documents);

private:
    std::vector<TFormulData*> m_documents;
    std::unordered_map<const TFormulData*, size_t> m_index;
    std::vector<bool> m_isReturn, m_spouse;
    std::vector<size_t> m_group;
    // by group: its returns, and which sides they are on (1 the taxpayer's, 2 the spouse's)
    std::unordered_map<size_t, std::vector<size_t>> m_returns;
    std::unordered_map<size_t, int> m_sides;
};
