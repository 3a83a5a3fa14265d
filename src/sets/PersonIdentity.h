#pragma once

#include <QString>
#include <QStringList>

#include <vector>

class TFormulData;

// Whose the returns of a set are, by the identifier typed in them: the PESEL or NIP of position
// 1, and the spouse's of position 2 in a couple's joint PIT-36 or PIT-37. An office makes a new
// client by copying one it has; what the copy keeps of the first client (a link, the whole
// return) makes one person's returns of two persons', or two returns of one person.
struct TIdentityFindings {
    // Returns the links of the set make one person's (linked, directly or through the returns
    // and attachments of their group, on one side of a couple), whose typed identifiers differ:
    // the calculation would write one person's identifier, name and address over the other's.
    // A line for each pair, naming both blocks and both numbers.
    QStringList OtherPersonLinked;
    // Two returns of one form of one person (by the identifier in 1, or in 2 of a joint
    // return), neither of them a correction: two declarations, the income taxed twice. A line
    // for each pair, naming both blocks.
    QStringList OnePersonTwice;
};
// The findings of Documents (the blocks of a data text in their order, read, tied and linked,
// not calculated: the fields hold what the text typed); Ids are the blocks' IDs as typed, in
// the same order, which name the blocks (a document past them by its own ID). An identifier
// is compared with one of its kind only (a PESEL with a PESEL, a NIP with a NIP, blanks and
// dashes aside): a trader's NIP in one return and PESEL in another are one person's.
TIdentityFindings IdentityFindings(const std::vector<TFormulData*>& Documents, const QStringList& Ids);
