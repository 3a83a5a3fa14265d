#!/usr/bin/env bash
# Every road that reads a set's data text a user wrote checks it alike:
#   batch_roads.sh PROGRAM PRINTEXPORT PAGESHOT EDEKXML
# (run under dbus-run-session for the automation's NewWindow; without a session bus that
# column is left out, and said so).
# The joint PIT-37 set, whole, goes through every road with status 0; each finding of the check
# put into it reaches every road with that road's status and its line: DTX= 1 for a set that
# is cut or whose block's end line is mistyped, a section mistyped, a blank before a position's "=", two blocks under one ID, a tie its return does not take or an
# attachment no return counts (its MDID1 names no block, its ALIAS is missing or another
# form's, a spouse's in a return one person files, two blocks under one alias), a block tied
# or linked to itself, a spouse's return linked to no return of the other spouse (written
# after another client, the line names no return to link to), two wives' returns beside one
# husband's (a couple copied from another, the wife's link left), returns of two persons linked
# as one person's or one person's two returns of a form (a client copied from another), a couple's PIT/D whose tie a mark of a
# return contradicts (the couple's set of the PIT/D fixtures), 2 for an entry not taken as
# typed; printexport, pageshot and edekxml 1 (edekxml 2 for a set it cannot read at all);
# NewWindow fails with the line, but for an unreadable value, which the window shows in its
# field as typed (each dbus-send is a peer of its own, which the windows it opened do not
# answer: they stay). An error the check of the calculated set finds (the spouse named as the
# taxpayer, an amount on a second PIT/O, counted nowhere; a wrong PESEL in the first of a
# couple's linked returns, which the returns calculated after it once dropped) is DTX='s 3,
# and 1 of printexport and pageshot (which still write their files) and of edekxml, each with
# its line; NewWindow opens such a set, whose window lists it. A set DTX= refuses (1) is calculated on no road: edekxml
# writes no XML of it, and of every other set it reads; a cut set writes nothing anywhere.
# printexport and pageshot answer an option they do not know in Polish with status 2. Every
# line names its block ("Blok 4 (PIT37_18, ID=MAZ)"), and of a text of two clients edekxml tells
# the lines and the status of the return it declares and of what is tied or linked to it (the
# first return, the clean client's, declared with status 0; the other named by its ID); an
# alias the returns of both have is refused with their IDs.
set -uo pipefail
program=$1 printexport=$2 pageshot=$3 edekxml=$4
fixture="$(dirname "$0")/../fixtures/deductions/joint_pit37.txt"
. "$(dirname "$0")/program_session.sh"
work=$dir
server=
trap '[ -n "$server" ] && kill "$server" 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT
unset DISPLAY WAYLAND_DISPLAY
fail() { echo "FAIL: $*" >&2; exit 1; }

