/*
 * Supplies the PIT-36 (18) unit with its tables, field hooks and picture of the document set.
 * Pit36Info is the door for most of it: the engine asks by code number and gets the calculation
 * order, the tab order, the sub-fields or the name of the hook for one field. RefreshPit36Context
 * works out which returns and attachments are in the set and take part, and whose role the return
 * is computed in, and stores this in the engine object. The hook names, the PIT/ZG sums and the
 * field links read that stored state, so they are only as fresh as the last refresh.
 * RegisterPIT36_18 hands the whole unit to the engine and has to run before the form can be used.
 */
#include "taxforms/main/PIT36_18.h"

#include "base/QelUtils.h"
#include "base/Seams.h"
#include "formmodel/engine/CalcHelpers.h"
#include "formmodel/document/DataText.h"
#include "formmodel/engine/FormulCalcManager.h"
#include "formmodel/document/FormulData.h"
#include "formmodel/rules/TaxYearRules.h"
#include "taxforms/TaxUnitProtocol.h"
#include "taxforms/TaxUnitShared.h"
#include "taxforms/main/Pit36Rules.h"

#include <QObject>

#include <algorithm>
#include <memory>

namespace {

// ---- tables -----------------------------------------------------------------------------

const std::vector<TRTabPodpol>& SubFieldTable()
{
    // A row holds the position, the number of its sub-field, a label and the caption. Where both
    // numbers agree, as in {137, 137}, the position itself stands among its own sub-fields. Row
    // order matters, because WithFramedSubFields copies it into the tab order: 77 is followed by
    // 378, 379 and 377, not by ascending numbers. The limits quoted in the captions, such as 1335
    // zł, are text only; Pit36EmployeeCostLimit takes its figures from EmployeeCostLimit, so both
    // places need attention when a limit changes.
    static const std::vector<TRTabPodpol> table = {
        {44, 444, QStringLiteral("44"), CaptionLines({QStringLiteral("44a. Koszty uzyskania przychodu z jednego stosunku pracy (jeden PIT-11) max 1335 zł"), ChooseSubFieldLine})},
        {44, 445, QStringLiteral("44"), CaptionLines({QStringLiteral("44b. Koszty uzyskania przychodu z wielu stosunków pracy (wiele PIT-11) max 2002,05 zł"), ChooseSubFieldLine})},
        {44, 446, QStringLiteral("44"), CaptionLines({QStringLiteral("44c. Koszty uzyskania przychodu z jednego stosunku pracy + dojazd z innej"), QStringLiteral("miejscowości (jeden PIT-11) max 1668,72 zł"), ChooseSubFieldLine})},
        {44, 447, QStringLiteral("44"), CaptionLines({QStringLiteral("44d. Koszty uzyskania przychodu z wielu stosunków pracy + dojazd z innej"), QStringLiteral("miejscowości (wiele PIT-11) max 2502,56 zł"), ChooseSubFieldLine})},
        {44, 448, QStringLiteral("44"), CaptionLines({QStringLiteral("44e. Koszty uzyskania przychodu z jednego lub wielu stosunków pracy + dojazd"), QStringLiteral("z innej miejscowości udokumentowany biletami imiennymi"), ChooseSubFieldLine})},
        {44, 449, QStringLiteral("44"), CaptionLines({QStringLiteral("44f. Inne koszty uzyskania przychodu - nielimitowane"), ChooseSubFieldLine})},
        {51, 451, QStringLiteral("51a"), QStringLiteral("51a. Przychód z pozarolniczej działalności gospodarczej")},
        {51, 452, QStringLiteral("51b"), CaptionLines({QStringLiteral("51b. Kwoty zwiększające przychód z tytułu utraty przez podatnika"), QStringLiteral(" prawa do ulg inwestycyjnych, w związku z art.7 ust.19 i 20 ustawy z"), QStringLiteral(" dnia 9 listopada 2000 r. (Dz.U. Nr 104, poz.1104, z późn. zm.)"), QStringLiteral("- jeśli tej kwoty nie wykazano w przychodzie w załączniku PIT/B podatnika")})},
        {55, 355, QStringLiteral("55a"), CaptionLines({QStringLiteral("55a. Suma należnych zaliczek"), QStringLiteral("Uwaga! Zaliczki z najmu i działalności gosp. należy wpisać jako jedną kwotę"), QStringLiteral("w poz.55a lub poz.71 - patrz objaśnienia."), ChooseSubFieldLine})},
        {55, 356, QStringLiteral("55b"), CaptionLines({QStringLiteral("55b. Kwota zaliczek, jeśli podatnik obliczał zaliczkę metodą uproszczoną "), QStringLiteral("lub korzystał w roku podatkowym ze zwolnienia (art.44 ust.7a ustawy)"), ChooseSubFieldLine})},
        {57, 357, QStringLiteral("57a"), CaptionLines({QStringLiteral("57a. Przychód podatnika nieprowadzącego ksiąg"), ChooseSubFieldLine})},
        {57, 358, QStringLiteral("57b"), CaptionLines({QStringLiteral("57b. Przychód podatnika prowadzącego księgi,"), QStringLiteral("w kolumnie tej również należy wykazać kwoty zwiększające przychód z tytułu utraty"), QStringLiteral("przez podatnika prawa do ulg inwestycyjnych, w związku z art.7 ust.19 i 20 ustawy"), QStringLiteral("z dnia 9 listopada 2000 r. (Dz.U. Nr 104, poz. 1104, z późn. zm.)")})},
        {100, 500, QStringLiteral("100a"), CaptionLines({QStringLiteral("100a. Przychód małżonka nieprowadzącego ksiąg"), ChooseSubFieldLine})},
        {100, 501, QStringLiteral("100b"), CaptionLines({QStringLiteral("100b. Przychód małżonka prowadzącego księgi,"), QStringLiteral("w kolumnie tej również należy wykazać kwoty zwiększające przychód z tytułu utraty"), QStringLiteral("przez małżonka prawa do ulg inwestycyjnych, w związku z art.7 ust.19 i 20 ustawy"), QStringLiteral("z dnia 9 listopada 2000 r. (Dz.U. Nr 104, poz. 1104, z późn. zm.)")})},
        {63, 469, QStringLiteral("63"), CaptionLines({QStringLiteral("63g. Koszty uzyskania przychodu - art.13 pkt 2, 4, 6 i 8 ustawy"), QStringLiteral("(np. z PIT-11, PIT-40 z tego tytułu)"), ChooseSubFieldLine})},
        {63, 463, QStringLiteral("63"), CaptionLines({QStringLiteral("63a. Koszty uzyskania przychodu z tytułu JEDNEGO stosunku prawnego - art.13 pkt 5 ustawy"), QStringLiteral("(np. z PIT-11, PIT-40); max 1335 zł"), ChooseSubFieldLine})},
        {63, 464, QStringLiteral("63"), CaptionLines({QStringLiteral("63b. Koszty uzyskania przychodu od więcej niż jednego podmiotu albo od tego samego podmiotu,"), QStringLiteral("ale z tytułu KILKU stosunków prawnych - art.13 pkt 5 ustawy"), QStringLiteral("(np. z PIT-11, PIT-40); max 2002,05 zł"), ChooseSubFieldLine})},
        {63, 465, QStringLiteral("63"), CaptionLines({QStringLiteral("63c. Koszty uzyskania przychodu z tytułu JEDNEGO stosunku prawnego - art.13 pkt 7 ustawy"), QStringLiteral("(np. z PIT-11, PIT-40); max 1335 zł"), ChooseSubFieldLine})},
        {63, 466, QStringLiteral("63"), CaptionLines({QStringLiteral("63d. Koszty uzyskania przychodu od więcej niż jednego podmiotu albo od tego samego podmiotu,"), QStringLiteral("ale z tytułu KILKU stosunków prawnych - art.13 pkt 7 ustawy"), QStringLiteral("(np. z PIT-11, PIT-40); max 2002,05 zł"), ChooseSubFieldLine})},
        {63, 467, QStringLiteral("63"), CaptionLines({QStringLiteral("63e. Koszty uzyskania przychodu z tytułu JEDNEGO stosunku prawnego - art.13 pkt 9 ustawy"), QStringLiteral("(np. z PIT-11, PIT-40); max 1335 zł"), ChooseSubFieldLine})},
        {63, 468, QStringLiteral("63"), CaptionLines({QStringLiteral("63f. Koszty uzyskania przychodu od więcej niż jednego podmiotu albo od tego samego podmiotu, "), QStringLiteral("ale z tytułu KILKU stosunków prawnych - art.13 pkt 9 ustawy"), QStringLiteral("(np. z PIT-11, PIT-40); max 2002,05 zł"), ChooseSubFieldLine})},
        {77, 378, QStringLiteral("77a"), CaptionLines({QStringLiteral("77a. Emerytury - renty zagraniczne nieubruttowione stosownie do art.55 ust.6 ustawy"), QStringLiteral("(prawo do emer. - renty i obowiązek podatkowy istniał w dniu 1 stycznia 1992 r. lub po tym dniu)"), ChooseSubFieldLine})},
        {77, 379, QStringLiteral("77b"), CaptionLines({QStringLiteral("77b. Emerytury - renty zagraniczne, do których nie stosuje się art.55 ust.6 ustawy"), QStringLiteral("(prawo do emer. - renty i obowiązek podatkowy istniały przed dniem 1 stycznia 1992 r.)"), ChooseSubFieldLine})},
        {77, 377, QStringLiteral("77c"), CaptionLines({QStringLiteral("77c. Inne źródła, niewymienione w wierszach od 1 do 7 i w podpolach 77a i 77b"), ChooseSubFieldLine})},
        {87, 487, QStringLiteral("87"), CaptionLines({QStringLiteral("87a. Koszty uzyskania przychodu z jednego stosunku pracy (jeden PIT-11) max 1335 zł"), ChooseSubFieldLine})},
        {87, 488, QStringLiteral("87"), CaptionLines({QStringLiteral("87b. Koszty uzyskania przychodu z wielu stosunków pracy (wiele PIT-11) max 2002,05 zł"), ChooseSubFieldLine})},
        {87, 489, QStringLiteral("87"), CaptionLines({QStringLiteral("87c. Koszty uzyskania przychodu z jednego stosunku pracy + dojazd z innej"), QStringLiteral("miejscowości (jeden PIT-11) max 1668,72 zł"), ChooseSubFieldLine})},
        {87, 490, QStringLiteral("87"), CaptionLines({QStringLiteral("87d. Koszty uzyskania przychodu z wielu stosunków pracy + dojazd z innej"), QStringLiteral("miejscowości (wiele PIT-11) max 2502,56 zł"), ChooseSubFieldLine})},
        {87, 491, QStringLiteral("87"), CaptionLines({QStringLiteral("87e. Koszty uzyskania przychodu z jednego lub wielu stosunków pracy + dojazd"), QStringLiteral("z innej miejscowości udokumentowany biletami imiennymi"), ChooseSubFieldLine})},
        {87, 492, QStringLiteral("87"), CaptionLines({QStringLiteral("87f. Inne koszty nielimitowane uzyskania przychodu"), ChooseSubFieldLine})},
        {94, 394, QStringLiteral("94a"), QStringLiteral("94a. Pozarolnicza działalność gospodarcza")},
        {94, 395, QStringLiteral("94b"), CaptionLines({QStringLiteral("94b. Kwoty zwiększające przychód z tytułu utraty przez małżonka"), QStringLiteral(" prawa do ulg inwestycyjnych, w związku z art.7 ust.19 i 20 ustawy z"), QStringLiteral(" dnia 9 listopada 2000 r. (Dz.U. Nr 104, poz.1104, z późn. zm.)"), QStringLiteral("- jeśli tej kwoty nie wykazano w przychodzie w załączniku PIT/B małżonka")})},
        {98, 398, QStringLiteral("98a"), CaptionLines({QStringLiteral("98a. Suma należnych zaliczek małżonka"), QStringLiteral("Uwaga! Zaliczki z najmu i działalności gosp. należy wpisać jako jedną kwotę"), QStringLiteral("w poz.98a lub poz.114 - patrz objaśnienia."), ChooseSubFieldLine})},
        {98, 399, QStringLiteral("98b"), CaptionLines({QStringLiteral("98b. Kwota zaliczek, jeśli małżonek obliczał zaliczkę metodą uproszczoną "), QStringLiteral("lub korzystał w roku podatkowym ze zwolnienia (art.44 ust.7a ustawy)"), ChooseSubFieldLine})},
        {106, 512, QStringLiteral("106"), CaptionLines({QStringLiteral("106g. Koszty uzyskania przychodu - art.13 pkt 2, 4, 6 i 8 ustawy"), QStringLiteral("(np. z PIT-11, PIT-40 z tego tytułu)"), ChooseSubFieldLine})},
        {106, 506, QStringLiteral("106"), CaptionLines({QStringLiteral("106a. Koszty uzyskania przychodu z tytułu JEDNEGO stosunku prawnego - art.13 pkt 5 ustawy"), QStringLiteral("(np. z PIT-11, PIT-40); max 1335 zł"), ChooseSubFieldLine})},
        {106, 507, QStringLiteral("106"), CaptionLines({QStringLiteral("106b. Koszty uzyskania przychodu od więcej niż jednego podmiotu albo od tego samego podmiotu,"), QStringLiteral("ale z tytułu KILKU stosunków prawnych - art.13 pkt 5 ustawy"), QStringLiteral("(np. z PIT-11, PIT-40); max 2002,05 zł"), ChooseSubFieldLine})},
        {106, 508, QStringLiteral("106"), CaptionLines({QStringLiteral("106c. Koszty uzyskania przychodu z tytułu JEDNEGO stosunku prawnego - art.13 pkt 7 ustawy"), QStringLiteral("(np. z PIT-11, PIT-40); max 1335 zł"), ChooseSubFieldLine})},
        {106, 509, QStringLiteral("106"), CaptionLines({QStringLiteral("106d. Koszty uzyskania przychodu od więcej niż jednego podmiotu albo od tego samego podmiotu,"), QStringLiteral("ale z tytułu KILKU stosunków prawnych - art.13 pkt 7 ustawy"), QStringLiteral("(np. z PIT-11, PIT-40); max 2002,05 zł"), ChooseSubFieldLine})},
        {106, 510, QStringLiteral("106"), CaptionLines({QStringLiteral("106e. Koszty uzyskania przychodu z tytułu JEDNEGO stosunku prawnego - art.13 pkt 9 ustawy"), QStringLiteral("(np. z PIT-11, PIT-40); max 1335 zł"), ChooseSubFieldLine})},
        {106, 511, QStringLiteral("106"), CaptionLines({QStringLiteral("106f. Koszty uzyskania przychodu od więcej niż jednego podmiotu albo od tego samego podmiotu, "), QStringLiteral("ale z tytułu KILKU stosunków prawnych - art.13 pkt 9 ustawy"), QStringLiteral("(np. z PIT-11, PIT-40); max 2002,05 zł"), ChooseSubFieldLine})},
        {120, 421, QStringLiteral("120a"), CaptionLines({QStringLiteral("120a. Emerytury - renty zagraniczne nieubruttowione stosownie do art.55 ust.6 ustawy"), QStringLiteral("(prawo do emer. - renty i obowiązek podatkowy istniał w dniu 1 stycznia 1992 r. lub po tym dniu)"), ChooseSubFieldLine})},
        {120, 422, QStringLiteral("120b"), CaptionLines({QStringLiteral("120b. Emerytury - renty zagraniczne, do których nie stosuje się art.55 ust.6 ustawy"), QStringLiteral("(prawo do emer. - renty i obowiązek podatkowy istniały przed dniem 1 stycznia 1992 r.)"), ChooseSubFieldLine})},
        {120, 420, QStringLiteral("120c"), CaptionLines({QStringLiteral("120c. Inne źródła, niewymienione w wierszach od 1 do 7 i w podpolach 120a i 120b"), ChooseSubFieldLine})},
        {137, 337, QStringLiteral("137a"), QStringLiteral("137a. Składki na ubezpieczenia społeczne podatnika")},
        {137, 137, QStringLiteral("137"), QStringLiteral("137. Składki na ubezpieczenia społeczne podatnika - w wysokości nieprzekraczającej dochodu")},
        {138, 338, QStringLiteral("138a"), QStringLiteral("138a. Składki na ubezpieczenia społeczne małżonka")},
        {138, 138, QStringLiteral("138"), QStringLiteral("138. Składki na ubezpieczenia społeczne małżonka - w wysokości nieprzekraczającej dochodu")},
        {145, 145, QStringLiteral("145"), QStringLiteral("145. Odsetki od kredytu (pożyczki) mieszkaniowego")},
        {145, 345, QStringLiteral("145a"), QStringLiteral("145a. Odsetki od kredytu (pożyczki) mieszkaniowego przypadające na podatnika")},
        {145, 346, QStringLiteral("145b"), QStringLiteral("145b. Odsetki od kredytu (pożyczki) mieszkaniowego przypadające na małżonka")},
        {149, 149, QStringLiteral("149"), QStringLiteral("149. Wydatki mieszkaniowe do odliczenia w roku podatkowym")},
        {149, 349, QStringLiteral("149a"), QStringLiteral("149a. Wydatki mieszkaniowe przypadające na podatnika do odliczenia w roku podatkowym")},
        {149, 350, QStringLiteral("149b"), QStringLiteral("149b. Wydatki mieszkaniowe przypadające na małżonka do odliczenia w roku podatkowym")},
        {153, 453, QStringLiteral("153a"), QStringLiteral("153a. Utrata prawa podatnika do odliczeń z pozarolniczej działalności gospodarczej")},
        {153, 753, QStringLiteral("153b"), QStringLiteral("153b. Utrata prawa podatnika do odliczeń z działów specjalnych produkcji rolnej")},
        {153, 853, QStringLiteral("153c"), CaptionLines({QStringLiteral("153c. Utrata prawa podatnika do zwolnienia z "), QStringLiteral("pozarolniczej dział. gosp. - na podst. przepisów wykonawczych do "), QStringLiteral("ustawy z dnia 20 października 1994 r. o spec. strefach ekonom.")})},
        {154, 454, QStringLiteral("154a"), QStringLiteral("154a. Utrata prawa małżonka do odliczeń z pozarolniczej działalności gospodarczej")},
        {154, 754, QStringLiteral("154b"), QStringLiteral("154b. Utrata prawa małżonka do odliczeń z działów specjalnych produkcji rolnej")},
        {154, 854, QStringLiteral("154c"), CaptionLines({QStringLiteral("154c. Utrata prawa małżonka do zwolnienia z "), QStringLiteral("pozarolniczej dział. gosp. - na podst. przepisów wykonawczych do "), QStringLiteral("ustawy z dnia 20 października 1994 r. o spec. strefach ekonom.")})},
        {171, 871, QStringLiteral("171a"), QStringLiteral("171a. Dochód podatnika uzyskany za granicą przeliczony na złote")},
        {171, 881, QStringLiteral("171b"), QStringLiteral("171b. Podatek podatnika zapłacony za granicą przeliczony na złote")},
        {171, 171, QStringLiteral("171"), QStringLiteral("171. Podatek podatnika możliwy do odliczenia przeliczony na złote")},
        {172, 872, QStringLiteral("172a"), QStringLiteral("172a. Dochód małżonka uzyskany za granicą przeliczony na złote")},
        {172, 882, QStringLiteral("172b"), QStringLiteral("172b. Podatek małżonka zapłacony za granicą przeliczony na złote")},
        {172, 172, QStringLiteral("172"), QStringLiteral("172. Podatek małżonka możliwy do odliczenia przeliczony na złote")},
        {174, 374, QStringLiteral("174a"), CaptionLines({QStringLiteral("174a. Składki na ubezpieczenie zdrowotne podatnika "), QStringLiteral("Kwota składek na ubezpieczenie zdrowotne podatnika, o które zmniejsza się podatek, "), QStringLiteral("nie może przekroczyć 7,75% podstawy wymiaru tych składek.")})},
        {174, 174, QStringLiteral("174"), QStringLiteral("174. Składki na ubezpieczenie zdrowotne podatnika - w wysokości nieprzekraczającej podatku")},
        {175, 375, QStringLiteral("175a"), CaptionLines({QStringLiteral("175a. Składki na ubezpieczenie zdrowotne małżonka"), QStringLiteral("Kwota składek na ubezpieczenie zdrowotne małżonka, o które zmniejsza się podatek, "), QStringLiteral("nie może przekroczyć 7,75% podstawy wymiaru tych składek.")})},
        {175, 175, QStringLiteral("175"), QStringLiteral("175. Składki na ubezpieczenie zdrowotne małżonka - w wysokości nieprzekraczającej podatku")},
        {191, 791, QStringLiteral("191a"), CaptionLines({QStringLiteral("191a. Zryczałtowany podatek dochodowy podatnika, o którym mowa w art.29, 30 i 30a (Z WYJĄTKIEM art.30a ust.1 pkt 1-3) ustawy,"), QStringLiteral("jeżeli podatek ten nie został pobrany przez płatnika,"), QStringLiteral("z wyjątkiem podatku wykazanego w poz.193, 195, 197 oraz w części L"), QStringLiteral("(po zaokrągleniu do pełnych złotych)")})},
        {191, 651, QStringLiteral("191b"), CaptionLines({QStringLiteral("191b. Zryczałtowany podatek dochodowy podatnika, o którym mowa w art.30a ust.1 pkt 1-3 ustawy,"), QStringLiteral("jeżeli podatek ten nie został pobrany przez płatnika,"), QStringLiteral("z wyjątkiem podatku wykazanego w poz.193, 195, 197 oraz w części L"), QStringLiteral("(w zł i gr - zgodnie z przypisem \"4)\")")})},
        {192, 792, QStringLiteral("192a"), CaptionLines({QStringLiteral("192a. Zryczałtowany podatek dochodowy małżonka, o którym mowa w art.29, 30 i 30a (Z WYJĄTKIEM art.30a ust.1 pkt 1-3) ustawy,"), QStringLiteral("jeżeli podatek ten nie został pobrany przez płatnika,"), QStringLiteral("z wyjątkiem podatku wykazanego w poz.194, 196, 198 oraz w części L"), QStringLiteral("(po zaokrągleniu do pełnych złotych)")})},
        {192, 652, QStringLiteral("192b"), CaptionLines({QStringLiteral("192b. Zryczałtowany podatek dochodowy małżonka, o którym mowa w art.30a ust.1 pkt 1-3 ustawy,"), QStringLiteral("jeżeli podatek ten nie został pobrany przez płatnika,"), QStringLiteral("z wyjątkiem podatku wykazanego w poz.194, 196, 198 oraz w części L"), QStringLiteral("(w zł i gr - zgodnie z przypisem \"4)\")")})},
        {193, 793, QStringLiteral("193a"), CaptionLines({QStringLiteral("193a. Zryczałtowany podatek podatnika obliczony od przychodów (dochodów), o których mowa w art.30a ust.1 pkt 1-5 (Z WYJĄTKIEM art.30a ust.1 pkt 1-3) ustawy,"), QStringLiteral("uzyskanych poza granicami Rzeczypospolitej Polskiej")})},
        {193, 653, QStringLiteral("193b"), CaptionLines({QStringLiteral("193b. Zryczałtowany podatek podatnika obliczony od przychodów (dochodów), o których mowa w art.30a ust.1 pkt 1-3 ustawy,"), QStringLiteral("uzyskanych poza granicami Rzeczypospolitej Polskiej")})},
        {194, 794, QStringLiteral("194a"), CaptionLines({QStringLiteral("194a. Zryczałtowany podatek małżonka obliczony od przychodów (dochodów), o których mowa w art.30a ust.1 pkt 1-5 (Z WYJĄTKIEM art.30a ust.1 pkt 1-3) ustawy,"), QStringLiteral("uzyskanych poza granicami Rzeczypospolitej Polskiej")})},
        {194, 654, QStringLiteral("194b"), CaptionLines({QStringLiteral("194b. Zryczałtowany podatek małżonka obliczony od przychodów (dochodów), o których mowa w art.30a ust.1 pkt 1-3 ustawy,"), QStringLiteral("uzyskanych poza granicami Rzeczypospolitej Polskiej")})},
        {195, 795, QStringLiteral("195a"), CaptionLines({QStringLiteral("195a. Podatek podatnika zapłacony za granicą, o którym mowa w art.30a ust.9 ustawy (przeliczony na złote)"), QStringLiteral("dotyczący przychodów (dochodów) INNYCH NIŻ wymienione w art.30a ust.1 pkt 1-3 ustawy")})},
        {195, 655, QStringLiteral("195b"), CaptionLines({QStringLiteral("195b. Podatek podatnika zapłacony za granicą, o którym mowa w art.30a ust.9 ustawy (przeliczony na złote)"), QStringLiteral("dotyczący przychodów (dochodów) wymienionych w art.30a ust.1 pkt 1-3 ustawy")})},
        {196, 796, QStringLiteral("196a"), CaptionLines({QStringLiteral("196a. Podatek małżonka zapłacony za granicą, o którym mowa w art.30a ust.9 ustawy (przeliczony na złote)"), QStringLiteral("dotyczący przychodów (dochodów) INNYCH NIŻ wymienione w art.30a ust.1 pkt 1-3 ustawy")})},
        {196, 656, QStringLiteral("196b"), CaptionLines({QStringLiteral("196b. Podatek małżonka zapłacony za granicą, o którym mowa w art.30a ust.9 ustawy (przeliczony na złote)"), QStringLiteral("dotyczący przychodów (dochodów) wymienionych w art.30a ust.1 pkt 1-3 ustawy")})},
        {197, 797, QStringLiteral("197a"), CaptionLines({QStringLiteral("197a. Podatek podatnika zapłacony za granicą, o którym mowa w art.30a ust.10 ustawy (przeliczony na złote)"), QStringLiteral("dotyczący przychodów (dochodów) INNYCH NIŻ wymienione w art.30a ust.1 pkt 1-3 ustawy")})},
        {197, 657, QStringLiteral("197b"), CaptionLines({QStringLiteral("197b. Podatek podatnika zapłacony za granicą, o którym mowa w art.30a ust.10 ustawy (przeliczony na złote)"), QStringLiteral("dotyczący przychodów (dochodów) wymienionych w art.30a ust.1 pkt 1-3 ustawy")})},
        {198, 798, QStringLiteral("198a"), CaptionLines({QStringLiteral("198a. Podatek małżonka zapłacony za granicą, o którym mowa w art.30a ust.10 ustawy (przeliczony na złote)"), QStringLiteral("dotyczący przychodów (dochodów) INNYCH NIŻ wymienione w art.30a ust.1 pkt 1-3 ustawy")})},
        {198, 658, QStringLiteral("198b"), CaptionLines({QStringLiteral("198b. Podatek małżonka zapłacony za granicą, o którym mowa w art.30a ust.10 ustawy (przeliczony na złote)"), QStringLiteral("dotyczący przychodów (dochodów) wymienionych w art.30a ust.1 pkt 1-3 ustawy")})},
        {302, 302, QStringLiteral("302"), CaptionLines({QStringLiteral("302. Numer KRS Organizacji Pożytku Publicznego"), QStringLiteral("Numer KRS jest widoczny w formularzu, gdy wystąpi kwota 1% podatku.")})},
        {302, 702, QStringLiteral("302a"), CaptionLines({QStringLiteral("302a. Nazwa Organizacji Pożytku Publicznego"), QStringLiteral("To jest pole informacyjne i może pozostać niewypełnione.")})},
        {303, 803, QStringLiteral("303a"), CaptionLines({QStringLiteral("303a. Maksymalna kwota jaką podatnik (i małżonek) chce przekazać dla OPP "), QStringLiteral("(wypełnić w przypadku wnioskowania niższej kwoty niż limit 1% podatku)")})},
        {303, 303, QStringLiteral("303"), QStringLiteral("303. Wnioskowana kwota dla OPP (do 1% podatku)")},
    };
    return table;
}

const std::vector<TFieldRange>& CalcOrderTable()
{
    // The sequence is not numeric, because a position that is derived from others has to follow
    // them: 451 and 452 come before 51, 355 and 356 before 55, 337 before 137. The numbers 500
    // above 43-79 and 86-122 likewise precede those positions. Positions 145 and 149 run the other
    // way and stand before 345-346 and 349-350. Both ends of a range are included, so {62, 62} is
    // the single position 62. A new sub-field has to be placed here by hand, on the proper side of
    // its position.
    static const std::vector<TFieldRange> ranges = {{1, 42}, {411, 412}, {413, 414}, {543, 579}, {444, 449}, {43, 47}, {48, 50}, {451, 452}, {51, 54}, {355, 356}, {55, 56}, {357, 358}, {57, 61}, {62, 62}, {463, 469}, {63, 76}, {378, 379}, {377, 377}, {77, 85}, {586, 622}, {487, 492}, {86, 90}, {91, 93}, {394, 395}, {94, 97}, {398, 399}, {98, 99}, {500, 501}, {100, 104}, {105, 105}, {506, 512}, {106, 119}, {421, 422}, {420, 420}, {120, 128}, {129, 134}, {335, 335}, {135, 136}, {337, 337}, {137, 137}, {338, 338}, {138, 145}, {345, 346}, {146, 149}, {349, 350}, {150, 152}, {453, 453}, {753, 753}, {853, 853}, {153, 153}, {454, 454}, {754, 754}, {854, 854}, {154, 170}, {871, 871}, {881, 881}, {171, 171}, {872, 872}, {882, 882}, {172, 172}, {173, 173}, {374, 374}, {174, 174}, {375, 375}, {175, 190}, {651, 651}, {791, 791}, {191, 191}, {652, 652}, {792, 792}, {192, 192}, {653, 653}, {793, 793}, {193, 193}, {654, 654}, {794, 794}, {194, 194}, {655, 655}, {795, 795}, {195, 195}, {656, 656}, {796, 796}, {196, 196}, {657, 657}, {797, 797}, {197, 197}, {658, 658}, {798, 798}, {198, 198}, {199, 302}, {702, 702}, {306, 306}, {803, 803}, {303, 320}, {351, 351}, {352, 352}, {321, 323}, {404, 407}};
    return ranges;
}

std::vector<quint16> Expand(std::initializer_list<TFieldRange> Ranges)
{
    std::vector<quint16> numbers;
    // Both ends belong to the range: {1, 2}, {5, 7} gives 1, 2, 5, 6, 7. A range whose Last is
    // below First adds nothing. The counter is an int although the results are quint16, so a Last
    // of 65535 would still end the loop instead of wrapping round to 0.
    for (const TFieldRange& range : Ranges)
        for (int n = range.First; n <= range.Last; ++n)
            numbers.push_back(quint16(n));
    return numbers;
}

// The positions typed in the frame of their sub-fields: Tab goes from the position through
// each of its sub-fields, in the order of the sub-field table, before the next position (the
// frame gives a sub-field a tab stop only where the tab order names it; the walk of the page
// passes the sub-fields, which have no box of their own).
std::vector<quint16> WithFramedSubFields(std::vector<quint16> Numbers)
{
    // Just these positions get their sub-fields from the table. Others that have sub-fields, such
    // as 145, 149 and 302, are left out here because the tab lists already name 345-346, 349-350
    // and 702 themselves; adding them to this list as well would put those numbers into the tab
    // order twice.
    static const std::initializer_list<quint16> Framed = {51,  55,  57,  77,  94,  98,  100, 120, 153, 154,
                                                          171, 172, 191, 192, 193, 194, 195, 196, 197, 198};
    std::vector<quint16> numbers;
    for (const quint16 n : Numbers) {
        numbers.push_back(n);
        // The position is already in the result, so its own row is skipped. For 171 the table has
        // the rows 871, 881 and 171, and the output is 171, 871, 881. Without the last test 171
        // would appear a second time at the end.
        if (std::find(Framed.begin(), Framed.end(), n) != Framed.end())
            for (const TRTabPodpol& row : SubFieldTable())
                if (row.Field == n && row.SubField != n)
                    numbers.push_back(row.SubField);
    }
    return numbers;
}

// Joint returns.
const std::vector<quint16>& TabListA()
{
    // Where a position is typed under the number 500 higher, that number stands in its place: 543
    // for 43, 552 for 52, 562 for 62, and on the spouse's side 586 for 86 or 621 for 121. When
    // changing a range, keep the gap for the replaced position, or Tab would stop at both. The
    // sub-fields of the framed positions are not written here, since WithFramedSubFields adds
    // them.
    static const std::vector<quint16> list = WithFramedSubFields(Expand({{1, 2}, {5, 42}, {543, 543}, {44, 51}, {552, 552}, {53, 61}, {562, 562}, {63, 66}, {567, 568}, {69, 71}, {572, 573}, {74, 77}, {578, 578}, {79, 85}, {586, 586}, {87, 94}, {595, 595}, {96, 104}, {605, 605}, {106, 109}, {610, 611}, {112, 114}, {615, 616}, {117, 120}, {621, 621}, {122, 134}, {335, 335}, {135, 145}, {345, 346}, {146, 149}, {349, 350}, {150, 302}, {702, 702}, {303, 320}, {351, 352}, {321, 323}}));
    return list;
}

// Returns of one person.
const std::vector<quint16>& TabListB()
{
    // This is the joint list without the spouse's side: the block 86-128 is gone, and of pairs
    // such as 137/138, 153/154 or 171/172 just the first, the taxpayer's, remains. The numbers 543
    // to 578 replace 43 to 78 in the same way as in TabListA. A field added to one list usually
    // needs a decision for the other one too, because neither is derived from the other.
    static const std::vector<quint16> list = WithFramedSubFields(Expand({{1, 1}, {5, 7}, {9, 23}, {37, 41}, {543, 543}, {44, 51}, {552, 552}, {53, 61}, {562, 562}, {63, 66}, {567, 568}, {69, 71}, {572, 573}, {74, 77}, {578, 578}, {79, 85}, {129, 129}, {131, 131}, {133, 133}, {335, 335}, {135, 135}, {137, 137}, {139, 139}, {141, 141}, {143, 143}, {145, 145}, {345, 346}, {146, 146}, {148, 149}, {349, 350}, {150, 151}, {153, 153}, {155, 155}, {157, 157}, {159, 159}, {161, 161}, {163, 163}, {165, 166}, {168, 171}, {173, 174}, {176, 176}, {178, 178}, {180, 189}, {191, 191}, {193, 193}, {195, 195}, {197, 197}, {199, 199}, {201, 201}, {203, 216}, {229, 240}, {253, 264}, {277, 288}, {301, 302}, {702, 702}, {303, 320}, {351, 352}, {321, 321}, {323, 323}}));
    return list;
}

// Position 6 selects the list. Choices 1 and 4 take the one-person list, and 4 also drops 320, 351
// and 352. Choice 3 takes the joint list without 322. Choice 2, or no choice yet, leaves the full
// joint list, which is why the pointer starts at TabListA.
void AnswerTabOrder(TPolaFormulPIT36_18* E)
{
    std::vector<quint16> excluded;
    const std::vector<quint16>* list = &TabListA();
    if (IsPozInSet(E, 6, {1, 4})) {
        list = &TabListB();
        if (IsPozInSet(E, 6, {4}))
            excluded = {320, 351, 352};
    } else if (IsPozInSet(E, 6, {3})) {
        excluded = {322};
    }
    // With nothing to exclude, the static list goes to the engine directly and no filtered copy is
    // built.
    if (excluded.empty()) {
        E->SetTabOrder(*list);
        return;
    }
    // ExcludeFieldNumbers reports in count how many numbers remain, and the vector is cut to that
    // length before use, so that nothing behind the valid part gets into the tab order.
    std::vector<quint16> kept;
    int count = 0;
    ExcludeFieldNumbers(*list, excluded, kept, count);
    kept.resize(size_t(count));
    E->SetTabOrder(kept);
}

// Gives the name of the hook for field N, or an empty QVariant when the field has none. The names
// are looked up by text, so each one returned here must be spelled exactly like its key in the
// table that Pit36Hooks builds. Sub-fields need cases of their own: 453, 753 and 853 are listed
// beside 153 because a hook on the position does not extend to them here.
QVariant PositionHookName(TPolaFormulPIT36_18* E, quint16 N)
{
    // The offer to copy the address makes sense just for a joint return, so positions 27-36 have a
    // hook only when position 6 holds 2 or 3. The context is refreshed before that choice is read.
    if (N >= 27 && N <= 36) {
        RefreshPit36Context(E);
        return IsPozInSet(E, 6, {2, 3}) ? QVariant(QStringLiteral("CzyAdresMalzonka")) : QVariant();
    }
    switch (N) {
    case 153: case 453: case 753: case 853: return QStringLiteral("PytaniePIT36_UtrataPrawDoOdliczen_pod");
    case 154: case 454: case 754: case 854: return QStringLiteral("PytaniePIT36_UtrataPrawDoOdliczen_mal");
    case 188: return QStringLiteral("PytaniePIT36_SumaWplaconychZaliczek");
    case 302: case 303: case 702: case 803:
        // When the organisation is fixed by the package (OppExclusive), the question is dropped
        // for all four fields of the 1% part, the number and name as well as the two amounts.
        return OppPackage().OppExclusive ? QVariant() : QVariant(QStringLiteral("PytanieOPP"));
    case 304:
        // Two conditions must hold: the package carries a text for the specific purpose, and
        // position 303 has an amount above zero. With 303 empty or 0 the field has no hook.
        if (!OppPackage().SpecificPurposeText.isEmpty() && IsPositive(GetPozAmount(E, 303)))
            return QStringLiteral("InfoCelSzczegolowyProc");
        return QVariant();
    case 444: return QStringLiteral("InfoPIT36_KosztySP_pod");
    case 463: case 469: return QStringLiteral("InfoPIT36_KosztyDzialOsob_pod");
    case 487: return QStringLiteral("InfoPIT36_KosztySP_mal");
    case 506: case 512: return QStringLiteral("InfoPIT36_KosztyDzialOsob_mal");
    default: return QVariant();
    }
}

// Puts the PIT/ZG notice on top of the answer of PositionHookName. If the attachment of the person
// concerned is active, InfoZG replaces whatever hook the field had: 444 normally shows the note on
// employment costs, but with an active PIT/ZG it announces the carried amounts instead. 463 is not
// in the list and keeps its own note. The two lists mirror each other, so a taxpayer field added
// to the first normally has a spouse's counterpart in the second.
QVariant FieldHookName(TPolaFormulPIT36_18* E, quint16 N)
{
    // amounts the PIT/ZG brings in are announced instead
    static const std::initializer_list<int> TaxpayerZG = {43, 44, 51, 52, 62, 63, 67, 68, 72,
                                                          73, 77, 78, 377, 378, 379, 444, 451, 469};
    static const std::initializer_list<int> SpouseZG = {86, 87, 94, 95, 105, 106, 110, 111, 115,
                                                        116, 120, 121, 394, 420, 421, 422, 487, 512};
    const auto among = [N](std::initializer_list<int> List) {
        return std::find(List.begin(), List.end(), int(N)) != List.end();
    };
    // Asked before the PIT/ZG flags are read, because for 27-36 this call refreshes the context
    // that holds them. For other numbers the flags are used as they stand.
    const QVariant answer = PositionHookName(E, N);
    if ((E->PitZGActive && among(TaxpayerZG)) || (E->SpousePitZGActive && among(SpouseZG)))
        return QStringLiteral("InfoZG");
    return answer;
}

// ---- hooks ------------------------------------------------------------------------------

TPolaFormulPIT36_18* HookEngine(THookQueryProc Query, void* QueryArg, const THookQueryMethod& Method)
{
    // The result is null when the hook was called from something other than a PIT-36 engine,
    // because dynamic_cast then fails. A hook that goes on to write positions has to test for this
    // first.
    return dynamic_cast<TPolaFormulPIT36_18*>(QueryHookContext(Query, QueryArg, Method).Engine);
}

// Asks whether the amount in position N, 153 for the taxpayer or 154 for the spouse, belongs
// wholly to business or special farming income, and records the answer in a marker position. An
// empty marker means that the program's assumption holds; "1" means that the user fills in part G
// personally. Position and person are parameters, so both hooks share one procedure and differ
// only in N and the word put into the question.
void AskUtrataPrawDoOdliczen(TPolaFormulPIT36_18* E, int N, const QString& Who)
{
    const QString caption = QStringLiteral("Obliczenia w części G");
    QString question = QStringLiteral("Przy obliczeniu kwot %s w części G program przyjął,\nże kwota wpisana w poz.")
                       + QString::number(N) + QStringLiteral(" dotyczy\n")
                       + QStringLiteral("w całości przychodu %s z działalności gospodarczej\n")
                       + QStringLiteral("lub działów spec. prod. rolnej.\n\n")
                       + QStringLiteral("Czy sytuacja %s jest faktycznie zgodna z tym założeniem?");
    // QString::replace changes all occurrences, so the single call fills the three places where
    // the person is named.
    question.replace(QStringLiteral("%s"), Who);
    const int answer = UserInterface().MessageBox(question, caption, MB::YESNO | MB::ICONQUESTION | MB::DEFBUTTON3);
    if (!E)
        return;
    // The marker lies 1000 above the position: 1153 for 153 and 1154 for 154.
    const int marker = N + 1000;
    bool recalc = false;
    if (answer == ID::YES) {
        // The old marker is read before it is cleared. If it was already empty, the earlier answer
        // was also yes and nothing has changed, so no recalculation follows. If it held "1", the
        // calculation has to take part G back.
        recalc = !GetPozText(E, marker).isEmpty();
        SetPozText(E, marker, QString());
    } else {
        UserInterface().MessageBox(QStringLiteral("W takim przypadku należy samodzielnie obliczyć kwoty w polach części G."),
                                   caption, MB::OK | MB::ICONINFORMATION);
        // Only the first "no" clears the amounts. Answering "no" again finds the marker set and
        // leaves alone what the user has typed into part G since then. The test must therefore
        // come before the marker is written below.
        if (GetPozText(E, marker).isEmpty()) {
            recalc = true;
            // Steps of two stay in one person's column: from 153 the loop clears 155, 157, 159,
            // 161 and 163, from 154 it clears 156 to 164.
            for (int n = N + 2; n <= N + 10; n += 2)
                SetPozText(E, n, QString());
        }
        SetPozText(E, marker, QStringLiteral("1"));
    }
    // The recalculation comes last, so that it already sees the new marker and the cleared
    // positions.
    if (recalc)
        RecalcWithinCalc(E);
}

void PytaniePIT36_UtrataPrawDoOdliczen_pod(THookQueryProc Query, void* QueryArg, quint16, const THookQueryMethod& Method,
                                           qintptr)
{
    AskUtrataPrawDoOdliczen(HookEngine(Query, QueryArg, Method), 153, QStringLiteral("podatnika"));
}

void PytaniePIT36_UtrataPrawDoOdliczen_mal(THookQueryProc Query, void* QueryArg, quint16, const THookQueryMethod& Method,
                                           qintptr)
{
    AskUtrataPrawDoOdliczen(HookEngine(Query, QueryArg, Method), 154, QStringLiteral("małżonka"));
}

// Offers to copy the advances due from position 185 into 188, the advances actually paid. "Yes"
// copies the amount and recalculates, "no" explains where the figure has to come from, and
// "cancel" ends without a further message. Nothing is written unless the answer is yes, so an
// amount typed into 188 earlier survives the other two.
void PytaniePIT36_SumaWplaconychZaliczek(THookQueryProc Query, void* QueryArg, quint16, const THookQueryMethod& Method,
                                         qintptr)
{
    const int answer = UserInterface().MessageBox(
        QStringLiteral("Czy kwota zaliczek FAKTYCZNIE ZAPŁACONYCH i pobranych przez płatników jest równa kwocie "
                       "zaliczek NALEŻNYCH?\nJeśli tak, to do poz.188 można przenieść kwotę z poz.185.\n\n")
            + QStringLiteral("Czy przenieść tę kwotę?"),
        QStringLiteral("Kwota w poz.188"), MB::YESNOCANCEL | MB::ICONQUESTION | MB::DEFBUTTON3);
    const QString info = QStringLiteral("Informacja");
    if (answer == ID::YES) {
        TPolaFormulPIT36_18* E = HookEngine(Query, QueryArg, Method);
        if (!E)
            return;
        // The amount passes through RoundCalcValue before it is stored, so 188 may differ from the
        // exact content of 185 by the rounding.
        const long double whole = RoundCalcValue(E, 0, false, GetPozAmount(E, 185).toExtended(), 1);
        SetPozAmount(E, 188, Currency::fromExtended(whole));
        // Setting the position does not by itself bring the dependent ones up to date in this
        // hook, so a recalculation is asked for before the user is told that the amount was moved.
        RecalcWithinCalc(E);
        UserInterface().MessageBox(QStringLiteral("Przeniesiono kwotę z poz.185 do poz.188."), info,
                                   MB::OK | MB::ICONINFORMATION);
    } else if (answer == ID::NO) {
        UserInterface().MessageBox(QStringLiteral("Kwotę w poz.188 należy wpisać na podstawie faktycznie dokonanych "
                                                  "wpłat i dokumentów od płatników."),
                                   info, MB::OK | MB::ICONINFORMATION);
    }
}

void Caution(const QString& Text)
{
    UserInterface().MessageBox(Text, QStringLiteral("UWAGA!"), MB::OK | MB::ICONINFORMATION);
}

void EmploymentCostNote(int N)
{
    // N is 44 for the taxpayer and 87 for the spouse. The limits meant here are the ones in the
    // captions of the sub-field table: 1335 zł for one employment, 2002,05 zł for several, 1668,72
    // zł and 2502,56 zł with commuting. The amount must sit in the matching sub-field because the
    // sub-field, not the amount, tells which limit applies.
    Caution(QStringLiteral("Ze względu na różne limity kosztów ze stosunku pracy, należy zwrócić uwagę, aby kwotę "
                           "kosztów wpisać w odpowiednie podpole poz.")
            + QString::number(N) + QStringLiteral("."));
}

void ActivityCostNote(int N)
{
    // N is 63 or 106. Here the sub-fields are divided by the points of art. 13 and by one or
    // several legal relations, with limits of 1335 zł and 2002,05 zł in the captions; 63g and 106g
    // carry no limit.
    Caution(QStringLiteral("Ze względu na różne limity kosztów z działalności wykonywanej osobiście, o której mowa w "
                           "art.13 ustawy, należy zwrócić uwagę, aby kwotę kosztów wpisać w odpowiednie podpole poz.")
            + QString::number(N) + QStringLiteral("."));
}

void InfoPIT36_KosztySP_pod(THookQueryProc, void*, quint16, const THookQueryMethod&, qintptr)
{
    EmploymentCostNote(44);
}
void InfoPIT36_KosztySP_mal(THookQueryProc, void*, quint16, const THookQueryMethod&, qintptr)
{
    EmploymentCostNote(87);
}
void InfoPIT36_KosztyDzialOsob_pod(THookQueryProc, void*, quint16, const THookQueryMethod&, qintptr)
{
    ActivityCostNote(63);
}
void InfoPIT36_KosztyDzialOsob_mal(THookQueryProc, void*, quint16, const THookQueryMethod&, qintptr)
{
    ActivityCostNote(106);
}

void InfoZG(THookQueryProc, void*, quint16, const THookQueryMethod&, qintptr)
{
    Caution(QStringLiteral("Przychody i koszty z zagranicy rozliczane metodą \n\"odliczenia podatku zapłaconego za "
                           "granicą\"\nsą automatycznie przenoszone z załącznika PIT/ZG dołączonego do zestawu "
                           "formularzy !"));
}

void CzyAdresMalzonka(THookQueryProc Query, void* QueryArg, quint16, const THookQueryMethod& Method, qintptr)
{
    TPolaFormulPIT36_18* E = HookEngine(Query, QueryArg, Method);
    if (!E)
        return;
    // The set may have changed since the field was last asked for its hook, so the context is
    // refreshed before the copy is offered. The refresh analyses the set only if the engine's
    // FullContext flag is on; otherwise the stored context stays in use.
    RefreshPit36Context(E);
    AskCopyAddressToSpouse(E);
}

// ---- set context --------------------------------------------------------------------------

bool Active(TPolaFormulPIT36_18* E, const QString& Alias)
{
    // Position 0 with an empty choice set asks about the form as a whole, not about a choice in
    // one of its positions. The helpers below use this to tell a form that is merely present from
    // one that takes part in the calculation.
    return IsPozInSetOf(E, Alias, 0, TChoiceSet());
}

// The set holds Alias (InSet); the result: it also takes part.
bool InSetActive(TPolaFormulPIT36_18* E, const QString& Alias, bool& InSet)
{
    // InSet is overwritten on every call, so a flag passed here needs no clearing first. Thanks to
    // the short circuit, a form that is not in the set is never asked whether it takes part.
    InSet = HasSetDocumentP(E, Alias);
    return InSet && Active(E, Alias);
}

// The counterpart of InSetActive for attachments: presence is judged by HasSubDocumentP, that is,
// as a sub-document of this return, and not by mere membership of the set.
bool AttachedActive(TPolaFormulPIT36_18* E, const QString& Alias, bool& Attached)
{
    Attached = HasSubDocumentP(E, Alias);
    return Attached && Active(E, Alias);
}

// Copies 1..Last of Pattern attached to this return, counted up to the first one that takes
// no part; copies missing in between are passed over.
int CountCopies(TPolaFormulPIT36_18* E, const QString& Pattern, int Last, bool& Any)
{
    // Any is raised here but never lowered, so the caller has to clear it beforehand; ResetContext
    // does this for PIT/B and PIT/M, Attachments for PIT/ZG. Example: copy 1 takes part, copy 2 is
    // attached but does not, copy 3 does. The loop stops at copy 2 and the result is 1.
    int count = 0;
    // An empty pattern is a normal input: on the spouse's own return there is no other person's
    // attachment to look for, and the count has to be 0.
    if (Pattern.isEmpty())
        return 0;
    for (int n = 1; n <= Last; ++n) {
        bool attached = false;
        const bool active = AttachedActive(E, ExpandAliasNumber(Pattern, n), attached);
        if (!attached)
            continue;
        // Set before the test for taking part, so an attached copy that is switched off still
        // counts as present: Any is then true while the count may be 0.
        Any = true;
        if (!active)
            break;
        ++count;
    }
    return count;
}

// SSE/A and SSE-R/A come as numbered copies: any copy 1-5 of the pattern counts.
void FindNumberedCopy(TPolaFormulPIT36_18* E, const QString& Pattern, bool& Attached, bool& IsActive)
{
    Attached = IsActive = false;
    for (int n = 1; n <= 5; ++n) {
        bool attached = false;
        // The call stands on the left of the || on purpose. On the right it would be skipped once
        // an active copy had been found, and attached would no longer be filled for the later
        // copies.
        IsActive = AttachedActive(E, ExpandAliasNumber(Pattern, n), attached) || IsActive;
        Attached = Attached || attached;
    }
}

// Brings the flags and counts back to "nothing found" before a full analysis. This is needed
// because several later steps set a flag only in one branch: with an active PIT-36L, for instance,
// PIT/Z is not looked up at all, and its flags are false just because they were cleared here. A
// new flag that is set conditionally belongs in this function too.
void ResetContext(TPolaFormulPIT36_18* E)
{
    // The fallback when neither PIT-37 nor PIT-36 of the taxpayer takes part. The spouse's alias
    // has no such fallback and stays empty.
    E->MainAlias = Pit36Symbol;
    E->SpouseMainAlias.clear();
    E->HasPitZ = E->PitZActive = E->HasSpousePitZ = E->SpousePitZActive = false;
    E->HasSseR = E->SseRActive = E->HasSpouseSseR = E->SpouseSseRActive = false;
    E->HasSseA = E->SseAActive = E->HasSerA = E->SerAActive = false;
    E->HasSpouseSseA = E->SpouseSseAActive = E->HasSpouseSerA = E->SpouseSerAActive = false;
    E->HasPitM = E->PitMActive = E->HasSpousePitM = E->SpousePitMActive = false;
    E->PitMCount = E->SpousePitMCount = 0;
    E->Pit28Active = E->SpousePit28Active = false;
    E->HasPitB = E->PitBActive = E->HasSpousePitB = E->SpousePitBActive = false;
    E->PitBCount = E->SpousePitBCount = 0;
    // a flag left from an earlier round would keep the roles from being decided
    E->PitDPActive = E->PitDMActive = false;
}

// Finds the main returns of both persons and picks the alias that stands for each of them. The
// assignments inside the conditions are intended: each stores the flag and tests it at once.
// PIT-28 has aliases of its own and never becomes the main alias.
void MainReturns(TPolaFormulPIT36_18* E)
{
    E->Pit28Alias.clear();
    E->SpousePit28Alias.clear();
    if ((E->Pit28Active = InSetActive(E, QStringLiteral("P28_16A"), E->HasPit28)))
        E->Pit28Alias = QStringLiteral("P28_16A");
    if ((E->SpousePit28Active = InSetActive(E, QStringLiteral("P28_16A_M"), E->HasSpousePit28)))
        E->SpousePit28Alias = QStringLiteral("P28_16A_M");
    // PIT-37 is examined before PIT-36, and the later assignment wins: if both returns take part,
    // MainAlias ends as Pit36Symbol. The same order gives the spouse's PIT-36 precedence, so the
    // two pairs of tests must not be exchanged.
    if ((E->Pit37Active = InSetActive(E, QStringLiteral("PIT37_18"), E->HasPit37)))
        E->MainAlias = QStringLiteral("PIT37_18");
    if ((E->SpousePit37Active = InSetActive(E, QStringLiteral("PIT37_18_M"), E->HasSpousePit37)))
        E->SpouseMainAlias = QStringLiteral("PIT37_18_M");
    // These copies keep the answer by document. FullContext may later exchange SpousePit36Active
    // and SpousePit37Active with the taxpayer's flags when the roles swap, while SpouseFilesPit36
    // and SpouseFilesPit37 stay as found here and serve InitFieldLinks.
    E->SpouseFilesPit37 = E->SpousePit37Active;
    if ((E->Pit36Active = InSetActive(E, Pit36Symbol, E->HasPit36)))
        E->MainAlias = Pit36Symbol;
    if ((E->SpousePit36Active = InSetActive(E, Pit36SpouseAlias, E->HasSpousePit36)))
        E->SpouseMainAlias = Pit36SpouseAlias;
    E->SpouseFilesPit36 = E->SpousePit36Active;
}

// Looks for PIT/D and PIT-2K in two steps: first the common form without a suffix, then the
// personal one, "_P" for the taxpayer or "_M" for the spouse. SpouseRole must already be set, as
// it chooses the suffix. The role is still the one given by the alias, because the swap is decided
// later.
void PitDAndPit2K(TPolaFormulPIT36_18* E)
{
    const QString variant = E->SpouseRole ? QStringLiteral("_M") : QStringLiteral("_P");
    E->PitDAlias = QStringLiteral("PITD");
    E->PitDActive = InSetActive(E, E->PitDAlias, E->HasPitD);
    // The test is for presence, not for taking part. A common PIT/D that is in the set but
    // inactive therefore stops the search, and the personal form is not tried.
    if (!E->HasPitD) {
        const QString alias = E->PitDAlias + variant;
        const bool active = InSetActive(E, alias, E->HasPitD);
        (E->SpouseRole ? E->PitDMActive : E->PitDPActive) = active;
        // PitDActive tells that some PIT/D counts, whichever form it has. The alias changes to the
        // personal one only if that form takes part; otherwise it remains "PITD". The personal
        // flags set above also matter in RolesSwap, where an active personal PIT/D settles the
        // roles at once.
        E->PitDActive = active;
        if (active)
            E->PitDAlias = alias;
    }
    E->Pit2KAlias = QStringLiteral("PIT2K");
    E->Pit2KActive = InSetActive(E, E->Pit2KAlias, E->HasPit2K);
    if (!E->HasPit2K) {
        const QString alias = E->Pit2KAlias + variant;
        E->Pit2KActive = InSetActive(E, alias, E->HasPit2K);
        if (E->Pit2KActive)
            E->Pit2KAlias = alias;
    }
}

// Fills the flags, counts and aliases of the attachments. On the taxpayer's return the plain
// fields describe the taxpayer and the Spouse fields the other person; on the spouse's own return
// the plain fields mostly point at the "_M" documents. It relies on SpouseRole, on the results of
// MainReturns and on the two PIT-36L flags, so these must be set first.
void Attachments(TPolaFormulPIT36_18* E)
{
    const bool spouse = E->SpouseRole;

    E->PitOCount = 0;
    E->PitOPattern = spouse ? QStringLiteral("PITO_M_Z%n") : QStringLiteral("PITO_Z%n");
    E->HasPitO = HasDocument(E, ExpandAliasNumber(E->PitOPattern, 1));
    E->PitOActive = E->HasPitO && Active(E, ExpandAliasNumber(E->PitOPattern, 1));
    // Copy 1 decides: if it is missing or inactive, the count stays 0 and later copies are not
    // looked at. From copy 2 on, the first one that is missing or inactive ends the count. With
    // copies 1, 2 and 4 taking part the result is 2. At most 20 copies are considered.
    if (E->PitOActive) {
        E->PitOCount = 1;
        for (int n = 2; n <= 20; ++n) {
            bool inSet = false;
            if (!InSetActive(E, ExpandAliasNumber(E->PitOPattern, n), inSet))
                break;
            ++E->PitOCount;
        }
    }

    E->PitZGPattern = spouse ? QStringLiteral("PITZG_M_Z%n") : QStringLiteral("PITZG_Z%n");
    E->SpousePitZGPattern = spouse ? QString() : QStringLiteral("PITZG_M_Z%n");
    // ResetContext does not clear these two flags, and CountCopies only ever raises them. Without
    // this line a PIT/ZG removed from the set would go on being reported as present.
    E->HasPitZG = E->HasSpousePitZG = false;
    E->PitZGCount = CountCopies(E, E->PitZGPattern, 10, E->HasPitZG);
    E->SpousePitZGCount = CountCopies(E, E->SpousePitZGPattern, 10, E->HasSpousePitZG);
    E->PitZGActive = E->PitZGCount > 0;
    E->SpousePitZGActive = E->SpousePitZGCount > 0;
    E->PitZGCountCopy = E->PitZGCount;
    E->SpousePitZGCountCopy = E->SpousePitZGCount;

    if (!spouse) {
        E->PitBCount = CountCopies(E, QStringLiteral("PITB_Z%n"), 5, E->HasPitB);
        E->PitBActive = E->PitBCount > 0;
        E->PitBAlias = QStringLiteral("PITB_Z1");
    }
    // Counted for both kinds of return. On the spouse's own return the copies appear in
    // SpousePitBCount and HasSpousePitB, while PitBActive and PitBAlias refer to the same
    // documents; PitBCount and HasPitB then keep the 0 and false of the reset. Code that needs the
    // number of copies must take account of the role.
    E->SpousePitBCount = CountCopies(E, QStringLiteral("PITB_M_Z%n"), 5, E->HasSpousePitB);
    if (spouse) {
        E->PitBActive = E->SpousePitBCount > 0;
        E->PitBAlias = QStringLiteral("PITB_M_Z1");
    } else {
        E->SpousePitBActive = E->SpousePitBCount > 0;
        E->SpousePitBAlias = QStringLiteral("PITB_M_Z1");
    }

    E->SseRActive = AttachedActive(E, spouse ? QStringLiteral("SSER_MAL") : QStringLiteral("SSER"), E->HasSseR);
    FindNumberedCopy(E, spouse ? QStringLiteral("SSEA_MAL_Z%n") : QStringLiteral("SSEA_Z%n"), E->HasSseA, E->SseAActive);
    FindNumberedCopy(E, spouse ? QStringLiteral("SERA_MAL_Z%n") : QStringLiteral("SERA_Z%n"), E->HasSerA, E->SerAActive);
    // Only the taxpayer's return also looks at the spouse's zone attachments. On the spouse's own
    // return they were already read into the plain fields above, and the Spouse flags stay false.
    if (!spouse) {
        E->SpouseSseRActive = AttachedActive(E, QStringLiteral("SSER_MAL"), E->HasSpouseSseR);
        FindNumberedCopy(E, QStringLiteral("SSEA_MAL_Z%n"), E->HasSpouseSseA, E->SpouseSseAActive);
        FindNumberedCopy(E, QStringLiteral("SERA_MAL_Z%n"), E->HasSpouseSerA, E->SpouseSerAActive);
    }

    E->PitZAlias.clear();
    E->SpousePitZAlias.clear();
    // PIT/Z is looked up here only if the same person has no active PIT-36L in the set. The
    // aliases are filled whenever the lookup is made, even if the document is absent, so a
    // non-empty alias does not prove that there is a PIT/Z; the flags do.
    if (spouse) {
        if (!E->SpousePit36LActive) {
            E->PitZActive = InSetActive(E, QStringLiteral("PITZ_M"), E->HasPitZ);
            E->PitZAlias = QStringLiteral("PITZ_M");
        }
    } else if (!E->Pit36LActive) {
        E->PitZActive = InSetActive(E, QStringLiteral("PITZ"), E->HasPitZ);
        E->PitZAlias = QStringLiteral("PITZ");
        // The spouse's PIT/Z belongs to this return just when the spouse files neither an active
        // PIT-36 nor an active PIT-36L. Otherwise it goes with the spouse's own return and would
        // be counted twice.
        if (!E->SpousePit36Active && !E->SpousePit36LActive) {
            E->SpousePitZActive = InSetActive(E, QStringLiteral("PITZ_M"), E->HasSpousePitZ);
            E->SpousePitZAlias = QStringLiteral("PITZ_M");
        }
    }

    E->PitMPattern = spouse ? QStringLiteral("PITM_M_Z%n") : QStringLiteral("PITM_Z%n");
    E->SpousePitMPattern = spouse ? QString() : QStringLiteral("PITM_M_Z%n");
    E->PitMCount = CountCopies(E, E->PitMPattern, 2, E->HasPitM);
    E->PitMActive = E->PitMCount > 0;
    E->SpousePitMCount = CountCopies(E, E->SpousePitMPattern, 2, E->HasSpousePitM);
    E->SpousePitMActive = E->SpousePitMCount > 0;
}

// Whether this return is computed for the other person: the returns say with whose return
// the PIT/D goes.
bool RolesSwap(TPolaFormulPIT36_18* E)
{
    // An active personal PIT/D already belongs to one person, so there is nothing to decide: the
    // roles become those of the taxpayer and no swap follows. This is why stale values of these
    // flags have to be cleared before each analysis.
    if (E->PitDPActive || E->PitDMActive) {
        E->TaxpayerRole = true;
        E->SpouseRole = false;
        return false;
    }
    bool swap = false;
    // Only the first active return of the taxpayer is asked, in the order PIT-36, PIT-37, PIT-28.
    // Choice 2 in its PIT/D position means a swap. An active PIT-36 without that choice is not
    // followed by a look at PIT-37.
    if (E->Pit36Active)
        swap = IsPozInSetOf(E, Pit36Symbol, 318, {2});
    else if (E->Pit37Active)
        swap = IsPozInSetOf(E, QStringLiteral("PIT37_18"), 132, {2});
    else if (E->Pit28Active)
        swap = IsPozInSetOf(E, QStringLiteral("P28_16A"), 135, {2});
    // When the taxpayer's return asks for no swap, the spouse's side can still do so with choice
    // 1. If the taxpayer has no active return of these kinds at all, the swap is made outright:
    // with only the spouse's PIT-36 in the set, that return is computed in the taxpayer's role.
    if (!swap) {
        if (E->Pit36Active || E->Pit37Active || E->Pit28Active) {
            if (E->SpousePit36Active)
                swap = IsPozInSetOf(E, Pit36SpouseAlias, 318, {1});
            else if (E->SpousePit37Active)
                swap = IsPozInSetOf(E, QStringLiteral("PIT37_18_M"), 132, {1});
            else if (E->SpousePit28Active)
                swap = IsPozInSetOf(E, QStringLiteral("P28_16A_M"), 135, {1});
        } else {
            swap = true;
        }
    }
    // Cancels any swap found so far if the spouse has neither an active PIT-37 nor an active
    // PIT-36 and position 6 holds 2, 3 or 4. In that case there is no main return of the other
    // person to change places with. An active PIT-28 of the spouse does not prevent the
    // cancelling.
    if (!E->SpousePit37Active && !E->SpousePit36Active && IsPozInSet(E, 6, {2, 3, 4}))
        swap = false;
    // the spouse's boxes of 37-40 are typed only in a joint return
    const bool joint = IsPozInSet(E, 6, {2, 3});
    for (int n = 37; n <= 40; ++n)
        if (TFormulField* box = FindPozSubField(E, n, 2))
            box->SetNoTab(!joint);
    return swap;
}

// The complete analysis of the set, in an order that matters: clear the old state, find the main
// returns, set the role by the alias, settle PIT-36L, then PIT/D and the attachments, and decide
// about the swap only at the end. Each step reads what the earlier ones stored. Moving Attachments
// ahead of the PIT-36L flags, for example, would make it judge PIT/Z by the state of the previous
// round.
void FullContext(TPolaFormulPIT36_18* E)
{
    ResetContext(E);
    const bool spouseReturn = IsCalcAliasP(E, Pit36SpouseAlias);
    // IsTaxpayerReturn says which document this is and is not touched by the swap, whereas
    // SpouseRole and TaxpayerRole say for whom it is computed and may change below. The two can
    // differ, so they are not interchangeable.
    E->IsTaxpayerReturn = !spouseReturn;
    MainReturns(E);
    E->SpouseRole = spouseReturn;
    E->TaxpayerRole = !spouseReturn;

    E->Pit36LAlias.clear();
    // The flags are found for both persons on either return, because Attachments needs both. The
    // alias is stored only for the person whose return this is, so Pit36LAlias stays empty when
    // just the other person files PIT-36L.
    E->Pit36LActive = Active(E, QStringLiteral("PIT36L_8")) && HasSetDocumentP(E, QStringLiteral("PIT36L_8"));
    if (E->Pit36LActive && E->TaxpayerRole)
        E->Pit36LAlias = QStringLiteral("PIT36L_8");
    E->SpousePit36LActive = Active(E, QStringLiteral("PIT36L_8_M")) && HasSetDocumentP(E, QStringLiteral("PIT36L_8_M"));
    if (E->SpousePit36LActive && E->SpouseRole)
        E->Pit36LAlias = QStringLiteral("PIT36L_8_M");
    // Chosen by the role alone, without checking that PIT-38 is in the set, and before a possible
    // swap; it therefore follows the document, not the final role.
    E->Pit38Alias = E->SpouseRole ? QStringLiteral("PIT38_8_M") : QStringLiteral("PIT38_8");

    PitDAndPit2K(E);
    Attachments(E);

    if (WithCalcDisabled(E, [E] { return RolesSwap(E); })) {
        // The main returns change sides: their aliases, their active flags and the role. The
        // attachments, PIT/D and PIT-2K keep the assignment made by alias. Example: only the
        // spouse's PIT-36 is in the set. MainAlias starts as Pit36Symbol and SpouseMainAlias as
        // Pit36SpouseAlias; after the exchange MainAlias is Pit36SpouseAlias, SpouseRole is false
        // and Pit36Active is true.
        std::swap(E->MainAlias, E->SpouseMainAlias);
        std::swap(E->Pit28Alias, E->SpousePit28Alias);
        E->SpouseRole = !E->SpouseRole;
        std::swap(E->Pit36Active, E->SpousePit36Active);
        std::swap(E->Pit37Active, E->SpousePit37Active);
        std::swap(E->Pit28Active, E->SpousePit28Active);
    }
    // Derived again after the swap, so that exactly one of the two roles is true.
    E->TaxpayerRole = !E->SpouseRole;
}

QString ZGCopy(const QString& Pattern, int N)
{
    return ExpandAliasNumber(Pattern, N);
}

// Adds up position No over copies 1 to Count. With AllCountries equal to 1 every copy counts; with
// any other value a copy is left out if the country in its position 6 is unknown or a tax haven.
// Example: two copies with 100 for an ordinary country and 50 for a haven give 150 with
// AllCountries 1 and 100 with 0. An empty pattern or a count of 0 gives 0.
long double SumColumn(int No, TPolaFormulPIT36_18* E, const QString& Pattern, int Count, quint8 AllCountries)
{
    long double sum = 0;
    for (int i = 1; i <= Count && !Pattern.isEmpty(); ++i) {
        const QString alias = ZGCopy(Pattern, i);
        if (AllCountries != 1) {
            const QString country = GetPozTextOf(E, alias, 6);
            // A copy with no recognised country is treated like a haven. Leaving position 6 empty
            // thus takes the amount out of the restricted sum unless IsKnownCountry accepts an
            // empty text.
            if (!IsKnownCountry(country) || IsTaxHaven(country))
                continue;
        }
        sum += GetPozAmountOf(E, alias, No).toExtended();
    }
    return sum;
}

// Joins the texts without a separator and without the country filter, so "A" and "B" give "AB". An
// empty result means that the position is blank in every copy read.
QString ConcatColumn(int No, TPolaFormulPIT36_18* E, const QString& Pattern, int Count)
{
    QString text;
    for (int i = 1; i <= Count && !Pattern.isEmpty(); ++i)
        text += GetPozTextOf(E, ZGCopy(Pattern, i), No);
    return text;
}

// ---- registration -----------------------------------------------------------------------

std::unique_ptr<TPITFormulCalc> MakePit36Engine()
{
    return std::make_unique<TPolaFormulPIT36_18>();
}

TFieldHookTable Pit36Hooks()
{
    // The keys are the names that PositionHookName and FieldHookName return, so a hook renamed in
    // one place must be renamed in the other. PytanieOPP and InfoCelSzczegolowyProc are returned
    // there as well but are not in this list, which passes through WithOppHooks before it is
    // registered.
    return WithOppHooks({{QStringLiteral("PytaniePIT36_UtrataPrawDoOdliczen_mal"), &PytaniePIT36_UtrataPrawDoOdliczen_mal},
            {QStringLiteral("PytaniePIT36_UtrataPrawDoOdliczen_pod"), &PytaniePIT36_UtrataPrawDoOdliczen_pod},
            {QStringLiteral("CzyAdresMalzonka"), &CzyAdresMalzonka},
            {QStringLiteral("PytaniePIT36_SumaWplaconychZaliczek"), &PytaniePIT36_SumaWplaconychZaliczek},
            {QStringLiteral("InfoZG"), &InfoZG},
            {QStringLiteral("InfoPIT36_KosztyDzialOsob_mal"), &InfoPIT36_KosztyDzialOsob_mal},
            {QStringLiteral("InfoPIT36_KosztyDzialOsob_pod"), &InfoPIT36_KosztyDzialOsob_pod},
            {QStringLiteral("InfoPIT36_KosztySP_mal"), &InfoPIT36_KosztySP_mal},
            {QStringLiteral("InfoPIT36_KosztySP_pod"), &InfoPIT36_KosztySP_pod}});
}

} // namespace

