#pragma once

#include <vector>

class TFormulData;

// Each of Docs in turn relinks its linked documents (TFormulData::RelinkLinkedDatas), and the
// chains end as those calls, one after the other, leave them; at the cost of one chain a
// document, not of one for each document of the chain.
void RelinkEachLinkedDatas(const std::vector<TFormulData*>& Docs);