# The fixture with its line "37=60000" replaced (its line ends are LF, code page 1250).
variant() { sed "s/^37=60000\$/$2/" "$fixture" >"$work/$1.txt"; }
cp "$fixture" "$work/whole.txt"
sed -n '1,/^37=/p' "$fixture" | sed '$d' >"$work/cut.txt"
variant blank '37=96 000'
variant blankkey '37 =84000'
variant comma '37=96000,50'
variant unknown '37=60000\n999=5\nABC=7'
variant twice '37=96000\n37=60000'
variant unreadable '37="64.800,00"'
variant replaced '37=60000\n129=2'
sed 's/^24=KOWALSKA$/24=KOWALSKI/; s/^25=ANNA$/25=JAN/' "$fixture" >"$work/calculated.txt"
{ cat "$fixture"; printf '[BEGINDATA]\n[Files]\nProjectSymbol=PITM_5\n[PARAM]\nID=MALOLETNI\nMDID1=JOINT-PIT37\nALIAS=PITM_Z1\n[FormulData]\n[ENDDATA]\n'; } >"$work/tie.txt"
# the PIT/O's header: its MDID1 mistyped, its ALIAS left out or a PIT/B's, a second PIT/O under its alias
sed '0,/^MDID1=JOINT-PIT37$/s//MDID1=JOINT-PIT36/' "$fixture" >"$work/untied.txt"
sed '/^ALIAS=PITO_Z1$/d' "$fixture" >"$work/noalias.txt"
sed 's/^ALIAS=PITO_Z1$/ALIAS=PITB_Z1/' "$fixture" >"$work/otheralias.txt"
{ cat "$fixture"; printf '[BEGINDATA]\n[Files]\nProjectSymbol=PITO_18A\n[PARAM]\nID=JOINT-PITO2\nMDID1=JOINT-PIT37\nALIAS=PITO_Z1\n[FormulData]\n[ENDDATA]\n'; } >"$work/shared.txt"
# a couple's PIT/D tied to his PIT-37, which a person wrote as sending it with her return
sed '0,/^37=60000\r$/s//37=60000\r\n132=001\r/' "$(dirname "$0")/../fixtures/edeklaracje/pit37_pit28_separate_pitd.txt" >"$work/pitdmarks.txt"
# a second PIT/O with the internet expenses, which are the first PIT/O's to count
{ cat "$fixture"; printf '[BEGINDATA]\n[Files]\nProjectSymbol=PITO_18A\n[PARAM]\nID=JOINT-PITO2\nMDID1=JOINT-PIT37\nALIAS=PITO_Z2\n[FormulData]\n219=760\n[ENDDATA]\n'; } >"$work/secondpito.txt"
# the return's block once more under its ID (a second client copied from it), its section
# header mistyped
{ cat "$fixture"; sed -n '1,/^\[ENDDATA\]$/p' "$fixture" | sed 's/^11=KOWALSKI$/11=NOWAK/'; } >"$work/sameid.txt"
sed '0,/^\[FormulData\]$/s//[FormulDta]/' "$fixture" >"$work/section.txt"
sed '0,/^\[ENDDATA\]$/s//[END DATA]/' "$fixture" >"$work/endline.txt"
# the spouse's PIT/B in a trader's PIT-36 filed alone; the spouse's PIT-37 of a couple filing
# apart linked to none of the other spouse's returns
printf '[BEGINDATA]\n[Files]\nProjectSymbol=PIT36_18\n[PARAM]\nID=ZEZNANIE\n[FormulData]\n1=1234567883\n6=01\n11=KOWALSKI\n12=JAN\n451=100000\n355=8000\n[ENDDATA]\n[BEGINDATA]\n[Files]\nProjectSymbol=PITB_11\n[PARAM]\nID=PITB\nMDID1=ZEZNANIE\nALIAS=PITB_M_Z1\n[FormulData]\n9=WARSZAWA\n10=100000\n11=40000\n[ENDDATA]\n' >"$work/spousealias.txt"
sed '/^LDID1=MAZ$/d' "$(dirname "$0")/../fixtures/edeklaracje/pit37_separate_pitd.txt" >"$work/unlinked.txt"
# the couple's set linked, the spouse's alias left out: two returns of one person, each with the PIT/D
sed '/^ALIAS=PIT37_18_M$/d' "$(dirname "$0")/../fixtures/edeklaracje/pit37_separate_pitd.txt" >"$work/oneperson.txt"
# clients copied from others: a PIT-39 linked to another person's PIT-38 (a linked pair copied as
# a template), whose identifier, name and address the calculation would take; the joint set
# pasted again with new IDs; the wife of the joint set in a PIT-37 of her own as well
printf '[BEGINDATA]\n[Files]\nProjectSymbol=PIT38_8\n[PARAM]\nID=ON\n[FormulData]\n1=90010100009\n6=01\n7=KOWALSKI\n8=JAN\n9=01-01-1990\n[ENDDATA]\n[BEGINDATA]\n[Files]\nProjectSymbol=PIT39_4\n[PARAM]\nID=ONA\nLDID1=ON\n[FormulData]\n1=92071300002\n6=01\n7=NOWAK\n8=ANNA\n9=13-07-1992\n320=100000\n421=60000\n[ENDDATA]\n' >"$work/otherperson.txt"
{ cat "$fixture"; sed 's/JOINT-/KOPIA-/' "$fixture"; } >"$work/pastedtwice.txt"
{ cat "$fixture"; printf '[BEGINDATA]\n[Files]\nProjectSymbol=PIT37_18\n[PARAM]\nID=ANNA\n[FormulData]\n1=92071300002\n6=01\n11=KOWALSKA\n12=ANNA\n37=30000\n438=1335\n[ENDDATA]\n'; } >"$work/wifetwice.txt"
# a couple filing apart, linked as the README says (his PIT-37, her PIT-37 linked to it, her
# PIT-28 linked to hers), his PESEL with a wrong check digit (the fixture's lines end in CR LF)
awk 'BEGIN { RS = "\\[BEGINDATA\\]"; ORS = "" } NR == 2 || NR == 4 || NR == 5 { print "[BEGINDATA]" $0 }' \
  "$(dirname "$0")/../fixtures/edeklaracje/pit37_pit28_separate_pitd.txt" \
  | sed '/^LDID[0-9]*=/d; s/^1=90010100009\r$/1=90010100008\r/; s/^ID=ZONA\r$/&\nLDID1=MAZ\r/; s/^ID=ZONA28\r$/&\nLDID1=ZONA\r/' \
  >"$work/couple.txt"
