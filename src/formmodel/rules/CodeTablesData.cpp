/*
 * Holds the fixed dictionaries behind the forms' coded fields and hands them out through one
 * function. Each dictionary is an array of rows pairing a stored code with its label; CodeTables
 * gives each array its number and sometimes a title, and CodeTableData() returns a view of
 * CodeTables. A lookup goes from table number to entry, then from code to row. A code means
 * something only inside its own table: "111" is unpaid leave in table 36 and removal from a
 * register in table 44. The data is constant, so calls need no order and share no changing state.
 * The arrays are local to this source file, so one not listed in CodeTables cannot be reached from
 * outside.
 */
#include "formmodel/rules/CodeTablesData.h"

// Product content: every code and label exactly as the forms' dictionaries give them,
// typing slips included. The labels of tables 39 and 200 are known only for their first
// codes; the others carry their code with an empty label.

namespace {

// Each row is a code followed by its label, and the label repeats the code, so a change of code
// means editing both strings. Codes are text and must be compared as text. The blank row, with an
// empty code, comes first; its label starts with two spaces where "1 - " has the digit and a
// space, which lines up the dashes in a fixed-width font.
constexpr TCodeTableRow Tab1[] = {
    {"", "  - nie wypełnione"},
    {"1", "1 - dowód osobisty"},
    {"2", "2 - paszport"},
};
// Code 1 opens something and 2 ends it, as in tables 11 (family member) and 17 (bank account).
// Table 3 uses the same two digits for a change and a correction, so the pattern cannot be applied
// to a table without looking at its rows.
constexpr TCodeTableRow Tab2[] = {
    {"", "  - nie wypełnione"},
    {"1", "1 - nowy adres"},
    {"2", "2 - zakończenie prowadzenia działalności pod adresem"},
};
constexpr TCodeTableRow Tab3[] = {
    {"", "  - nie wypełnione"},
    {"1", "1 - zmiana"},
    {"2", "2 - korekta"},
};
// Pattern for a single box on a form: an empty code is an unmarked box and a capital "X" a marked
// one. Since codes are text, a lower-case "x" is a different string and matches no row in an exact
// comparison.
constexpr TCodeTableRow Tab4[] = {
    {"", "  - nie wypełnione"},
    {"X", "X - zgłoszenie"},
};
// The blank row here carries a negative answer ("nie jest"), unlike table 4, where it says the
// field was not filled in. An empty code therefore cannot be reported as missing data for every
// table; its meaning has to come from the label. The escaped quotation marks belong to the label
// text.
constexpr TCodeTableRow Tab5[] = {
    {"", "  - nie jest"},
    {"X", "X - płatnik jest jednostką budżetową w rozumieniu ustawy z dnia 05.01.1991 \"Prawo budżetowe\""},
};
// Differs from table 5 only in the legal basis quoted in the marked row. Replacing both with one
// shared array would change the wording of one of them.
constexpr TCodeTableRow Tab6[] = {
    {"", "  - nie jest"},
    {"X", "X - płatnik jest jednostką budżetową w rozumieniu art.14-17 \"Prawo budżetowe\""},
};
constexpr TCodeTableRow Tab7[] = {
    {"", "  - nie podlega"},
    {"X", "X - płatnik podlega wpisowi do rejestru/ ewidencji"},
};
constexpr TCodeTableRow Tab8[] = {
    {"", "  - nie posiada"},
    {"X", "X - płatnik posiada inne rachunki bankowe"},
};
// The label joins two statuses with a slash, so an "X" alone does not tell which of the two the
// payer holds.
constexpr TCodeTableRow Tab9[] = {
    {"", "  - nie posiada"},
    {"X", "X - płatnik posiada status zakładu pracy chronionej / aktywności zawodowej"},
};
// The blank row is a positive statement: the business is run at the registered address. An "X"
// says that the two addresses differ.
constexpr TCodeTableRow Tab10[] = {
    {"", "  - ten sam adres"},
    {"X", "X - adres prowadzenia działalności gospodarczej jest inny niż adres siedziby"},
};
constexpr TCodeTableRow Tab11[] = {
    {"", "  - nie wypełnione"},
    {"1", "1 - zgłoszenie nowego członka rodziny"},
    {"2", "2 - wyrejestrowanie członka rodziny"},
};
// The codes have gaps, so a row's position is not its code: "30" (mother) stands at index 4. The
// leading zero of "01" is part of the code, and "1" would not match it. The blank label has three
// spaces, one more than in the one-character tables, because the codes here are two characters
// wide.
constexpr TCodeTableRow Tab12[] = {
    {"", "   - nie wypełnione"},
    {"01", "01 - małżonek"},
    {"11", "11 - dziecko własne, przysposobione lub dziecko drugiego małżonka"},
    {"21", "21 - wnuk lub dziecko obce przyjęte na wychowanie, również w ramach rodziny zastępczej"},
    {"30", "30 - matka"},
    {"31", "31 - ojciec"},
    {"32", "32 - macocha"},
    {"33", "33 - ojczym"},
    {"40", "40 - babka"},
    {"41", "41 - dziadek"},
    {"50", "50 - osoby przysposabiające osoby ubezpieczone"},
    {"60", "60 - inni krewni wstępni pozostający z ubezpieczonym we wspólnym gospodarstwie domowym, nie objęci obowiązkiem ubezpieczenia"},
};
// Sole support by the insured person is answered here and a shared household in table 14. They are
// two separate boxes, and nothing in the data makes one imply the other.
constexpr TCodeTableRow Tab13[] = {
    {"", "  - nie pozostaje"},
    {"X", "X - członek rodziny pozostaje na wyłącznym utrzymaniu osoby ubezpieczonej"},
};
constexpr TCodeTableRow Tab14[] = {
    {"", "  - nie pozostaje"},
    {"X", "X - członek rodziny pozostaje we wspólnym gospodarstwie z osobą ubezpieczoną"},
};
// "0" is a real answer, a person without a disability ruling, while the empty code means that no
// answer was given. Turning codes into numbers would blur the two if empty text became zero. Table
// 99 has the same codes and the same wording for 0 to 3, so a change to those labels concerns both
// arrays.
constexpr TCodeTableRow Tab15[] = {
    {"", "   - nie wypełnione"},
    {"0", "0 - osoba nie posiadająca orzeczenia o niepełnosprawności"},
    {"1", "1 - osoba, która ma orzeczenie o lekkim stopniu niepełnosprawności"},
    {"2", "2 - osoba, która ma orzeczenie o umiarkowanym stopniu niepełnosprawności"},
    {"3", "3 - osoba, która ma orzeczenie o znacznym stopniu niepełnosprawności"},
};
// There is no blank row: index 0 already holds a real code, "11", and a search for an empty code
// finds nothing. Code that takes the first row as "not filled in" would pick an entry in the
// business register instead. The first digit groups the rows: 1x for entries in records of
// businesses and schools, 2x for professional lists and registers, 3x for concessions and permits,
// and 40 for whatever the others do not cover.
constexpr TCodeTableRow Tab16[] = {
    {"11", "11 - wpis do ewidencji działalności gospodarczej"},
    {"12", "12 - wpis do ewidencji placówek i szkół niepublicznych, prowadzonej przez kuratora oświaty"},
    {"13", "13 - wpis do ewidencji placówek i szkół artystycznych niepublicznych, prowadzonej przez Ministra Kultury i Sztuki"},
    {"14", "14 - wpis do ewidencji szkół medycznych niepublicznych, prowadzonej przez Ministra Zdrowia i Opieki Społecznej"},
    {"15", "15 - wpis do ewidencji szkół rolniczych i gospodarki żywnościowej niepublicznych, prowadzonej przez Ministra Rolnictwa i Gospodarki Żywnościowej"},
    {"16", "16 - wpis do ewidencji szkół i placówek niepublicznych, prowadzonej przez innego właściwego ministra"},
    {"21", "21 - wpis na listę radców prawnych"},
    {"22", "22 - wpis na listę adwokatów"},
    {"23", "23 - wpis do rejestru indywidualnych (specjalistycznych) praktyk lekarskich"},
    {"24", "24 - wpis do rejestru indywidualnych praktyk (pielęgniarek i położnych)"},
    {"31", "31 - koncesja"},
    {"32", "32 - zezwolenie na wykonywanie krajowego zarobkowego przewozu osób pojazdami samochodowymi"},
    {"33", "33 - zezwolenie kuratora oświaty na założenie szkoły publicznej"},
    {"34", "34 - zezwolenie Ministra Kultury i Sztuki na założenie szkoły artystycznej"},
    {"35", "35 - zezwolenie Ministra Zdrowia i Opieki Społecznej na założenie publicznej szkoły medycznej"},
    {"36", "36 - zezwolenie Ministra Rolnictwa i Gospodarki Żywnościowej na założenie publicznej szkoły rolniczej i gospodarki żywnościowej"},
    {"37", "37 - zezwolenie innego właściwego ministra na założenie szkoły publicznej innej niż wymienione"},
    {"40", "40 - uprawnienie inne niż wymienione wyżej"},
};
constexpr TCodeTableRow Tab17[] = {
    {"", "  - nie wypełnione"},
    {"1", "1 - nowy rachunek"},
    {"2", "2 - zamknięcie rachunku"},
};
// The codes are letters, the initials of the Polish words in the labels, so this table cannot be
// handled by code that expects digits.
constexpr TCodeTableRow Tab18[] = {
    {"", "  - nie wypełnione"},
    {"K", "K - kobieta"},
    {"M", "M - mężczyzna"},
};
// Permanent residence is a box of its own, and the temporary card granted with refugee status is
// the box of table 20. Table 123 draws the same line within one field, with codes 10 and 11 for
// the permanent card and 20 for the temporary one.
constexpr TCodeTableRow Tab19[] = {
    {"", "  - nie posiada"},
    {"X", "X - cudoziemiec posiada kartę stałego pobytu"},
};
constexpr TCodeTableRow Tab20[] = {
    {"", "  - nie posiada"},
    {"X", "X - cudoziemiec posiada kartę czasowego pobytu wydaną w związku z udzieleniem statusu uchodźcy"},
};
// Tables 21 to 24 each state whether one kind of insurance applies: retirement, disability
// pension, sickness and accident, in that order. Health insurance has the same form but is table
// 38, so a loop over 21 to 24 leaves it out.
constexpr TCodeTableRow Tab21[] = {
    {"", "  - nie podlega"},
    {"X", "X - podlega ubezpieczeniu emerytalnemu"},
};
constexpr TCodeTableRow Tab22[] = {
    {"", "  - nie podlega"},
    {"X", "X - podlega ubezpieczeniu rentowemu"},
};
constexpr TCodeTableRow Tab23[] = {
    {"", "  - nie podlega"},
    {"X", "X - podlega ubezpieczeniu chorobowemu"},
};
constexpr TCodeTableRow Tab24[] = {
    {"", "  - nie podlega"},
    {"X", "X - podlega ubezpieczeniu wypadkowemu"},
};
// Tables 25 to 27 record a request to be insured, where 21 to 23 record that the insurance
// applies. Adding 4 leads from one to the other: 21 to 25, 22 to 26, 23 to 27. The rule stops
// there, because 24 + 4 gives 28, which is about a shared household and not about accident
// insurance.
constexpr TCodeTableRow Tab25[] = {
    {"", "  - nie zaznaczone"},
    {"X", "X - wnoszę o objęcie ubezpieczeniem emerytalnym"},
};
constexpr TCodeTableRow Tab26[] = {
    {"", "  - nie zaznaczone"},
    {"X", "X - wnoszę o objęcie ubezpieczeniem rentowym"},
};
constexpr TCodeTableRow Tab27[] = {
    {"", "  - nie zaznaczone"},
    {"X", "X - wnoszę o objęcie ubezpieczeniem chorobowym"},
};
// The blank row spells out the negative answer in full, so it can be read without the marked row
// beside it.
constexpr TCodeTableRow Tab28[] = {
    {"", "  - nie pozostaje we wspólnym gospodarstwie"},
    {"X", "X - pracownik pozostaje we wspólnym gospodarstwie z Pracodawca/ Zleceniodawcą / Osobą prow.pozarol.dział.gosp."},
};
constexpr TCodeTableRow Tab29[] = {
    {"", "  - nie wypełnione"},
    {"01", "01 - osoba, która nie legitymuje się orzeczeniem w sprawie niezdolności do pracy"},
    {"11", "11 - osoba niezdolna do pracy częściowo na czas nieokreślony"},
    {"12", "12 - osoba niezdolna do pracy częściowo na czas określony"},
    {"13", "13 - osoba niezdolna do pracy całkowicie na czas nieokreślony"},
    {"14", "14 - osoba niezdolna do pracy całkowicie na czas określony"},
    {"15", "15 - osoba całkowicie niezdolna do pracy i niezdolna do samodzielnej egzystencji na czas nieokreślony"},
    {"16", "16 - osoba całkowicie niezdolna do pracy i niezdolna do samodzielnej egzystencji na czas określony"},
    {"20", "20 - osoba, na której rzecz orzeczono celowość przekwalifikowania zawodowego ze względu na niezdolność do pracy w dotychczasowym zawodzie"},
    {"31", "31 - osoba posiadająca orzeczoną III grupę inwalidzką przyznaną na czas nieokreślony"},
    {"32", "32 - osoba posiadająca orzeczoną III grupę inwalidzką przyznaną na czas określony"},
    {"33", "33 - osoba posiadająca orzeczoną II grupę inwalidzką przyznaną na czas nieokreślony"},
    {"34", "34 - osoba posiadająca orzeczoną II grupę inwalidzką przyznaną na czas określony"},
    {"35", "35 - osoba posiadająca orzeczoną I grupę inwalidzką przyznaną na czas nieokreślony"},
    {"36", "36 - osoba posiadająca orzeczoną I grupę inwalidzką przyznaną na czas określony"},
    {"41", "41 - osoba posiadająca stałą lub długotrwałą niezdolność do pracy w gospodarstwie rolnym, gdy przysługuje jej zasiłek pielęgnacyjny"},
    {"42", "42 - osoba posiadająca stałą lub długotrwałą niezdolność do pracy w gospodarstwie rolnym, gdy nie przysługuje jej zasiłek pielęgnacyjny"},
};
// The first digit follows the level of education, but the second does not always mean a higher
// step: 11 and 12 are unfinished and finished primary school, while 31 and 32 are two kinds of
// secondary school.
constexpr TCodeTableRow Tab30[] = {
    {"", "  - nie wypełnione"},
    {"11", "11 - wykształcenie niepełne podstawowe"},
    {"12", "12 - wykształcenie podstawowe ukończone"},
    {"20", "20 - wykształcenie zasadnicze zawodowe"},
    {"31", "31 - wykształcenie średnie zawodowo/techniczne"},
    {"32", "32 - wykształcenie średnie ogólnokształcące"},
    {"40", "40 - wykształcenie policealne"},
    {"50", "50 - wykształcenie wyższe (w tym licencjat)"},
};
// The codes are two digits and a letter, R for the sixteen regional funds and B for the one of the
// uniformed services, so the letter has to be kept when a code is stored or compared. Table 32
// lists the same funds in the same order under another key; adding or renaming a fund means
// changing both.
constexpr TCodeTableRow Tab31[] = {
    {"", "  - nie wypełnione"},
    {"01R", "01R - DOLNOŚLĄSKA RKCH"},
    {"02R", "02R - KUJAWSKO-POMORSKA RKCH"},
    {"03R", "03R - LUBELSKA RKCH"},
    {"04R", "04R - LUBUSKA RKCH"},
    {"05R", "05R - ŁÓDZKA RKCH"},
    {"06R", "06R - MAŁOPOLSKA RKCH"},
    {"07R", "07R - MAZOWIECKA RKCH"},
    {"08R", "08R - OPOLSKA RKCH"},
    {"09R", "09R - PODKARPACKA RKCH"},
    {"10R", "10R - PODLASKA RKCH"},
    {"11R", "11R - POMORSKA RKCH"},
    {"12R", "12R - ŚLĄSKA RKCH"},
    {"13R", "13R - ŚWIĘTOKRZYSKA RKCH"},
    {"14R", "14R - WARMIŃSKO-MAZURSKA RKCH"},
    {"15R", "15R - WIELKOPOLSKA RKCH"},
    {"16R", "16R - ZACHODNIOPOMORSKA RKCH"},
    {"17B", "17B - BKCH SŁUŻB MUNDUROWYCH"},
};
// Table 31 turned round: here the code is the fund's name and the label still starts with the
// short code. Each key equals the part of the table 31 label after the dash, so "03R - LUBELSKA
// RKCH" gives "LUBELSKA RKCH". The keys contain Polish letters, so an exact match also depends on
// the compared text using the same character encoding as these literals. Both tables have the same
// title, which leaves the table number to tell them apart.
constexpr TCodeTableRow Tab32[] = {
    {"", "  - nie wypełnione"},
    {"DOLNOŚLĄSKA RKCH", "01R - DOLNOŚLĄSKA RKCH"},
    {"KUJAWSKO-POMORSKA RKCH", "02R - KUJAWSKO-POMORSKA RKCH"},
    {"LUBELSKA RKCH", "03R - LUBELSKA RKCH"},
    {"LUBUSKA RKCH", "04R - LUBUSKA RKCH"},
    {"ŁÓDZKA RKCH", "05R - ŁÓDZKA RKCH"},
    {"MAŁOPOLSKA RKCH", "06R - MAŁOPOLSKA RKCH"},
    {"MAZOWIECKA RKCH", "07R - MAZOWIECKA RKCH"},
    {"OPOLSKA RKCH", "08R - OPOLSKA RKCH"},
    {"PODKARPACKA RKCH", "09R - PODKARPACKA RKCH"},
    {"PODLASKA RKCH", "10R - PODLASKA RKCH"},
    {"POMORSKA RKCH", "11R - POMORSKA RKCH"},
    {"ŚLĄSKA RKCH", "12R - ŚLĄSKA RKCH"},
    {"ŚWIĘTOKRZYSKA RKCH", "13R - ŚWIĘTOKRZYSKA RKCH"},
    {"WARMIŃSKO-MAZURSKA RKCH", "14R - WARMIŃSKO-MAZURSKA RKCH"},
    {"WIELKOPOLSKA RKCH", "15R - WIELKOPOLSKA RKCH"},
    {"ZACHODNIOPOMORSKA RKCH", "16R - ZACHODNIOPOMORSKA RKCH"},
    {"BKCH SŁUŻB MUNDUROWYCH", "17B - BKCH SŁUŻB MUNDUROWYCH"},
};
// Letters and digits share one column, and the rows are in no sorted order, so a search has to
// compare row by row. Codes 1 and 2 mean the same documents as in table 1; P and N add the two
// identification numbers.
constexpr TCodeTableRow Tab33[] = {
    {"", "  - nie wypełnione"},
    {"P", "P - PESEL"},
    {"N", "N - NIP"},
    {"1", "1 - dowód osobisty"},
    {"2", "2 - paszport"},
};
// The code is not the day of the month and cannot be worked out from it: 1 stands for the 8th, 2
// for the 12th, and both 3 and 4 for the 15th. Those last two differ in the kind of payer, so the
// deadline alone does not select a row. The dots at the end of label 1 are part of the text.
constexpr TCodeTableRow Tab34[] = {
    {"", "  - nie wypełnione"},
    {"1", "1 - dla deklaracji składanych do 8 dnia następnego miesiąca dla jednostek budżetowych ..."},
    {"2", "2 - dla deklaracji składanych do 12 dnia następnego miesiąca dla osób fizycznych opłacających składkę wyłącznie za siebie"},
    {"3", "3 - dla deklaracji składanych do 15 dnia następnego miesiąca dla pozostałych płatników"},
    {"4", "4 - dla deklaracji składanych do 15 dnia następnego miesiąca dla wspólników spółek cywilnych zatrudniających pracowników lub inne osoby"},
};
// The code records who reported that the yearly limit was exceeded, not whether it was: the
// insured person, the payer or ZUS. An empty code names no source.
constexpr TCodeTableRow Tab35[] = {
    {"", "  - nie wypełnione"},
    {"1", "1 - informację o przekroczeniu rocznej podstawy składek przekazał ubezpieczony"},
    {"2", "2 - informację o przekroczeniu rocznej podstawy składek przekazał płatnik składek"},
    {"3", "3 - informację o przekroczeniu rocznej podstawy składek przekazał ZUS"},
};
// Some rows are headings: their code is empty and their label names the group below. The empty
// code thus occurs four times, and only a search from the front is sure to reach "not filled in"
// before a heading. A list that lets a heading be picked would yield an empty code. Real labels
// start with one space, which sets them in under the heading, so the description in " 111 - urlop"
// begins at offset 7, not 6. The first digit follows the groups: 1 for gaps in contributions, 2
// for benefits, 3 for benefits that are also gaps.
constexpr TCodeTableRow Tab36[] = {
    {"", "  - nie wypełnione"},
    {"", "Przerwa w opłacaniu składek"},
    {"111", " 111 - urlop bezpłatny udzielony na pisemny wniosek pracownika (art. 174 § 1 Kodeksu Pracy)"},
    {"112", " 112 - urlop bezpłatny udzielony w celu wykonywania pracy u innego pracodawcy (art. 1741 § 1 Kodeksu Pracy)"},
    {"121", " 121 - urlop wychowawczy udzielony na podstawie § ust.1 rozporządzenia Rady Ministrów z dnia 28 maja 1996 roku w sprawie urlopów i zasiłków wychowawczych"},
    {"122", " 122 - urlop wychowawczy udzielony na podstawie § ust. 2 rozporządzenia Rady Ministrów z dnia 28 maja 1996 roku w sprawie urlopów i zasiłków wychowawczych"},
    {"130", " 130 - okres, za który pracownikowi przysługuje odszkodowanie w związku ze skróceniem okresu wypowiedzenia umowy o pracę (art. 361 § 1 Kodeksu Pracy)"},
    {"140", " 140 - okres, za który nie są opłacane składki na ubezpieczenie emerytalne i rentowe z powodu przekroczenia w trakcie roku kalendarzowego kwoty rocznej podstawy wymiaru składek"},
    {"151", " 151 - okres nieobecności w pracy usprawiedliwionej bez prawa do wynagrodzenia lub zasiłku"},
    {"152", " 152 - okres nieobecności w pracy nieusprawiedliwionej"},
    {"", "Rodzaj świadczenia"},
    {"211", " 211 - zasiłek porodowy"},
    {"212", " 212 - zasiłek wyrównawczy"},
    {"213", " 213 - zasiłek pogrzebowy"},
    {"220", " 220 - składniki wynagrodzenia przysługujące w okresie niezdolności do pracy, jeżeli nie zostały uwzględnione w podstawie wymiaru wypłaconego za czas tej niezdolności wynagrodzenia lub zasiłku"},
    {"", "Rodzaj świadczenia i przerwy"},
    {"311", " 311 - zasiłek macierzyński z ubezpieczenia chorobowego"},
    {"312", " 312 - zasiłek opiekuńczy z ubezpieczenia chorobowego"},
    {"313", " 313 - zasiłek chorobowy z ubezpieczenia chorobowego"},
    {"314", " 314 - zasiłek chorobowy z ubezpieczenia wypadkowego"},
    {"321", " 321 - świadczenie rehabilitacyjne z ubezpieczenia chorobowego"},
    {"322", " 322 - świadczenie rehabilitacyjne z ubezpieczenia wypadkowego"},
    {"331", " 331 - wynagrodzenie za czas niezdolności do pracy z innych przyczyn niż wypadek przy pracy lub choroba zawodowa, finansowane ze środków pracodawcy"},
    {"332", " 332 - wynagrodzenie za czas niezdolności do pracy z innych przyczyn niż wypadek przy pracy lub choroba zawodowa, finansowane ze środków FGŚP"},
    {"333", " 333 - wynagrodzenie za czas niezdolności do pracy w związku z wypadkiem przy pracy lub chorobą zawodową, finansowane ze środków pracodawcy"},
    {"334", " 334 - wynagrodzenie za czas niezdolności do pracy w związku z wypadkiem przy pracy lub chorobą zawodową, finansowane ze środków FGŚP"},
    {"350", " 350 - inne świadczenia i przerwy"},
};
// Codes go by how the pay arises: 11 and 12 for base and overtime pay, 21 and 22 for monthly and
// quarterly bonuses, 31 and 32 for yearly and one-off parts. Code 50 takes the remaining parts, so
// its meaning depends on which codes stand above it.
constexpr TCodeTableRow Tab37[] = {
    {"", "  - nie wypełnione"},
    {"11", "11 - wynagrodzenie zasadnicze"},
    {"12", "12 - wynagrodzenie za pracę w godzinach nadliczbowych wraz z dopłatami"},
    {"21", "21 - premia miesięczna"},
    {"22", "22 - premia kwartalna"},
    {"31", "31 - składniki wynagrodzenia przysługujące za okresy roczne"},
    {"32", "32 - składniki wynagrodzenia wypłacane jednorazowo"},
    {"50", "50 - inne składniki wynagrodzenia"},
};
// Completes tables 21 to 24 with health insurance, using the same blank wording, "nie podlega".
constexpr TCodeTableRow Tab38[] = {
    {"", "  - nie podlega"},
    {"X", "X - podlega ubezpieczeniu zdrowotnemu"},
};
// Code 100 has its full label, while those after it end at the dash, so showing such a label gives
// little more than the code. Checking whether a code is on the list works for all of them. The
// codes rise but skip values, 102 being followed by 110, so a range test from 100 to 603 would
// accept codes that are not listed.
constexpr TCodeTableRow Tab39[] = {
    {"", "  - nie wypełnione"},
    {"100", "100 - rozwiązanie lub wygaśnięcie stosunku pracy"},
    {"101", "101 - "},
    {"102", "102 - "},
    {"110", "110 - "},
    {"120", "120 - "},
    {"121", "121 - "},
    {"130", "130 - "},
    {"131", "131 - "},
    {"140", "140 - "},
    {"141", "141 - "},
    {"142", "142 - "},
    {"143", "143 - "},
    {"144", "144 - "},
    {"145", "145 - "},
    {"150", "150 - "},
    {"160", "160 - "},
    {"170", "170 - "},
    {"180", "180 - "},
    {"181", "181 - "},
    {"182", "182 - "},
    {"190", "190 - "},
    {"200", "200 - "},
    {"201", "201 - "},
    {"202", "202 - "},
    {"203", "203 - "},
    {"210", "210 - "},
    {"220", "220 - "},
    {"221", "221 - "},
    {"222", "222 - "},
    {"223", "223 - "},
    {"224", "224 - "},
    {"230", "230 - "},
    {"231", "231 - "},
    {"240", "240 - "},
    {"241", "241 - "},
    {"250", "250 - "},
    {"251", "251 - "},
    {"252", "252 - "},
    {"253", "253 - "},
    {"300", "300 - "},
    {"301", "301 - "},
    {"310", "310 - "},
    {"311", "311 - "},
    {"320", "320 - "},
    {"321", "321 - "},
    {"322", "322 - "},
    {"330", "330 - "},
    {"340", "340 - "},
    {"341", "341 - "},
    {"342", "342 - "},
    {"350", "350 - "},
    {"351", "351 - "},
    {"360", "360 - "},
    {"370", "370 - "},
    {"371", "371 - "},
    {"372", "372 - "},
    {"373", "373 - "},
    {"400", "400 - "},
    {"500", "500 - "},
    {"600", "600 - "},
    {"601", "601 - "},
    {"602", "602 - "},
    {"603", "603 - "},
};
// Leaving both social and health insurance is a box of its own, not the sum of table 41 (social
// only) and table 42 (health only). Code that asks whether someone leaves health insurance has to
// look at tables 40 and 42.
constexpr TCodeTableRow Tab40[] = {
    {"", "  - nie zaznaczone"},
    {"X", "X - wyrejestrowanie z ubezpieczeń społecznych i ubezpieczenia zdrowotnego"},
};
constexpr TCodeTableRow Tab41[] = {
    {"", "  - nie zaznaczone"},
    {"X", "X - wyrejestrowanie z ubezpieczeń społecznych"},
};
constexpr TCodeTableRow Tab42[] = {
    {"", "  - nie zaznaczone"},
    {"X", "X - wyrejestrowanie z ubezpieczenia zdrowotnego"},
};
// Marks a correction of deregistration data sent earlier. The label covers social and health
// insurance together, so this box does not tell which of them is corrected.
constexpr TCodeTableRow Tab43[] = {
    {"", "  - nie zaznaczone"},
    {"X", "X - zgłoszenie korekty danych o wyrejestrowaniu z ubezpieczeń społecznych / ubezpieczenia zdrowotnego"},
};
// As in table 36, headings have an empty code and real labels are set in by one space. The same
// event has a different code for each kind of payer: the court's ruling that ends bankruptcy is
// 115 for a person paying only for themselves, 122 for one who also pays for others, 220 for a
// legal person and 340 for a unit without legal personality. Code 600 has no heading of its own
// and so appears under the last one, though its label speaks of payers in general.
constexpr TCodeTableRow Tab44[] = {
    {"", "  - nie wypełnione"},
    {"", "osoba fizyczna - opłacająca składki wyłącznie za siebie"},
    {"111", " 111 - opłacająca składki wyłącznie za siebie - decyzja o wykreśleniu z ewidencji, rejestru lub skreślenie z listy"},
    {"112", " 112 - opłacająca składki wyłącznie za siebie - wygaśnięcie wydanego na czas określony uprawnienia do prowadzenia pozarolniczej działalności"},
    {"113", " 113 - oświadczenie o zaprzestaniu prowadzenia pozarolniczej działalności"},
    {"114", " 114 - złożenie wniosku o wyłączenie z ubezpieczeń społecznych osoby podlegające dobrowolnie tym ubezpieczeniom"},
    {"115", " 115 - postanowienie sądu o ukończeniu postępowania upadłościowego"},
    {"116", " 116 - nabycie prawa do emerytury lub renty"},
    {"117", " 117 - zgon płatnika składek"},
    {"", "osoba fizyczna - opłacająca składki także za innych ubezpieczonych"},
    {"121", " 121 - zgłoszenie wyrejestrowania ostatniej osoby (w tym siebie), za którą płatnik rozliczał i opłacał składki"},
    {"122", " 122 - postanowienie sądu o zakończeniu postępowania upadłościowego"},
    {"", "płatnik składek posiadający osobowość prawną"},
    {"211", " 211 - wykreślenie płatnika z rejestru przedsiębiorstw"},
    {"212", " 212 - wykreślenie płatnika z rejestru fundacji prowadzonego przez Sąd Rejonowy dla Miasta Stołecznego Warszawy w Warszawie"},
    {"213", " 213 - wykreślenie płatnika z rejestru stowarzyszeń i partii politycznych"},
    {"214", " 214 - wykreślenie płatnika z rejestru spółdzielni"},
    {"215", " 215 - wykreślenie płatnika z rejestru spółek, prowadzonego przez wydział gospodarczy sądu rejonowego"},
    {"216", " 216 - wykreślenie płatnika z rejestru kas chorych prowadzonego przez Sąd Rejonowy dla Miasta Stołecznego Warszawy w Warszawie"},
    {"217", " 217 - wykreślenie płatnika z innego rejestru niż wymienione wyżej"},
    {"220", " 220 - postanowienie sądu o ukończeniu postępowania upadłościowego"},
    {"230", " 230 - na podstawie aktu prawnego ogłaszającego likwidację danej osoby prawnej"},
    {"240", " 240 - zgłoszenie wyrejestrowania z ubezpieczeń społecznych ostatniej osoby, za którą płatnik miał obowiązek rozliczać i opłacać składki"},
    {"", "płatnik będący jednostką organizacyjną nie posiadającą osobowości prawnej - jednostka/zakład budżetowy"},
    {"311", " 311 - zarządzenie ministra, kierownika urzędu centralnego, wojewody o likwidacji jednostki budżetowej"},
    {"312", " 312 - decyzja ministra, kierownika urzędu centralnego, wojewody o likwidacji zakładu budżetowego, gospodarstwa pomocniczego jednostki budżetowej"},
    {"313", " 313 - decyzja rady gminy, rady powiatowej o likwidacji zakładu budżetowego, gospodarstwa pomocniczego jednostki budżetowej"},
    {"314", " 314 - ogłoszenie ustawy o likwidacji jednostki budżetowej, w odniesieniu do jednostek powołanych ustawą"},
    {"321", " 321 - decyzja o wykreśleniu spółki cywilnej z ewidencji działalności gospodarczej"},
    {"322", " 322 - wygaśnięcie uprawnienia spółki cywilnej na prowadzenie działalności gospodarczej"},
    {"323", " 323 - rozwiązanie umowy"},
    {"330", " 330 - wykreślenie spółki jawnej z rejestru spółek, prowadzonego przez wydział gospodarczy sądu rejonowego"},
    {"340", " 340 - postanowienie sądu o ukończeniu postępowania upadłościowego"},
    {"350", " 350 - zgłoszenie wyrejestrowania z ubezpieczeń społecznych ostatniej osoby, za którą płatnik miał obowiązek rozliczać i opłacać składki"},
    {"600", " 600 - inne przyczyny wyrejestrowania płatnika"},
};
// Tables 45 and 46 split payers as the headings of table 44 do: this one goes with the reasons
// from 211 to 350, table 46 with 111 to 122. Nothing in the data enforces the match, so a check
// that box and reason agree has to be made elsewhere.
constexpr TCodeTableRow Tab45[] = {
    {"", "  - nie zaznaczone"},
    {"X", "X - wyrejestrowanie płatnika - osoby prawnej / jednostki organizacyjnej nie posiadającej osobowości prawnej"},
};
constexpr TCodeTableRow Tab46[] = {
    {"", "  - nie zaznaczone"},
    {"X", "X - wyrejestrowanie płatnika - osoby fizycznej"},
};
constexpr TCodeTableRow Tab47[] = {
    {"", "  - nie zaznaczone"},
    {"X", "X - korekta danych wyrejestrowania płatnika składek"},
};
// The labels refer to articles of the pensions act, and some rows differ mainly in the clause they
// quote: 03 and 04 name different points of the same article and set the same condition, half the
// shifts underground. Shortening these labels could remove what separates them.
constexpr TCodeTableRow Tab48[] = {
    {"", "  - nie wypełnione"},
    {"01", "01 - praca zaliczana w wymiarze półtorakrotnym pracownikom zatrudnionym pod ziemią oraz w kopalniach siarki lub węgla brunatnego , o której mowa w art. 37 ust. 1 ustawy o emeryturach i rentach z FUS"},
    {"02", "02 - praca zaliczana w wymiarze półtorakrotnym na warunkach określonych w art. 37 ust. 2 ustawy o emeryturach i rentach z FUS na stanowiskach dozoru ruchu i kierownictwa ruchu pod ziemią, w kopalniach siarki lub w kopalniach węgla brunatnego"},
    {"03", "03 - praca o której mowa w art. 36 ust. 1 pkt 3 ustawy o emeryturach i rentach z FUS, uznawana za pracę górniczą pod warunkiem przepracowania co najmniej połowy dniówek roboczych pod ziemią"},
    {"04", "04 - praca, o której mowa w art. 36 ust. 1 pkt 11 ustawy o emeryturach i rentach z FUS, uznawana za pracę górniczą, pod warunkiem przepracowania co najmniej połowy  dniówek roboczych pod ziemią"},
    {"05", "05 - praca wykonywana pod ziemią stale i w pełnym wymiarze czasu pracy"},
    {"06", "06 - praca wykonywana stale i w pełnym wymiarze czasu pracy na odkrywce w kopalniach siarki i w otworowych kopalniach siarki"},
    {"07", "07 - praca wykonywana stale i w pełnym wymiarze czasu pracy na odkrywce w kopalniach węgla brunatnego"},
};
// This and tables 48, 50 and 51 serve the same blocks of one form; their titles in CodeTables name
// the field each belongs to. Code 1 here is a rescue team member and in table 50 a shift
// underground, so the field has to be known before the code is read.
constexpr TCodeTableRow Tab49[] = {
    {"", "  - nie wypełnione"},
    {"1", "1 - członkostwo w drużynie ratowniczej"},
    {"2", "2 - mechanik sprzętu ratowniczego drużyny ratowniczej."},
};
// The codes mix kinds of shift with descents (3), so the quantity that goes with a code is not
// always a number of shifts.
constexpr TCodeTableRow Tab50[] = {
    {"", "  - nie wypełnione"},
    {"1", "1 - dniówki pod ziemią"},
    {"2", "2 - dniówki zaliczane w wymiarze półtorakrotnym"},
    {"3", "3 - zjazdy"},
    {"4", "4 - dniówki na powierzchni"},
    {"5", "5 - dniówki na odkrywce"},
    {"6", "6 - dniówki w kopalniach otworowych siarki"},
};
// Code 5 takes the excused absences that 1 to 4 do not name. Unexcused absence has no row here; it
// is code 152 in table 36.
constexpr TCodeTableRow Tab51[] = {
    {"", "  - nie wypełnione"},
    {"1", "1 - urlop wypoczynkowy"},
    {"2", "2 - urlop szkoleniowy"},
    {"3", "3 - delegacja służbowa"},
    {"4", "4 - usprawiedliwiona nieobecność w pracy z powodu okresowych badań lekarskich"},
    {"5", "5 - inne usprawiedliwione nieobecności"},
};
// First of the tables whose titles describe parts of the insurance title code: pension rights
// here, degree of disability in table 99, the basic subject in table 100 and its extension from
// table 101 on. "0" states that no right has been established, which is not the same as the empty
// code.
constexpr TCodeTableRow Tab98[] = {
    {"", "  - nie wypełnione"},
    {"0", "0 - osoba, która nie ma ustalonego prawa do emerytury lub renty"},
    {"1", "1 - osoba, która ma ustalone prawo do emerytury"},
    {"2", "2 - osoba, która ma ustalone prawo do renty"},
};
// Codes and labels 0 to 3 match table 15; only the blank label differs, by one space. The two have
// different titles in CodeTables, since this one is the disability part of the insurance title.
constexpr TCodeTableRow Tab99[] = {
    {"", "  - nie wypełnione"},
    {"0", "0 - osoba nie posiadająca orzeczenia o niepełnosprawności"},
    {"1", "1 - osoba, która ma orzeczenie o lekkim stopniu niepełnosprawności"},
    {"2", "2 - osoba, która ma orzeczenie o umiarkowanym stopniu niepełnosprawności"},
    {"3", "3 - osoba, która ma orzeczenie o znacznym stopniu niepełnosprawności"},
};
// Codes 01 to 24 lead to the table that divides them further, numbered 100 plus the code: 05
// (business activity) leads to table 105 and 22 (veteran) to 122. Codes 25 and 50 have no such
// table, as neither 125 nor 150 exists, so following the rule needs a check that the table was
// found. Some labels, such as 13, 14 and 23, stop in mid-sentence and are finished by the rows of
// their table.
constexpr TCodeTableRow Tab100[] = {
    {"", "  - nie wypełnione"},
    {"01", "01 - pracownik"},
    {"02", "02 - osoba wykonująca pracę nakładczą"},
    {"03", "03 - członek spółdzielni"},
    {"04", "04 - osoba wykonująca umowę agencyjną lub umowę zlecenia"},
    {"05", "05 - osoba wykonująca pozarolniczą działalność"},
    {"06", "06 - poseł lub senator"},
    {"07", "07 - stypendysta sportowy"},
    {"08", "08 - osoba wykonująca odpłatnie pracę na podstawie skierowania do pracy, w czasie odbywania kary pozbawienia wolności lub tymczasowego aresztowania"},
    {"09", "09 - osoba bezrobotna"},
    {"10", "10 - duchowny"},
    {"11", "11 - osoba służby mundurowej"},
    {"12", "12 - osoba przebywająca na urlopie wychowawczym lub pobierająca zasiłek macierzyński"},
    {"13", "13 - osoba, która na podstawie odrębnych przepisów lub układów zbiorowych pracy"},
    {"14", "14 - osoba, która z pomocy społeczniej otrzymuje"},
    {"15", "15 - małżonek pracownika skierowanego do pracy w przedstawicielstwie dyplomatycznym, urzędzie konsularnym, stałym przedstawicielstwie przy ONZ lub w innej misji specjalnej za granicą, w instytucie, ośrodku informacji kultury za granicą"},
    {"16", "16 - obywatel polski wykonujący pracę w podmiocie zagranicznym"},
    {"17", "17 - osoba, która z powodu sprawowania opieki nad członkiem rodziny spełniającym warunki do przyznania zasiłku pielęgnacyjnego nie podlega ubezpieczeniom emerytalnemu i rentowym z innych tytułów"},
    {"18", "18 - student lub uczestnik studiów doktoranckich"},
    {"19", "19 - osoba kontynuująca ubezpieczenie"},
    {"20", "20 - pracownik wymiaru sprawiedliwości"},
    {"21", "21 - osoba nie pozostająca na wyłącznym utrzymaniu ubezpieczonego"},
    {"22", "22 - kombatant"},
    {"23", "23 - cudzoziemiec, który przebywa na terytorium RP na podstawie"},
    {"24", "24 - osoby objęte dobrowolnym ubezpieczeniem"},
    {"25", "25 - emeryt lub rencista nie podlegający ubezpieczeniu społecznemu"},
    {"50", "50 - osoba objęta innym tytułem ubezpieczeń"},
};
// Divides code 01 of table 100. Rows 20 to 22 count the years of a young worker's training, while
// 23 belongs to a different kind of contract, so the last digit is a year only up to 22.
constexpr TCodeTableRow Tab101[] = {
    {"", "  - nie wypełnione"},
    {"10", "10 - zatrudniony na podstawie umowy o pracę"},
    {"20", "20 - młodociany I rok nauki"},
    {"21", "21 - młodociany II rok nauki"},
    {"22", "22 - młodociany III rok nauki"},
    {"23", "23 - zatrudniony na podstawie umowy o pracę w celu przygotowania wykonywania określonej pracy"},
};
// Code 02 has no finer division, so a single "00" row repeats the label of table 100. Tables 108,
// 115, 117 and 119 do the same. "00" is a real code and differs from the empty one, which says
// that nothing was chosen.
constexpr TCodeTableRow Tab102[] = {
    {"", "  - nie wypełnione"},
    {"00", "00 - osoba wykonująca pracę nakładczą"},
};
// Rows 10 to 12 are members, told apart by the kind of cooperative. Row 20 is for people who work
// there without being members, including candidates for membership.
constexpr TCodeTableRow Tab103[] = {
    {"", "  - nie wypełnione"},
    {"10", "10 - członek rolniczej spółdzielni produkcyjnej"},
    {"11", "11 - członek spółdzielni kółek rolniczych"},
    {"12", "12 - członek innej spółdzielni zajmującej się produkcją rolną"},
    {"20", "20 - osoba wykonująca pracę w spółdzielni lub w gospodarstwie rolnym spółdzielni na innej podstawie niż stosunek pracy, nie będąca jej członkiem i wynagradzana według zasad obowiązujących członków spółdzielni, w tym kandydat na członka spółdzielni"},
};
// Codes 10 to 16 are for the person under contract and 20 to 23 for someone helping them. Code 10
// covers contracts of up to 14 days, 11 to 13 those of at least 15. A non-student on a 30-day
// contract at the principal's premises is 11, elsewhere 12; a helper in the same two cases is 21
// or 22. Several labels end in dots as part of the text, and the wording that would separate 14,
// 15 and 16 lies beyond them, so the code has to be shown with the label.
constexpr TCodeTableRow Tab104[] = {
    {"", "  - nie wypełnione"},
    {"10", "10 - osoba wykonująca umowę agencyjną lub umowę zlecenia zawartą na okres do 14 dni"},
    {"11", "11 - osoba wykonująca umowę agencyjną lub umowę zlecenia zawartą na okres co najmniej 15 dni, jeżeli nie jest uczniem szkoły ponadpodstawowej lub studentem do ukończenia 26 lat i praca jest wykonywana w siedzibie lub w miejscu prowadzenia działalności"},
    {"12", "12 - osoba wykonująca umowę agencyjną lub umowę zlecenia zawartą na okres co najmniej 15 dni, jeżeli nie jest uczniem szkoły ponadpodstawowej lub studentem do ukończenia 26 lat i praca nie jest wykonywana w siedzibie ani w miejscu prowadzenia dział..."},
    {"13", "13 - osoba wykonująca umowę agencyjną lub umowę zlecenia zawartą na okres co najmniej 15 dni, jeżeli jest uczniem szkoły ponadpodstawowej lub studentem do ukończenia 26 lat"},
    {"14", "14 - osoba wykonująca kolejną umowę agencyjną !lub umowę zlecenia zawartą z tym samym zleceniodawcą na okres krótszy niż 15 dni, jeżeli łączny okres, na który umowy zostały zawarte, wynosi co najmniej 15 dni, a przerwy pomiędzy tymi umowami są krót..."},
    {"15", "15 - osoba wykonująca kolejną umowę agencyjną lub umowę zlecenia zawartą z tym samym zleceniodawcą na okres krótszy niż 15 dni, jeżeli łączny okres, na który umowy zostały zawarte wynosi co najmniej 15 dni, a przerwy pomiędzy tymi umowami są krót..."},
    {"16", "16 - osoba wykonująca kolejną umowę agencyjną lub umowę zlecenia zawartą z tym samym zleceniodawcą na okres krótszy niż 15 dni, jeżeli łączny okres, na który umowy zostały zawarte, wynosi co najmniej 15 dni, a przerwy pomiędzy tymi umowami są krót..."},
    {"20", "20 - osoba współpracująca przy wykonywaniu umowy agencyjnej lub umowy zlecenia zawartej na okres do 14 dni"},
    {"21", "21 - osoba współpracująca z osobą wykonującą umowę agencyjną lub umowę zlecenia rodzącą obowiązek lub dającą prawo do ubezpieczeń społecznych, jeżeli nie jest uczniem szkoły ponadpodstawowej lub studentem do ukończenia 26 lat i praca jest wykonywan..."},
    {"22", "22 - osoba współpracująca z osobą wykonującą umowę agencyjną lub umowę zlecenia rodzącą obowiązek lub dającą prawo do ubezpieczeń społecznych, jeżeli nie jest uczniem szkoły ponadpodstawowej lub studentem do ukończenia 26 lat i praca nie jest wykon..."},
    {"23", "23 - osoba współpracująca z osobą wykonującą umowę agencyjną lub umowę zlecenia rodzącą obowiązek lub dającą prawo do ubezpieczeń społecznych, jeżeli jest uczniem szkoły ponadpodstawowej lub studentem do ukończenia 26 lat"},
};
// From 10 to 31 the codes come in pairs, the person and then the one working with them: 20 is an
// author, 21 the author's helper. The professions break this: 40 is a barrister, 41 any other
// profession, and 42 the helper for both. A last digit of 1 therefore does not always mean a
// helper.
constexpr TCodeTableRow Tab105[] = {
    {"", "  - nie wypełnione"},
    {"10", "10 - osoba prowadząca pozarolniczą działalność gospodarczą"},
    {"11", "11 - osoba współpracująca z osobą prowadzącą pozarolniczą działalność gospodarczą"},
    {"20", "20 - twórca"},
    {"21", "21 - osoba współpracująca z twórcą"},
    {"30", "30 - artysta"},
    {"31", "31 - osoba współpracująca z artystą"},
    {"40", "40 - adwokat"},
    {"41", "41 - osoba wykonująca inny wolny zawód niż adwokat"},
    {"42", "42 - osoba współpracująca z osobą wykonującą wolny zawód"},
};
// Code 20 says that no pay is drawn, which is an answer; only the empty code says that none was
// given.
constexpr TCodeTableRow Tab106[] = {
    {"", "  - nie wypełnione"},
    {"10", "10 - pobierający uposażenie"},
    {"20", "20 - nie pobierający uposażenia"},
};
// Both rows require that no retirement or disability insurance comes from another title. What
// separates them is health insurance: 10 if there is none from elsewhere, 20 if there is. A sports
// scholar already covered for health by another title is 20.
constexpr TCodeTableRow Tab107[] = {
    {"", "  - nie wypełnione"},
    {"10", "10 - pobierający stypendium (z wyjątkiem osób uczących się lub studiujących), jeśli nie podlega ubezpieczeniom emerytalnemu i rentowym oraz ubezpieczeniu zdrowotnemu z innego tytułu"},
    {"20", "20 - pobierający stypendium (z wyjątkiem osób uczących się lub studiujących), jeśli podlega ubezpieczeniu zdrowotnemu z innego tytułu, a nie podlega z innego tytułu ubezpieczeniom emerytalnemu i rentowym"},
};
constexpr TCodeTableRow Tab108[] = {
    {"", "  - nie wypełnione"},
    {"00", "00 - osoba wykonująca odpłatnie pracę na podstawie skierowania do pracy, w czasie odbywania kary pozbawienia wolności lub tymczasowego aresztowania"},
};
// Codes 10 and 11 differ only in whether unemployment benefit is drawn. The step from 20 to 40 is
// a gap in the codes, so a loop counting in tens would meet a code without a row.
constexpr TCodeTableRow Tab109[] = {
    {"", "  - nie wypełnione"},
    {"10", "10 - pobierająca zasiłek dla bezrobotnych"},
    {"11", "11 - nie pobierająca zasiłku dla bezrobotnych"},
    {"20", "20 - absolwent pobierający stypendium w okresie skierowania przez powiatowy urząd pracy na szkolenie lub odbycie stażu"},
    {"40", "40 - pobierająca zasiłek przedemerytalny lub świadczenie przedemerytalne z powiatowego urzędu pracy"},
};
// Codes 10 and 11 describe the same clergy, those without a business, and split the contribution
// base: 10 is the part up to the minimum, 11 the part above it. Choosing between them is a
// question about the amount and not about the person.
constexpr TCodeTableRow Tab110[] = {
    {"", "  - nie wypełnione"},
    {"10", "10 - duchowny nie prowadzący działalności gospodarczej, opłacający składkę od minimalnej podstawy wymiaru"},
    {"11", "11 - duchowny nie prowadzący działalności gospodarczej, opłacający składkę od nadwyżki ponad minimalną podstawę wymiaru"},
    {"20", "20 - duchowny nie prowadzący działalności gospodarczej, będący członkiem zakonu kontemplacyjno-klauzurowego lub misjonarzem"},
    {"30", "30 - duchowny prowadzący pozarolniczą działalność gospodarczą"},
    {"40", "40 - alumn seminarium duchownego, nowicjusz, postulant, juniorysta przed ukończeniem 25 roku życia"},
};
// The first digit separates the groups: 1x for non-career and substitute service, 20 for career
// soldiers, 3x and 40 for officers of the other services, 5x for people no longer serving who draw
// pay.
constexpr TCodeTableRow Tab111[] = {
    {"", "  - nie wypełnione"},
    {"10", "10 - żołnierz niezawodowy w służbie czynnej"},
    {"11", "11 - osoba odbywająca formy zastępcze służby wojskowej"},
    {"12", "12 - osoba odbywająca nadterminową zasadniczą służbę wojskową"},
    {"13", "13 - osoba odbywająca okresową służbę wojskową"},
    {"20", "20 - żołnierz zawodowy"},
    {"30", "30 - funkcjonariusz Policji"},
    {"31", "31 - funkcjonariusz UOP"},
    {"32", "32 - funkcjonariusz Straży Granicznej"},
    {"33", "33 - funkcjonariusz Państwowej Straży Pożarnej"},
    {"40", "40 - funkcjonariusz Służby Więziennej"},
    {"50", "50 - osoba w stanie spoczynku pobierająca uposażenie"},
    {"51", "51 - osoba w stanie spoczynku pobierająca uposażenie rodzinne"},
    {"52", "52 - osoba w stanie spoczynku pobierająca uposażenie po zwolnieniu ze służby"},
};
// The first four rows are for childcare leave and are chosen by conditions taken together. Without
// a pension or another insurance title, the choice is 10 for someone wholly supported by an
// insured person and 11 for someone who is not. A pension right leads to 20, another title to 30.
// Code 40 is for maternity benefit instead of leave. The dots ending label 11 are part of the
// text.
constexpr TCodeTableRow Tab112[] = {
    {"", "  - nie wypełnione"},
    {"10", "10 - osoba przebywająca na urlopie wychowawczym, pozostająca na wyłącznym utrzymaniu osoby podlegającej ubezpieczeniu zdrowotnemu, jeśli nie ma ustalonego prawa do emerytury lub renty i nie ma innego tytułu rodzącego obowiązek ubezpieczeń społecznych"},
    {"11", "11 - osoba przebywająca na urlopie wychowawczym, nie pozostająca na wyłącznym utrzymaniu osoby podlegającej ubezpieczeniu zdrowotnemu, jeśli nie ma ustalonego prawa do emerytury lub renty i nie ma innego tytułu rodzącego obowiązek ubezpieczeń społe..."},
    {"20", "20 - osoba przebywająca na urlopie wychowawczym, nie pozostająca na wyłącznym utrzymaniu osoby podlegającej ubezpieczeniu zdrowotnemu, jeśli ma ustalone prawo do emerytury lub renty"},
    {"30", "30 - osoba przebywająca na urlopie wychowawczym, nie pozostająca na wyłącznym utrzymaniu osoby podlegającej ubezpieczeniu zdrowotnemu, jeśli nie ma ustalonego prawa do emerytury lub renty i ma inny tytuł rodzący obowiązek ubezpieczeń społecznych"},
    {"40", "40 - osoba pobierająca zasiłek macierzyński, jeśli nie ma ustalonego prawa do emerytury lub renty i nie ma innego tytułu rodzącego obowiązek ubezpieczeń społecznych"},
};
// These labels are ends of sentences and make no sense alone: the title of this table and code 13
// of table 100 supply the beginning, "a person who". Show them together with one of those.
constexpr TCodeTableRow Tab113[] = {
    {"", "  - nie wypełnione"},
    {"10", "10 - pobiera świadczenia socjalne wypłacane w czasie urlopu"},
    {"20", "20 - która pobiera zasiłek socjalny na czas przekwalifikowania zawodowego i poszukiwania nowego zatrudnienia"},
};
// The benefits complete the sentence begun by code 14 of table 100, "a person who receives from
// social assistance". That is why 20 stands in the accusative, "rentę socjalną"; it is not meant
// to match a free-standing name.
constexpr TCodeTableRow Tab114[] = {
    {"", "  - nie wypełnione"},
    {"10", "10 - zasiłek stały"},
    {"11", "11 - gwarantowany zasiłek okresowy"},
    {"20", "20 - rentę socjalną"},
    {"21", "21 - zasiłek stały wyrównawczy"},
};
constexpr TCodeTableRow Tab115[] = {
    {"", "  - nie wypełnione"},
    {"00", "00 - małżonek pracownika skierowanego do pracy w przedstawicielstwie dyplomatycznym, urzędzie konsularnym, stałym przedstawicielstwie przy ONZ lub w innej misji specjalnej za granicą, w instytucie, ośrodku informacji kultury za granicą"},
};
// Both rows say where the work is done and continue code 16 of table 100. Row 20 carries a further
// condition, that the foreign employer has no seat or agency in Poland.
constexpr TCodeTableRow Tab116[] = {
    {"", "  - nie wypełnione"},
    {"10", "10 - za granicą"},
    {"20", "20 - na terytorium RP, jeżeli podmiot nie posiada w Polsce swojej siedziby ani przedstawicielstw"},
};
constexpr TCodeTableRow Tab117[] = {
    {"", "  - nie wypełnione"},
    {"00", "00 - osoba, która z powodu sprawowania opieki nad członkiem rodziny spełniającym warunki do przyznania zasiłku pielęgnacyjnego nie podlega ubezpieczeniom emerytalnemu i rentowym z innych tytułów"},
};
// The digits do not describe the conditions one by one. Codes 10 and 11 differ in whether the
// insured person fully supports the student, yet 21 is again a supported student, now insured
// under another title, and 20 is a doctoral student who does not study full time. Each row has to
// be read whole.
constexpr TCodeTableRow Tab118[] = {
    {"", "  - nie wypełnione"},
    {"10", "10 - student lub uczestnik dziennych studiów doktoranckich, pozostający na wyłącznym utrzymaniu ubezpieczonego, jeśli nie podlega ubezpieczeniom emerytalnemu i rentowym z innego tytułu"},
    {"11", "11 - student lub uczestnik dziennych studiów doktoranckich, nie pozostający na wyłącznym utrzymaniu ubezpieczonego, jeśli nie podlega ubezpieczeniom emerytalnemu i rentowym z innego tytułu"},
    {"20", "20 - uczestnik innych niż dzienne studiów doktoranckich, pozostający na wyłącznym utrzymaniu ubezpieczonego"},
    {"21", "21 - student lub uczestnik dziennych studiów doktoranckich, pozostający na wyłącznym utrzymaniu ubezpieczonego, jeśli podlega ubezpieczeniom emerytalnemu i rentowym z innego tytułu"},
    {"30", "30 - słuchacz Krajowej Szkoły Administracji Publicznej"},
};
constexpr TCodeTableRow Tab119[] = {
    {"", "  - nie wypełnione"},
    {"00", "00 - osoba kontynuująca ubezpieczenie"},
};
constexpr TCodeTableRow Tab120[] = {
    {"", "  - nie wypełnione"},
    {"10", "10 - sędzia"},
    {"20", "20 - prokurator"},
};
// Both rows are for people not wholly supported by the insured person, as code 21 of table 100
// already says; the codes only separate children and pupils from students of teacher training
// institutions.
constexpr TCodeTableRow Tab121[] = {
    {"", "  - nie wypełnione"},
    {"10", "10 - dziecko lub uczeń nie pozostający na wyłącznym utrzymaniu ubezpieczonego"},
    {"20", "20 - słuchacz zakładu kształcenia nauczycieli nie pozostający na wyłącznym utrzymaniu ubezpieczonego"},
};
constexpr TCodeTableRow Tab122[] = {
    {"", "  - nie wypełnione"},
    {"10", "10 - nie podlegający ubezpieczeniu społecznemu w RP"},
    {"20", "20 - nie pobierający emerytury lub renty"},
};
// Continues code 23 of table 100, "on the basis of", with the kind of residence card. Codes 10 and
// 11 share the permanent card and differ in whether the person works for a foreign mission or
// international institution.
constexpr TCodeTableRow Tab123[] = {
    {"", "  - nie wypełnione"},
    {"10", "10 - karty stałego pobytu i nie jest zatrudniony w obcych przedstawicielstwach dyplomatycznych, urzędach konsularnych, misjach lub międzynarodowych instytucjach"},
    {"11", "11 - karty stałego pobytu i jest zatrudniony w obcych przedstawicielstwach dyplomatycznych, urzędach konsularnych, misjach lub międzynarodowych instytucjach"},
    {"20", "20 - karty czasowego pobytu w związku z udzieleniem statusu uchodźcy"},
};
// A single row with no blank one before it, as in table 16 where the first row is also a real
// code. An empty code matches nothing here, and code that skips row 0 as the blank row would find
// the table empty.
constexpr TCodeTableRow Tab124[] = {
    {"10", "10 - osoby objęte dowolnym ubezpieczeniem zdrowotnym"},
};
// Codes have four digits, in general a code of table 100 followed by one from its extension table:
// 0110 is 01 with 10 from table 101. The list cannot be built by joining those tables, though:
// 0111 is here without a row 11 in table 101, row 21 there has no 0121 here, and 30 in 3000 is not
// in table 100. Labels are laid out differently, with three spaces before the code and a tab after
// it, so text split at " - " finds no break in them. After 0110 they end at the dash.
constexpr TCodeTableRow Tab200[] = {
    {"", "  - nie wypełnione"},
    {"0110", "   0110\t- pracownik podlegający ubezpieczeniom społecznym i ubezpieczeniu zdrowotnemu"},
    {"0111", "   0111\t- "},
    {"0112", "   0112\t- "},
    {"0120", "   0120\t- "},
    {"0124", "   0124\t- "},
    {"0125", "   0125\t- "},
    {"0126", "   0126\t- "},
    {"0200", "   0200\t- "},
    {"0310", "   0310\t- "},
    {"0320", "   0320\t- "},
    {"0411", "   0411\t- "},
    {"0412", "   0412\t- "},
    {"0417", "   0417\t- "},
    {"0418", "   0418\t- "},
    {"0421", "   0421\t- "},
    {"0422", "   0422\t- "},
    {"0424", "   0424\t- "},
    {"0425", "   0425\t- "},
    {"0426", "   0426\t- "},
    {"0427", "   0427\t- "},
    {"0428", "   0428\t- "},
    {"0429", "   0429\t- "},
    {"0510", "   0510\t- "},
    {"0511", "   0511\t- "},
    {"0520", "   0520\t- "},
    {"0530", "   0530\t- "},
    {"0540", "   0540\t- "},
    {"0543", "   0543\t- "},
    {"0544", "   0544\t- "},
    {"0545", "   0545\t- "},
    {"0550", "   0550\t- "},
    {"0560", "   0560\t- "},
    {"0610", "   0610\t- "},
    {"0710", "   0710\t- "},
    {"0720", "   0720\t- "},
    {"0800", "   0800\t- "},
    {"0910", "   0910\t- "},
    {"0911", "   0911\t- "},
    {"0920", "   0920\t- "},
    {"0940", "   0940\t- "},
    {"0941", "   0941\t- "},
    {"1010", "   1010\t- "},
    {"1011", "   1011\t- "},
    {"1012", "   1012\t- "},
    {"1020", "   1020\t- "},
    {"1040", "   1040\t- "},
    {"1050", "   1050\t- "},
    {"1110", "   1110\t- "},
    {"1111", "   1111\t- "},
    {"1112", "   1112\t- "},
    {"1113", "   1113\t- "},
    {"1114", "   1114\t- "},
    {"1120", "   1120\t- "},
    {"1130", "   1130\t- "},
    {"1131", "   1131\t- "},
    {"1132", "   1132\t- "},
    {"1133", "   1133\t- "},
    {"1134", "   1134\t- "},
    {"1140", "   1140\t- "},
    {"1150", "   1150\t- "},
    {"1151", "   1151\t- "},
    {"1152", "   1152\t- "},
    {"1153", "   1153\t- "},
    {"1211", "   1211\t- "},
    {"1240", "   1240\t- "},
    {"1310", "   1310\t- "},
    {"1320", "   1320\t- "},
    {"1321", "   1321\t- "},
    {"1322", "   1322\t- "},
    {"1422", "   1422\t- "},
    {"1500", "   1500\t- "},
    {"1610", "   1610\t- "},
    {"1700", "   1700\t- "},
    {"1810", "   1810\t- "},
    {"1811", "   1811\t- "},
    {"1830", "   1830\t- "},
    {"1900", "   1900\t- "},
    {"2010", "   2010\t- "},
    {"2020", "   2020\t- "},
    {"2030", "   2030\t- "},
    {"2110", "   2110\t- "},
    {"2120", "   2120\t- "},
    {"2210", "   2210\t- "},
    {"2230", "   2230\t- "},
    {"2240", "   2240\t- "},
    {"2410", "   2410\t- "},
    {"2500", "   2500\t- "},
    {"2501", "   2501\t- "},
    {"2510", "   2510\t- "},
    {"2511", "   2511\t- "},
    {"3000", "   3000\t- "},
    {"5000", "   5000\t- "},
};

// The index of all tables, each entry giving number, title and rows. The title is null where the
// table has none, so it must be tested before use as a string; titles also repeat, as for 31 and
// 32 or 100 and 200, and cannot serve as a key. Numbers rise but jump from 51 to 98 and from 124
// to 200. Up to 51 the index is the number less one; after that 98 stands at index 51 and 200 at
// 78, so entries must be found by comparing numbers. The number and the array name are paired by
// hand.
constexpr TCodeTableData CodeTables[] = {
    {1, "Rodzaj dokumentu", Tab1},
    {2, nullptr, Tab2},
    {3, nullptr, Tab3},
    {4, nullptr, Tab4},
    {5, nullptr, Tab5},
    {6, nullptr, Tab6},
    {7, nullptr, Tab7},
    {8, nullptr, Tab8},
    {9, nullptr, Tab9},
    {10, nullptr, Tab10},
    {11, nullptr, Tab11},
    {12, "Kod stopnia pokrewieństwa / powinowactwa", Tab12},
    {13, nullptr, Tab13},
    {14, nullptr, Tab14},
    {15, "Kod stopnia niepełnosprawności", Tab15},
    {16, "Kod rodzaju uprawnienia", Tab16},
    {17, "Informacja o rachunku bankowym", Tab17},
    {18, "Wybór płci", Tab18},
    {19, nullptr, Tab19},
    {20, nullptr, Tab20},
    {21, nullptr, Tab21},
    {22, nullptr, Tab22},
    {23, nullptr, Tab23},
    {24, nullptr, Tab24},
    {25, nullptr, Tab25},
    {26, nullptr, Tab26},
    {27, nullptr, Tab27},
    {28, nullptr, Tab28},
    {29, "Kod stopnia niezdolności do pracy", Tab29},
    {30, "Kod wykształcenia", Tab30},
    {31, "Kod Kasy Chorych", Tab31},
    {32, "Kod Kasy Chorych", Tab32},
    {33, "Typ identyfikatora osoby", Tab33},
    {34, "Kod terminu przesyłania deklaracji i raportów", Tab34},
    {35, "Kod informacji o przekroczeniu podstawy wymiaru składek", Tab35},
    {36, "Kod świadczenia / przerwy", Tab36},
    {37, "Kod składnika wynagrodzenia", Tab37},
    {38, nullptr, Tab38},
    {39, "Kod przyczyny wyrejestrowania ubezpieczonego", Tab39},
    {40, nullptr, Tab40},
    {41, nullptr, Tab41},
    {42, nullptr, Tab42},
    {43, nullptr, Tab43},
    {44, "Kod przyczyny wyrejestrowania płatnika składek", Tab44},
    {45, nullptr, Tab45},
    {46, nullptr, Tab46},
    {47, nullptr, Tab47},
    {48, "Kod okresu pracy górniczej ( pole 01 w bloku III.C, IV.C, V.C, VI.C", Tab48},
    {49, "Kod drużyny ratowniczej ( pole 04 w bloku III.C, IV.C, V.C, VI.C )", Tab49},
    {50, "Kod dniówek / zjazdów ( pole 10 w bloku III.C, IV.C, V.C, VI.C )", Tab50},
    {51, "Kod urlopu / nieobecności usprawiedliwionej (pole 11 w bloku III.C, IV.C, V.C, VI.C )", Tab51},
    {98, "Kod tyt. ubezp. - prawo do emerytury", Tab98},
    {99, "Kod tyt. ubezp. - stopień niepełnosprawności", Tab99},
    {100, "Kod tytułu ubezpieczenia - podmiot podstawowy", Tab100},
    {101, "Kod tytułu ubezpieczenia - Pracownik", Tab101},
    {102, "Kod tytułu ubezpieczenia", Tab102},
    {103, "Kod tytułu ubezpieczenia - rozszerzenie podmiotu", Tab103},
    {104, "Kod tytułu ubezpieczenia - rozszerzenie podmiotu", Tab104},
    {105, "Kod tytułu ubezpieczenia - rozszerzenie podmiotu", Tab105},
    {106, "Kod tytułu ubezpieczenia - poseł lub senator", Tab106},
    {107, "Kod tytułu ubezpieczenia - stypendysta", Tab107},
    {108, "Kod tytułu ubezpieczenia", Tab108},
    {109, "Kod tyt.ubezp. - Osoba bezrobotna ", Tab109},
    {110, "Kod tytułu ubezpieczenia - rozszerzenie podmiotu", Tab110},
    {111, "Kod tytułu ubezpieczenia - rozszerzenie podmiotu", Tab111},
    {112, "Kod tytułu ubezpieczenia - rozszerzenie podmiotu", Tab112},
    {113, "Kod tytułu ubezpieczenia - Osoba, która ", Tab113},
    {114, "Kod tyt.ubezp. - Osoba, która z pomocy społ otrzymuje", Tab114},
    {115, "Kod tytułu ubezpieczenia", Tab115},
    {116, "Kod tyt.ubezp. - Obywatel polski wykonujący pracę w podmiocie zagr.", Tab116},
    {117, "Kod tytułu ubezpieczenia", Tab117},
    {118, "Kod tytułu ubezpieczenia - rozszerzenie podmiotu", Tab118},
    {119, "Kod tytułu ubezpieczenia", Tab119},
    {120, "Kod tytułu ubezpieczenia - rozszerzenie podmiotu", Tab120},
    {121, "Kod tytułu ubezpieczenia - rozszerzenie podmiotu", Tab121},
    {122, "Kod tytułu ubezpieczenia - Kombatant", Tab122},
    {123, "Kod tyt.ubezp. Cudoziemiec, który przebywa na terytorium RP na podst.", Tab123},
    {124, nullptr, Tab124},
    {200, "Kod tytułu ubezpieczenia - podmiot podstawowy", Tab200},
};

} // namespace

// Sole way out of this source file to the tables. It builds nothing and cannot fail, and it can be
// called from the start-up code of other source files, because the constexpr arrays are filled in
// before any such code runs.
std::span<const TCodeTableData> CodeTableData()
{
    // The span takes its length from the array type, so a new entry in CodeTables is included
    // without a count to update. It refers to the array and does not copy it; the array lives as
    // long as the program, so callers may keep the span.
    return CodeTables;
}