void TPolaFormulPIT36_18::InitFieldLinks()
{
    // The joint-return links are set up once, while the list is still empty, and depend on
    // IsTaxpayerReturn and the SpouseFiles flags at that moment. The context should be known
    // before the first call, since later calls do not rebuild links that exist. The field formats
    // below are applied on every call.
    if (FieldLinks().IsEmpty())
        InitJointReturnLinks(this, IsTaxpayerReturn, SpouseFilesPit36 || SpouseFilesPit37, 320);
    // the advances of part L in whole złoty and in złoty and grosze
    for (int n = 651; n <= 798; ++n) {
        // Skips 659-790, which leaves the two groups 651-658 and 791-798.
        if (n > 658 && n < 791)
            continue;
        TFormulField* field = FindField(QString::number(n), QString());
        if (!field)
            continue;
        // 651-658 are the b sub-fields of positions 191-198, for the income of art. 30a ust. 1 pkt
        // 1-3. They are rounded up and keep two decimals.
        if (n <= 658)
            field->SetRoundUp(true);
        // Only 791 and 792 are in whole złoty, as their captions 191a and 192a say. 793-798 keep
        // two decimals like the b sub-fields, but without rounding up.
        field->SetDecimals(n == 791 || n == 792 ? 0 : 2);
    }
}