# a second couple copied from the first and written before it, every ID changed but the wife's
# LDID1, left naming the first husband, their PIT/D tied to her: two wives beside him
separate="$(dirname "$0")/../fixtures/edeklaracje/pit37_separate_pitd.txt"
{ sed 's/^ID=\(MAZ\|ZONA\|ODSETKI\)\(\r\?\)$/ID=\12\2/; s/^MDID1=MAZ\(\r\?\)$/MDID1=ZONA2\1/' "$separate"
  cat "$separate"; } >"$work/copied.txt"
# a wife's return linked to none, written after another client and before her husband's
awk 'BEGIN { RS = "\\[BEGINDATA\\]"; ORS = "" } NR > 1 { b[NR] = $0 }
     END { print "[BEGINDATA]" b[3] "[BEGINDATA]" b[2] "[BEGINDATA]" b[4] }' "$work/unlinked.txt" \
  | cat "$fixture" - >"$work/afterclient.txt"
# the PIT/O tied to itself; the return linked to itself
sed '0,/^MDID1=JOINT-PIT37$/s//MDID1=JOINT-PITO1/' "$fixture" >"$work/selftie.txt"
sed '0,/^ID=JOINT-PIT37$/s//&\nLDID1=JOINT-PIT37/' "$fixture" >"$work/selflink.txt"
# two clients in one text: the joint PIT-37's, clean, then the couple's (its wife another woman
# than the joint return's spouse, whose PESEL the fixtures share)
sed 's/^1=92071300002\r$/1=88060601243\r/' "$work/couple.txt" | cat "$fixture" - >"$work/clients.txt"

