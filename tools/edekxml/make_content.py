#!/usr/bin/env python3
"""Writes the declaration schemas and .DIGX definitions of resources/edeklaracje.

The positions (P_n) come from the form definitions through edekpos; everything else (header,
persons, attachments, scripts) is written here. Run after a definition changes:

    tools/edekxml/make_content.py build/test/tools/edekpos resources/edeklaracje

and commit what it wrote.
"""
import re
import subprocess
import sys
from pathlib import Path

ETD = "http://crd.gov.pl/xml/schematy/dziedzinowe/mf/2011/06/21/eD/DefinicjeTypy/"
PLACEHOLDER = "http://tavo.invalid/edeklaracje/2012/{}/"

# Library script shared by every return: identifiers, persons, addresses, exports.
START_SCRIPT = """
function Identyfikator(Pole: integer): string;
begin
  Result := USUNZNAKI(TRIM(TEKST(Pole)), '- ');
end;
function JestPESEL(Pole: integer): boolean;
begin
  Result := COPY(Identyfikator(Pole), 11, 1) <> '';
end;
function JestNIP(Pole: integer): boolean;
begin
  Result := (Identyfikator(Pole) <> '') and not JestPESEL(Pole);
end;
function JestPolska(Pole: integer): boolean;
var k: string;
begin
  k := TRIM(TEKST(Pole));
  Result := (k = '') or (k = 'POLSKA') or (k = 'Polska') or (k = 'PL');
end;
function Zaznaczone(Pole, Pierwszy, Ostatni: integer): string;
var i: integer; s: string;
begin
  s := '';
  for i := Pierwszy to Ostatni do
    if TAK(Pole, [i]) then
    begin
      if s <> '' then s := s + ' ';
      s := s + INTTOSTR(i);
    end;
  Result := s;
end;
procedure Eksportuj(PoleId, PoleNazwisko, PoleImie, PoleData: integer; Opis: string);
begin
  EKSPORT('JESTBEZPODPISU') := 1;
  EKSPORT('OPISBEZPODPISU') := Opis;
  if JestPESEL(PoleId) then EKSPORT('PESEL') := Identyfikator(PoleId)
  else EKSPORT('NIP') := Identyfikator(PoleId);
  EKSPORT('IMIE1') := TEKST(PoleImie);
  EKSPORT('NAZWISKO') := TEKST(PoleNazwisko);
  EKSPORT('DATAUR') := DATA(PoleData);
end;
""".strip()

OPIS_BEZ_PODPISU = (
    "Zeznanie można wysłać bez podpisu kwalifikowanego. Należy podać kwotę przychodu "
    "wykazaną w zeznaniu podatkowym złożonym za rok 2011."
)