// Does nothing for a null engine or for one of another form, so it can be given to the engine as a
// general callback. The PIT/D links are set on every call; the costlier analysis of the set runs
// only if the engine has raised FullContext. That member flag is not the function of the same name
// called below.
void RefreshPit36Context(TPITFormulCalc* PolaFormul)
{
    auto* E = dynamic_cast<TPolaFormulPIT36_18*>(PolaFormul);
    if (!E)
        return;
    SetLinksForPitDOwner(E);
    if (E->FullContext) {
        // Done before the analysis, so that the roles are decided after the marks have been
        // aligned.
        AlignPitDMarksToTie(E, 705);
        FullContext(E);
    }
}

long double SumPitZGColumn(int No, TPolaFormulPIT36_18* E, quint8 AllCountries)
{
    // Uses the pattern and count stored by the last full refresh. A copy attached since then is
    // not included until the context is refreshed.
    return SumColumn(No, E, E->PitZGPattern, E->PitZGCount, AllCountries);
}

long double SumSpousePitZGColumn(int No, TPolaFormulPIT36_18* E, quint8 AllCountries)
{
    // On the spouse's own return the pattern is empty, so the sum is 0; the spouse's PIT/ZG is
    // then reached through SumPitZGColumn.
    return SumColumn(No, E, E->SpousePitZGPattern, E->SpousePitZGCount, AllCountries);
}