# finding | DTX= | printexport | pageshot | edekxml | NewWindow (fails / opens) | the line (told
# by each road that fails)
findings=(
  'whole|0|0|0|0|opens|'
  'cut|1|1|1|2|fails|blok 1 (PIT37_18) nie kończy się wierszem "[ENDDATA]"'
  'tie|1|1|1|1|fails|Blok 4 (PITM_5, ID=MALOLETNI): Załącznik PITM_5 (PITM_Z1) jest dołączony do PIT37_18, który go nie przyjmuje'
  'untied|1|1|1|1|fails|Blok 2 (PITO_18A, ID=JOINT-PITO1): MDID1=JOINT-PIT36 nie wskazuje żadnego bloku zestawu'
  'noalias|1|1|1|1|fails|Blok 2 (PITO_18A, ID=JOINT-PITO1) dołączony do PIT37_18 (ID=JOINT-PIT37): brak ALIAS'
  'otheralias|1|1|1|1|fails|ALIAS=PITB_Z1 nie jest aliasem PITO_18A w PIT37_18, więc zeznanie go nie uwzględni. Wpisz w ALIAS: PITO_Z1 do PITO_Z20'
  'shared|1|1|1|1|fails|Bloki 2 (PITO_18A, ID=JOINT-PITO1) i 4 (PITO_18A, ID=JOINT-PITO2) dołączone do PIT37_18 (ID=JOINT-PIT37) mają ten sam ALIAS=PITO_Z1'
  'sameid|1|1|1|1|fails|Bloki 1 (PIT37_18, ID=JOINT-PIT37) i 4 (PIT37_18, ID=JOINT-PIT37) mają ten sam identyfikator ID=JOINT-PIT37: każde zeznanie i każdy załącznik potrzebuje w zestawie własnego ID'
  'section|1|1|1|1|fails|Blok 1 (PIT37_18, ID=JOINT-PIT37), wiersz 6: sekcji "[FormulDta]" nie ma w tekście danych, więc nie wczytano niczego pod nią'
  'blankkey|1|1|1|1|fails|("37 =84000"): odstęp przed "=", więc wpisu nie wczytano do poz. 37. Zapisz go bez odstępów: 37=84000.'
  'endline|1|1|1|2|fails|blok 1 (PIT37_18) kończy się błędnie zapisanym wierszem'
  'spousealias|1|1|1|1|fails|Blok 2 (PITB_11, ID=PITB) dołączony do PIT36_18 (ID=ZEZNANIE): ALIAS=PITB_M_Z1 jest aliasem załącznika małżonka, który uwzględnia tylko zeznanie wspólne małżonków, a PIT36_18 to zeznanie jednej osoby (w poz. 6 zaznaczono kwadrat 1)'
  'unlinked|1|1|1|1|fails|Blok 2 (PIT37_18, ID=ZONA): ALIAS=PIT37_18_M to zeznanie małżonka, a nie jest powiązane z żadnym zeznaniem współmałżonka, więc program policzy je tak, jakby współmałżonka nie było (wspólny PIT/D, jego zeznania). Powiąż je z zeznaniem współmałżonka, blokiem 1 (PIT37_18, ID=MAZ): wpisz w [PARAM] LDID1=MAZ.'
  'copied|1|1|1|1|fails|Bloki 2 (PIT37_18, ID=ZONA2) i 5 (PIT37_18, ID=ZONA) to zeznania PIT37_18 powiązane (LDID) jak zeznania jednej osoby (ALIAS=PIT37_18_M i ALIAS=PIT37_18_M)'
  'afterclient|1|1|1|1|fails|Blok 4 (PIT37_18, ID=ZONA): ALIAS=PIT37_18_M to zeznanie małżonka, a nie jest powiązane z żadnym zeznaniem współmałżonka, więc program policzy je tak, jakby współmałżonka nie było (wspólny PIT/D, jego zeznania). Powiąż je z zeznaniem współmałżonka: wpisz w [PARAM] LDID1= i ID jego zeznania.'
  'selftie|1|1|1|1|fails|Blok 2 (PITO_18A, ID=JOINT-PITO1): MDID1=JOINT-PITO1 wskazuje ten sam blok'
  'selflink|1|1|1|1|fails|Blok 1 (PIT37_18, ID=JOINT-PIT37): LDID1=JOINT-PIT37 wskazuje ten sam blok'
  'oneperson|1|1|1|1|fails|Bloki 1 (PIT37_18, ID=MAZ) i 2 (PIT37_18, ID=ZONA) to zeznania PIT37_18 powiązane (LDID) jak zeznania jednej osoby (ALIAS=PIT37_18 i ALIAS=PIT37_18), a jedna osoba składa jedno zeznanie PIT37_18'
  'otherperson|1|1|1|1|fails|Bloki 1 (PIT38_8, ID=ON) i 2 (PIT39_4, ID=ONA) są powiązane (LDID) jak zeznania jednej osoby, a podają różne numery PESEL: 90010100009 (poz. 1) i 92071300002 (poz. 1)'
  'pastedtwice|1|1|1|1|fails|Bloki 1 (PIT37_18, ID=JOINT-PIT37) i 4 (PIT37_18, ID=KOPIA-PIT37) to dwa zeznania PIT37_18 jednej osoby (PESEL 90010100009 w poz. 1 obu)'
  'wifetwice|1|1|1|1|fails|Bloki 1 (PIT37_18, ID=JOINT-PIT37) i 4 (PIT37_18, ID=ANNA) to dwa zeznania PIT37_18 jednej osoby (PESEL 92071300002 w poz. 2 bloku 1 i w poz. 1 bloku 4)'
  'blank|2|1|1|1|fails|Blok 1 (PIT37_18, ID=JOINT-PIT37) poz. 37: "96 000" - wczytano tylko "96"'
  'comma|2|1|1|1|fails|Blok 1 (PIT37_18, ID=JOINT-PIT37) poz. 37: "96000,50" - wczytano tylko "96000", bo "50" po przecinku'
  'unknown|2|1|1|1|fails|Blok 1 (PIT37_18, ID=JOINT-PIT37) poz. 999: "5" - formularz nie ma takiej pozycji'
  'twice|2|1|1|1|fails|Blok 1 (PIT37_18, ID=JOINT-PIT37) poz. 37: podana 2 razy ("96000", "60000") - wczytano ostatni wpis, "60000".'
  'unreadable|2|1|1|1|opens|Blok 1 (PIT37_18, ID=JOINT-PIT37) poz. 37: "64.800,00"'
  'replaced|2|1|1|1|fails|Blok 1 (PIT37_18, ID=JOINT-PIT37) poz. 129: "2" - pozycję oblicza program: wpis zastąpiono wartością "1"'
  'calculated|3|1|1|1|opens|błąd - Blok 1 (PIT37_18, ID=JOINT-PIT37) poz. 25: Nazwisko i imię małżonka są takie same jak podatnika.'
  'pitdmarks|1|1|1|1|fails|Blok 5 (PITD_22A, ID=ODSETKI) jest dołączony (MDID1) do PIT37_18 (ID=MAZ), a zeznania mówią, że PIT/D dołączono gdzie indziej: PIT37_18 (ID=MAZ) poz. 132="001"'
  'secondpito|3|1|1|1|opens|błąd - Blok 4 (PITO_18A, ID=JOINT-PITO2) poz. 19: Kwotę odliczenia z poz.19a należy wpisać w załączniku PIT/O nr 1. Kwota wpisana w kolejnym PIT/O nie jest odliczana.'
  'couple|3|1|1|1|opens|błąd - Blok 1 (PIT37_18, ID=MAZ) poz. 1: W poz.1 numer PESEL podatnika zawiera nieprawidłową cyfrę kontrolną.'
  'clients|3|1|1|0|opens|błąd - Blok 4 (PIT37_18, ID=MAZ) poz. 1: W poz.1 numer PESEL podatnika zawiera nieprawidłową cyfrę kontrolną.'
)
# road | the command (SET stands for the file)
roads=(
  "DTX=|$program DTX=SET CALC=1 DTXOUT=$work/out.txt HIDE=1"
  "printexport|$printexport SET --pdf $work/out.pdf"
  "pageshot|$pageshot --def PIT37_18 --data SET --out $work/shots"
  "edekxml|$edekxml SET"
)