def xml_escape(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


def positions(edekpos, symbol, mode, prefix, excluded):
    out = subprocess.run(
        [edekpos, symbol, mode, prefix] + excluded,
        check=True,
        capture_output=True,
        text=True,
        env={"ASAN_OPTIONS": "detect_leaks=0", "QT_QPA_PLATFORM": "offscreen"},
    ).stdout
    return [line for line in out.splitlines() if line.strip()]


def form_code(name, system_code, version="1-0E"):
    return f"""<xsd:element name="{name}">
  <xsd:complexType>
    <xsd:simpleContent>
      <xsd:extension base="xsd:string">
        <xsd:attribute name="kodSystemowy" type="xsd:string" use="required" fixed="{system_code}"/>
        <xsd:attribute name="wersjaSchemy" type="xsd:string" use="required" fixed="{version}"/>
      </xsd:extension>
    </xsd:simpleContent>
  </xsd:complexType>
</xsd:element>"""


def variant(value):
    return f"""<xsd:element name="WariantFormularza">
  <xsd:simpleType>
    <xsd:restriction base="xsd:byte">
      <xsd:enumeration value="{value}"/>
    </xsd:restriction>
  </xsd:simpleType>
</xsd:element>"""


def person(name, role, optional):
    occurs = ' minOccurs="0"' if optional else ""
    return f"""<xsd:element name="{name}"{occurs}>
  <xsd:complexType>
    <xsd:sequence>
      <xsd:element name="OsobaFizyczna" type="etd:TIdentyfikatorOsobyFizycznej1"/>
      <xsd:element name="AdresZamieszkania" type="etd:TAdres"/>
    </xsd:sequence>
    <xsd:attribute name="rola" type="xsd:string" use="required" fixed="{role}"/>
  </xsd:complexType>
</xsd:element>"""


def person_values(key, pos):
    """pos: id, surname, first name, birth date, then country .. post office (10 fields)."""
    ident, surname, name, born, country = pos[0], pos[1], pos[2], pos[3], pos[4]
    woj, powiat, gmina, ulica, dom, lokal, miejsc, kod, poczta = pos[5:14]
    o = f"{key}.OsobaFizyczna.etd:"
    a = f"{key}.AdresZamieszkania.AdresPol.etd:"
    z = f"{key}.AdresZamieszkania.AdresZagr.etd:"
    values = {
        f"{key}.rola": "-",
        o + "NIP": f"Identyfikator({ident})",
        o + "PESEL": f"Identyfikator({ident})",
        o + "ImiePierwsze": f"TEKST({name})",
        o + "Nazwisko": f"TEKST({surname})",
        o + "DataUrodzenia": f"P{born}",
        a + "KodKraju": '"PL"',
        a + "Wojewodztwo": f"P{woj}",
        a + "Powiat": f"P{powiat}",
        a + "Gmina": f"P{gmina}",
        a + "Ulica": f"P{ulica}",
        a + "NrDomu": f"P{dom}",
        a + "NrLokalu": f"P{lokal}",
        a + "Miejscowosc": f"P{miejsc}",
        a + "KodPocztowy": f"P{kod}",
        a + "Poczta": f"P{poczta}",
        z + "KodKraju": f"SZUKAJKOD('TKodKraju', 1, TEKST({country}), 'Kraj')",
        z + "KodPocztowy": f"P{kod}",
        z + "Miejscowosc": f"P{miejsc}",
        z + "Ulica": f"P{ulica}",
        z + "NrDomu": f"P{dom}",
        z + "NrLokalu": f"P{lokal}",
    }
    conditions = {
        f"{key}.OsobaFizyczna.choice.etd:NIP": f"not JestPESEL({ident})",
        f"{key}.OsobaFizyczna.choice.etd:PESEL": f"JestPESEL({ident})",
        f"{key}.AdresZamieszkania.choice.etd:AdresPol": f"JestPolska({country})",
        f"{key}.AdresZamieszkania.choice.etd:AdresZagr": f"not JestPolska({country})",
    }
    return values, conditions


# Attachments: element, form symbol, system code, variant, form code text.
ATTACHMENTS = {
    "PITO_18A": ("PIT-O", "PIT/O (18)", 18, "PIT/O"),
    "PITD_22A": ("PIT-D", "PIT/D (22)", 22, "PIT/D"),
    "PIT2K_6": ("PIT-2K", "PIT-2K (6)", 6, "PIT-2K"),
    "PITZG_4A": ("PIT-ZG", "PIT/ZG (4)", 4, "PIT/ZG"),
    "PITB_11": ("PIT-B", "PIT/B (11)", 11, "PIT/B"),
    "PITZ_3": ("PIT-Z", "PIT/Z (3)", 3, "PIT/Z"),
    "PITM_5": ("PIT-M", "PIT/M (5)", 5, "PIT/M"),
    "P28A_13": ("PIT-28A", "PIT-28/A (13)", 13, "PIT-28/A"),
    "P28B_11": ("PIT-28B", "PIT-28/B (11)", 11, "PIT-28/B"),
}

# Returns filed jointly: method 6, purpose 10, office 9, taxpayer 1 and 11-23, spouse 2 and 24-36.
JOINT_HEADER = dict(
    method=6,
    purpose=10,
    office=9,
    person=[1, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23],
    spouse=[2, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36],
    excluded=["1-5", "9-36"],
)

RETURNS = [
    # symbol, schema file, system code, variant, form code, joint (method field) or None,
    # purpose field, office field, person fields, spouse fields, excluded positions,
    # attachments with how many of each the return takes: as many copies as its calculation
    # counts, over the aliases it takes them under (the taxpayer's and, on a joint return, the
    # spouse's), so that the schema refuses a declaration carrying one the return did not count
    dict(
        symbol="PIT37_18",
        schema="PIT-37(18)_v1-0E.xsd",
        system="PIT-37 (18)",
        variant=18,
        code="PIT-37",
        **JOINT_HEADER,
        attachments=[("PITO_18A", 20), ("PITD_22A", 1), ("PIT2K_6", 1)],
    ),
    dict(
        symbol="PIT36_18",
        schema="PIT-36(18)_v1-0E.xsd",
        system="PIT-36 (18)",
        variant=18,
        code="PIT-36",
        **JOINT_HEADER,
        attachments=[
            ("PITZG_4A", 20),  # PITZG_Z1..10, PITZG_M_Z1..10
            ("PITB_11", 10),  # PITB_Z1..5, PITB_M_Z1..5
            ("PITZ_3", 2),  # PITZ, PITZ_M
            ("PITM_5", 4),  # PITM_Z1..2, PITM_M_Z1..2
            ("PITO_18A", 20),  # PITO_Z1..20
            ("PITD_22A", 1),  # PITD, or PITD_P / PITD_M
            ("PIT2K_6", 1),  # PIT2K, or PIT2K_P / PIT2K_M
        ],
    ),
] + [
    # One taxpayer: office 5, purpose 6, person 1 and 7-19.
    dict(
        symbol=symbol,
        schema=f"{code}({variant})_v1-0E.xsd",
        system=f"{code} ({variant})",
        variant=variant,
        code=code,
        method=None,
        purpose=6,
        office=5,
        person=[1, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19],
        spouse=None,
        excluded=["1-19"],
        attachments=attachments,
    )
    for symbol, code, variant, attachments in (
        ("PIT36L_8", "PIT-36L", 8, [("PITZG_4A", 10), ("PITB_11", 5), ("PITZ_3", 1)]),
        ("PIT38_8", "PIT-38", 8, [("PITZG_4A", 10)]),
        ("PIT39_4", "PIT-39", 4, [("PITZG_4A", 10)]),
        (
            "P28_16A",
            "PIT-28",
            16,
            [("P28A_13", 10), ("P28B_11", 10), ("PITO_18A", 20), ("PITD_22A", 1), ("PIT2K_6", 1)],
        ),
    )
]


def attachment_schema(edekpos, symbol, most):
    element, system, var, _ = ATTACHMENTS[symbol]
    occurs = f'maxOccurs="{most}"'
    pos = positions(edekpos, symbol, "xsd", "", [])
    body = "\n".join("          " + p for p in pos)
    return f"""<xsd:element name="{element}" minOccurs="0" {occurs}>
  <xsd:complexType>
    <xsd:sequence>
{indent(form_code("KodFormularza", system), 6)}
{indent(variant(var), 6)}
      <xsd:element name="PozycjeSzczegolowe">
        <xsd:complexType>
          <xsd:sequence>
{body}
          </xsd:sequence>
        </xsd:complexType>
      </xsd:element>
    </xsd:sequence>
  </xsd:complexType>
</xsd:element>"""


def indent(text, n):
    return "\n".join(" " * n + line for line in text.splitlines())


def write_return(edekpos, target, r):
    ns = PLACEHOLDER.format(r["code"])
    pos = positions(edekpos, r["symbol"], "xsd", "", r["excluded"])
    attachments = "\n".join(indent(attachment_schema(edekpos, a, most), 14) for a, most in r["attachments"])
    spouse = indent(person("Podmiot2", "Małżonek", True), 8) if r["spouse"] else ""
    schema = f"""<?xml version="1.0" encoding="UTF-8"?>
<!-- Schema of the program, written after the printed form: not the tax authority's file.
     The form's own namespace is not known here; the one below is a placeholder of ours. -->
<xsd:schema xmlns="{ns}" xmlns:xsd="http://www.w3.org/2001/XMLSchema" xmlns:etd="{ETD}" targetNamespace="{ns}" elementFormDefault="qualified" attributeFormDefault="unqualified" xml:lang="pl">
  <xsd:import namespace="{ETD}" schemaLocation="StrukturyDanych_v3-0E.xsd"/>
  <xsd:annotation>
    <xsd:documentation>Zastępcza przestrzeń nazw programu: przestrzeń nazw wzoru nie jest znana.</xsd:documentation>
  </xsd:annotation>
  <xsd:element name="Deklaracja">
    <xsd:complexType>
      <xsd:sequence>
        <xsd:element name="Naglowek">
          <xsd:complexType>
            <xsd:sequence>
{indent(form_code("KodFormularza", r["system"]), 14)}
{indent(variant(r["variant"]), 14)}
              <xsd:element name="CelZlozenia">
                <xsd:complexType>
                  <xsd:simpleContent>
                    <xsd:extension base="etd:TCelZlozenia">
                      <xsd:attribute name="poz" type="xsd:string" use="required" fixed="P_{r["purpose"]}"/>
                    </xsd:extension>
                  </xsd:simpleContent>
                </xsd:complexType>
              </xsd:element>
              <xsd:element name="Rok" type="etd:TRok"/>
              <xsd:element name="KodUrzedu" type="etd:TKodUS"/>
            </xsd:sequence>
          </xsd:complexType>
        </xsd:element>
{indent(person("Podmiot1", "Podatnik", False), 8)}
{spouse}
        <xsd:element name="PozycjeSzczegolowe">
          <xsd:complexType>
            <xsd:sequence>
{chr(10).join("              " + p for p in pos)}
            </xsd:sequence>
          </xsd:complexType>
        </xsd:element>
        <xsd:element name="Pouczenie" type="etd:TWybor1"/>
        <xsd:element name="Zalaczniki" minOccurs="0">
          <xsd:complexType>
            <xsd:sequence>
              <xsd:element name="ORD-ZU" minOccurs="0">
                <xsd:complexType>
                  <xsd:sequence>
                    <xsd:element name="P_13" type="etd:TTekstowy"/>
                  </xsd:sequence>
                </xsd:complexType>
              </xsd:element>
{attachments}
            </xsd:sequence>
          </xsd:complexType>
        </xsd:element>
      </xsd:sequence>
    </xsd:complexType>
  </xsd:element>
</xsd:schema>
"""
    choice_types = sorted(set(re.findall(r'type="(TWybor[0-9_]+)"', schema)))
    if 'type="TWyboryLista"' in schema:
        defined_list = (
            '  <xsd:simpleType name="TWyboryLista">\n'
            '    <xsd:annotation><xsd:documentation>Numery zaznaczonych kwadratów oddzielone spacją</xsd:documentation></xsd:annotation>\n'
            '    <xsd:restriction base="xsd:token">\n      <xsd:pattern value="[0-9]+( [0-9]+)*"/>\n'
            '    </xsd:restriction>\n  </xsd:simpleType>\n'
        )
    else:
        defined_list = ""
    defined = "".join(
        f'  <xsd:simpleType name="{t}">\n    <xsd:restriction base="xsd:byte">\n'
        + "".join(f'      <xsd:enumeration value="{v}"/>\n' for v in t[len("TWybor"):].split("_"))
        + "    </xsd:restriction>\n  </xsd:simpleType>\n"
        for t in choice_types
    )
    schema = schema.replace("  <xsd:element name=\"Deklaracja\">", defined + defined_list + "  <xsd:element name=\"Deklaracja\">", 1)
    schema = "\n".join(line for line in schema.splitlines() if line.strip()) + "\n"
    (target / r["schema"]).write_text(schema, encoding="utf-8")

    values, conditions = {}, {}
    values["Deklaracja.xmlns"] = "-"
    values["Deklaracja.xmlns:etd"] = "-"
    p = r["person"]
    values["Deklaracja.Naglowek.KodFormularza"] = (
        f"Eksportuj({p[0]}, {p[1]}, {p[2]}, {p[3]}, '{OPIS_BEZ_PODPISU}'); Result := '{r['code']}'"
    )
    values["Deklaracja.Naglowek.KodFormularza.kodSystemowy"] = "-"
    values["Deklaracja.Naglowek.KodFormularza.wersjaSchemy"] = "-"
    values["Deklaracja.Naglowek.WariantFormularza"] = str(r["variant"])
    values["Deklaracja.Naglowek.CelZlozenia"] = f"DAJNUMERPRZELACZNIKA({r['purpose']})"
    values["Deklaracja.Naglowek.CelZlozenia.poz"] = "-"
    values["Deklaracja.Naglowek.Rok"] = '"2012"'
    values["Deklaracja.Naglowek.KodUrzedu"] = f"DAJKODUS({r['office']})"
    v, c = person_values("Deklaracja.Podmiot1", p)
    values.update(v)
    conditions.update(c)
    if r["spouse"]:
        v, c = person_values("Deklaracja.Podmiot2", r["spouse"])
        values.update(v)
        conditions.update(c)
        conditions["Deklaracja.Podmiot2"] = f"TAK({r['method']}, [2, 3])"
    digx_values = [f"    <{k}>{xml_escape(t)}</{k}>" for k, t in values.items()]
    digx_values += ["    " + line for line in positions(edekpos, r["symbol"], "digx", "Deklaracja.PozycjeSzczegolowe", r["excluded"])]
    digx_values.append("    <Deklaracja.Pouczenie>1</Deklaracja.Pouczenie>")
    conditions["Deklaracja.Zalaczniki.ORD-ZU"] = f"TAK({r['purpose']}, [2])"
    digx_values.append(
        "    <Deklaracja.Zalaczniki.ORD-ZU.P_13>"
        + xml_escape("UTWORZPOLE('ORDZU_P13'); Result := TEKST('ORDZU_P13')")
        + "</Deklaracja.Zalaczniki.ORD-ZU.P_13>"
    )
    for a, _ in r["attachments"]:
        element, system, var, code = ATTACHMENTS[a]
        key = f"Deklaracja.Zalaczniki.{element}"
        conditions[key] = (
            f"var a: string; begin a := DAJALIASFORMULARZA('{a}', INDEX + 1); "
            f"EKSPORT('ZALACZNIK') := a; Result := a <> ''; end;"
        )
        digx_values.append(
            f"    <{key}.KodFormularza>"
            + xml_escape(f"USTAWFORMULARZ(IMPORT('ZALACZNIK')); Result := '{code}'")
            + f"</{key}.KodFormularza>"
        )
        digx_values.append(f"    <{key}.KodFormularza.kodSystemowy>-</{key}.KodFormularza.kodSystemowy>")
        digx_values.append(f"    <{key}.KodFormularza.wersjaSchemy>-</{key}.KodFormularza.wersjaSchemy>")
        digx_values.append(f"    <{key}.WariantFormularza>{var}</{key}.WariantFormularza>")
        digx_values += ["    " + line for line in positions(edekpos, a, "digx", f"{key}.PozycjeSzczegolowe", [])]
    digx_conditions = [f"    <{k}>{xml_escape(t)}</{k}>" for k, t in conditions.items()]
    digx = f"""<?xml version="1.0" encoding="UTF-8"?>
<!-- Definition of the program for {r['code']}: not the tax authority's file. -->
<Definicja>
  <Skrypty><SHTTPSciezka>http://tavo.invalid/edeklaracje/2012/{r['schema']}</SHTTPSciezka></Skrypty>
  <SkryptPoczatkowy><![CDATA[{START_SCRIPT}]]></SkryptPoczatkowy>
  <Wartosci>
{chr(10).join(digx_values)}
  </Wartosci>
  <Warunki>
{chr(10).join(digx_conditions)}
  </Warunki>
</Definicja>
"""
    (target / f"{r['symbol']}.DIGX").write_text(digx, encoding="utf-8")


def main():
    edekpos, target = sys.argv[1], Path(sys.argv[2])
    only = sys.argv[3:]
    for r in RETURNS:
        if not only or r["symbol"] in only:
            write_return(edekpos, target, r)


if __name__ == "__main__":
    main()