QString ConcatPitZGColumn(int No, TPolaFormulPIT36_18* E)
{
    return ConcatColumn(No, E, E->PitZGPattern, E->PitZGCount);
}

QString ConcatSpousePitZGColumn(int No, TPolaFormulPIT36_18* E)
{
    return ConcatColumn(No, E, E->SpousePitZGPattern, E->SpousePitZGCount);
}

long double Pit36EmployeeCostLimit(int Kind, int Year)
{
    return EmployeeCostLimit(Kind, Year);
}

QString FirstPitOAlias()
{
    // Gives the alias of copy 1 by name alone: it does not look at the role or at whether such a
    // document exists. The spouse's counterpart below works the same way.
    return ExpandAliasNumber(QStringLiteral("PITO_Z%n"), 1);
}

QString FirstSpousePitOAlias()
{
    return ExpandAliasNumber(QStringLiteral("PITO_M_Z%n"), 1);
}

// Answers the engine's questions about the unit. AnswerUnitInfo takes the common ones from the
// Info record, and only what it leaves unanswered reaches the switch. Codes 15, 18 and 24 are
// orders more than questions: they hand a table to the engine object and return an empty value.
// They and code 27 work on E, so PolaFormul must be an engine of this form.
QVariant Pit36Info(quint8 Nr, TPITFormulCalc* PolaFormul, quint16 NrPola)
{
    static const TTaxUnitInfo Info = {.Symbol = Pit36Symbol,
                                      .ShortSymbol = QStringLiteral("PIT36"),
                                      .ShortCaption = QStringLiteral("PIT-36(18)(za 2012)"),
                                      .GroupSymbol = QStringLiteral("RUZIV"),
                                      .FormVersion = 180,
                                      .FlagCodes = {6, 50, 53, 63, 64},
                                      .NumberCount = 25,
                                      .DisplaySymbol = QStringLiteral("PIT-36"),
                                      .YearPosition = 5,
                                      .TaxOfficePositions = {9, 352},
                                      .RefreshContext = &RefreshPit36Context};
    auto* E = dynamic_cast<TPolaFormulPIT36_18*>(PolaFormul);
    QVariant answer;
    if (AnswerUnitInfo(Info, Nr, E, NrPola, answer))
        return answer;
    switch (Nr) {
    case 11: return NameDescription(E, QStringLiteral("PIT-36"), 5, {11, 12, 24, 25});
    case 15: E->SetCalcOrder(CalcOrderTable()); return QVariant();
    case 18: AnswerTabOrder(E); return QVariant();
    case 24: E->AddSubFields(SubFieldTable()); return QVariant();
    // The only code here that uses NrPola: the hook is asked for field by field and can change
    // with the state of the form, so the name should not be kept by the caller across changes.
    case 27: return FieldHookName(E, NrPola);
    default: return QVariant();
    }
}