if [ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
  "$program" >"$work/server.txt" 2>&1 &
  server=$!
  wait_for_name "$server" "$work/server.txt"
else
  echo "NewWindow: no session bus (run under dbus-run-session), left out"
fi

for finding in "${findings[@]}"; do
  IFS='|' read -r name dtx pdf shot xml window line <<<"$finding"
  statuses=("$dtx" "$pdf" "$shot" "$xml")
  for i in "${!roads[@]}"; do
    road=${roads[$i]%%|*} command=${roads[$i]#*|} expected=${statuses[$i]}
    rm -rf "$work/out.txt" "$work/out.pdf" "$work/shots"
    ${command//SET/$work/$name.txt} >"$work/stdout" 2>"$work/stderr"
    status=$?
    [ "$status" = "$expected" ] || fail "$road, $name: status $status, not $expected: $(cat "$work/stderr")"
    [ -z "$line" ] || [ "$expected" = 0 ] || grep -qF -- "$line" "$work/stderr" || fail "$road, $name: the line is not told: $(cat "$work/stderr")"
    if [ "$road" = edekxml ] && [ "$dtx" = 1 ]; then
      [ ! -s "$work/stdout" ] || fail "edekxml, $name: a set the check refuses was written"
    elif [ "$road" = edekxml ]; then
      grep -q '<Deklaracja' "$work/stdout" || fail "edekxml, $name: no XML written"
    fi
    if [ "$name" = calculated ]; then
      case $road in
        printexport) [ -s "$work/out.pdf" ] || fail "printexport, $name: no PDF written" ;;
        pageshot) [ -n "$(ls -A "$work/shots" 2>/dev/null)" ] || fail "pageshot, $name: no page written" ;;
      esac
    fi
    if [ "$name" = cut ] || [ "$name" = endline ]; then
      [ ! -e "$work/out.txt" ] && [ ! -e "$work/out.pdf" ] && [ -z "$(ls -A "$work/shots" 2>/dev/null)" ] \
        && [ ! -s "$work/stdout" ] || fail "$road, cut set: something was written"
    fi
  done
  if [ -n "$server" ]; then
    text=$(iconv -f CP1250 -t UTF-8 "$work/$name.txt")
    if answer=$(send --dest=pl.qeltv.Tavo2012NG /pl/qeltv/Tavo2012NG pl.qeltv.Tavo2012NG.ITAVO2012QEL.NewWindow \
                int64:0 boolean:false string:"$text" 2>&1); then
      [ "$window" = opens ] || fail "NewWindow, $name: the window opened: $answer"
      grep -q 'object path "/pl/qeltv/Tavo2012NG/window/' <<<"$answer" || fail "NewWindow, $name: $answer"
    else
      [ "$window" = fails ] || fail "NewWindow, $name: the call failed: $answer"
      grep -q 'pl.qeltv.Tavo2012NG.Error.OpenFailed' <<<"$answer" || fail "NewWindow, $name: $answer"
      grep -qF -- "$line" <<<"$answer" || fail "NewWindow, $name: the line is not told: $answer"
    fi
  fi
  echo "$name: every road as its table row says"
done

# edekxml of the text of two clients: the couple's return by its ID, with its own line; the
# alias both clients' returns have declares neither
$edekxml "$work/clients.txt" MAZ >"$work/stdout" 2>"$work/stderr"
status=$?
[ "$status" = 1 ] && grep -q '<Deklaracja' "$work/stdout" \
  && grep -qF 'błąd - Blok 4 (PIT37_18, ID=MAZ) poz. 1: W poz.1 numer PESEL' "$work/stderr" \
  || fail "edekxml, clients, MAZ: status $status: $(cat "$work/stderr")"
! grep -q 'JOINT-' "$work/stderr" || fail "edekxml, clients, MAZ: another client's line: $(cat "$work/stderr")"
$edekxml "$work/clients.txt" PIT37_18 >"$work/stdout" 2>"$work/stderr"
status=$?
[ "$status" = 1 ] && [ ! -s "$work/stdout" ] \
  && grep -qF 'Alias PIT37_18 nazywa kilka zeznań zestawu (ID=JOINT-PIT37, ID=MAZ)' "$work/stderr" \
  || fail "edekxml, clients, PIT37_18: status $status: $(cat "$work/stderr")"
echo "edekxml of two clients: the declared return's lines; an alias of both refused"

# A pipe where the file should be, a data text's or a declaration file's name, is refused at once
# by every road with the window's message (DTX= and printexport and pageshot 1, edekxml 2): no road
# waits for a writer that never comes.
mkfifo "$work/fifo.txt" "$work/fifo.TAVO2012NG"
statuses=(1 1 1 2)
for fifo in fifo.txt fifo.TAVO2012NG; do
  for i in "${!roads[@]}"; do
    road=${roads[$i]%%|*} command=${roads[$i]#*|} expected=${statuses[$i]}
    timeout 60 ${command//SET/$work/$fifo} >"$work/stdout" 2>"$work/stderr"
    status=$?
    [ "$status" != 124 ] || fail "$road, $fifo: still waiting on the pipe after 60 s"
    [ "$status" = "$expected" ] || fail "$road, $fifo: status $status, not $expected: $(cat "$work/stderr")"
    grep -qF "Nie znalazłem pliku: $work/$fifo" "$work/stderr" || fail "$road, $fifo: $(cat "$work/stderr")"
  done
done
echo "a pipe for a file: every road refuses it at once"

for tool in "$printexport $work/comma.txt --pdf $work/out.pdf" "$pageshot --def PIT37_18 --out $work/shots"; do
  $tool --nieznana >"$work/stdout" 2>"$work/stderr"
  status=$?
  [ "$status" = 2 ] || fail "${tool%% *} --nieznana: status $status"
  grep -q 'Nieznana opcja: --nieznana.' "$work/stderr" && grep -q 'Użycie:' "$work/stderr" \
    || fail "${tool%% *} --nieznana: $(cat "$work/stderr")"
done
echo "printexport and pageshot: an unknown option is told in Polish, status 2"
