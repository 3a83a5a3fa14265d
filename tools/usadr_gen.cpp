// Build-time tool: turns the Ministry's XSD code list of tax offices into the tax-office
// resources USADR_1 ... USADR_<count> that the program embeds.
//
//   usadr_gen <KodyUrzedowSkarbowych.xsd> <output folder> <count>
//
// The text is code page 1250 with CR LF lines: a header line naming the columns, then per
// province (from the first two digits of the code) a heading without a TAB, followed by one
// line per office of nine TAB-separated columns. The list gives only the name and the code,
// so the name goes into the first column, the code into the ninth and the others stay empty.
// The text is cut into <count> resources of equal size (the last one shorter), which may end
// in the middle of a line, as the reader expects.

#include "base/Cp1250.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <QXmlStreamReader>

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

namespace {

struct Office {
    QString code;
    QString name;
};

// Province names by the first two digits of the office code (the official province numbers).
const std::map<QString, QString>& provinces()
{
    static const std::map<QString, QString> names = {
        {"02", "dolnośląskie"},       {"04", "kujawsko-pomorskie"}, {"06", "lubelskie"},
        {"08", "lubuskie"},           {"10", "łódzkie"},            {"12", "małopolskie"},
        {"14", "mazowieckie"},        {"16", "opolskie"},           {"18", "podkarpackie"},
        {"20", "podlaskie"},          {"22", "pomorskie"},          {"24", "śląskie"},
        {"26", "świętokrzyskie"},     {"28", "warmińsko-mazurskie"}, {"30", "wielkopolskie"},
        {"32", "zachodniopomorskie"},
    };
    return names;
}

int fail(const QString& message)
{
    std::fprintf(stderr, "usadr_gen: %s\n", message.toUtf8().constData());
    return 1;
}

bool readOffices(const QString& path, std::vector<Office>& offices, QString& error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = path + ": " + file.errorString();
        return false;
    }
    QXmlStreamReader xml(&file);
    Office current;
    bool inEnumeration = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"enumeration") {
            current = Office{xml.attributes().value("value").toString(), QString()};
            inEnumeration = true;
        } else if (xml.isStartElement() && xml.name() == u"documentation" && inEnumeration) {
            current.name = xml.readElementText().simplified();
        } else if (xml.isEndElement() && xml.name() == u"enumeration") {
            offices.push_back(current);
            inEnumeration = false;
        }
    }
    if (xml.hasError()) {
        error = QString("%1:%2: %3").arg(path).arg(xml.lineNumber()).arg(xml.errorString());
        return false;
    }
    static const QRegularExpression codePattern("^[0-9]{4}$");
    std::map<QString, int> seen;
    for (const Office& o : offices) {
        if (!codePattern.match(o.code).hasMatch() || o.name.isEmpty() || o.name.contains('\t')) {
            error = "bad office entry: code \"" + o.code + "\", name \"" + o.name + "\"";
            return false;
        }
        if (!provinces().count(o.code.left(2))) {
            error = "no province for the code " + o.code;
            return false;
        }
        if (seen[o.code]++) {
            error = "code listed twice: " + o.code;
            return false;
        }
    }
    if (offices.empty()) {
        error = path + ": no offices";
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4)
        return fail("usage: usadr_gen <xsd> <output folder> <count>");
    const QString input = QString::fromLocal8Bit(argv[1]);
    const QDir outDir(QString::fromLocal8Bit(argv[2]));
    bool countOk = false;
    const int count = QByteArray(argv[3]).toInt(&countOk);
    if (!countOk || count < 1)
        return fail("bad count");

    std::vector<Office> offices;
    QString error;
    if (!readOffices(input, offices, error))
        return fail(error);
    std::stable_sort(offices.begin(), offices.end(),
                     [](const Office& a, const Office& b) { return a.code < b.code; });

    QString text = "nazwa\tulica\tkod_poczt\tmiasto\tnazwa_banku\trach_doch\trach_fin_jb\tzakres\r\n";
    QString province;
    for (const Office& o : offices) {
        if (o.code.left(2) != province) {
            province = o.code.left(2);
            text += "Województwo " + provinces().at(province) + "\r\n";
        }
        text += o.name + QString(8, '\t') + o.code + "\r\n";
    }
    bool encoded = false;
    const QByteArray bytes = WideToCp1250(text, &encoded);
    if (!encoded)
        return fail("a name has characters outside code page 1250");

    const qsizetype chunk = (bytes.size() + count - 1) / count;
    if (chunk * (count - 1) >= bytes.size())
        return fail("too little text for that many resources");
    if (!outDir.mkpath("."))
        return fail("cannot create " + outDir.path());
    for (int n = 0; n < count; ++n) {
        QFile out(outDir.filePath(QString("USADR_%1").arg(n + 1)));
        const QByteArray part = bytes.mid(n * chunk, chunk);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(part) != part.size()
            || !out.flush())
            return fail(out.fileName() + ": " + out.errorString());
    }
    return 0;
}