QVariant Pit36UI(int Code, QObject* FormWindow, TPITFormulCalc* PolaFormul, QObject*, TFormulField* Field)
{
    // Each entry names a special editor and the positions that open it, in two cases a pair of the
    // taxpayer's and the spouse's position: 44 and 87 for employment costs, 63 and 106 for
    // activity costs. The numbers 302 and 702 passed below are the KRS number and the name of the
    // organisation.
    static const std::vector<TSpecialEditorUse> Editors = {{SpecialEditor::KosztySP, {44, 87}},
                                                           {SpecialEditor::KosztyDzialOsob, {63, 106}},
                                                           {SpecialEditor::DochZagrAPIT36, {166, 167}}};
    return AnswerUnitUI(Code, FormWindow, PolaFormul, Field, Editors, 302, 702);
}

void AddPit36DefaultFields()
{
    // These positions are kept to 0.01, with two decimals. Among them are the advances in 55 and
    // 98 and the paid advances in 188. Sub-fields 651-658 and 791-798 are missing here because
    // InitFieldLinks sets their formats.
    AddDefaultFieldParams(Pit36Symbol, {47, 50, 66, 76, 81, 85, 55, 61, 71, 90, 93, 109, 119, 124, 128, 98, 104, 114,
                                        131, 132, 188, 1173, 1174, 1175},
                          {{QStringLiteral("DECIMAL"), 2}, {QStringLiteral("ROUND"), 0.01}});
}

void RegisterPIT36_18()
{
    // The functions and tables in the unnamed namespace cannot be reached by name from elsewhere,
    // so this call is what makes the engine factory and the hooks available. The suggestions and
    // field defaults that follow are filed under Pit36Symbol, the same symbol the Info record
    // reports.
    RegisterPITUnit(&Pit36Calc, &Pit36Suggest, &Pit36Info, &Pit36UI, &MakePit36Engine, Pit36Hooks());
    DeclareSuggestedPositions(Pit36Symbol, &Pit36Suggests);
    AddPit36DefaultFields();
}
