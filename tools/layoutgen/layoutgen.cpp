// layoutgen: the print layouts of the forms from their text definitions.
//
//   layoutgen --ini <print.ini> --out <dir> <definition.def>...
//
// Writes <dir>/<SYMBOL>.KVD2 for every definition; a file whose bytes would not change is
// left alone, so a rebuild touches nothing it does not have to. Exit 1 with the message of
// the first definition that cannot be mapped (file, line, reason).
#include "LayoutGen.h"

#include "base/QelError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList args = app.arguments();
    QString ini, outDir;
    QStringList definitions;
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--ini") && i + 1 < args.size())
            ini = args[++i];
        else if (args[i] == QLatin1String("--out") && i + 1 < args.size())
            outDir = args[++i];
        else if (!args[i].startsWith(QLatin1String("--")))
            definitions << args[i];
        else {
            err << "layoutgen: zły argument " << args[i] << Qt::endl;
            return 2;
        }
    }
    if (ini.isEmpty() || outDir.isEmpty() || definitions.isEmpty()) {
        err << "użycie: layoutgen --ini <print.ini> --out <katalog> <definicja.def>..." << Qt::endl;
        return 2;
    }
    try {
        const layoutgen::TPrintIni print = layoutgen::TPrintIni::Load(ini);
        QDir().mkpath(outDir);
        for (const QString& def : definitions) {
            QString symbol;
            const QByteArray bytes =
                layoutgen::GenerateLayout(layoutgen::ReadDefinitionLines(def), def, print, &symbol);
            const QString path = QDir(outDir).filePath(symbol + QStringLiteral(".KVD2"));
            QFile old(path);
            if (old.open(QIODevice::ReadOnly) && old.readAll() == bytes)
                continue;
            old.close();
            QFile f(path);
            if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size() || !f.flush())
                throw EQelError(QStringLiteral("Nie można zapisać pliku: %1").arg(path));
        }
    } catch (const EQelError& e) {
        err << "layoutgen: " << e.message() << Qt::endl;
        return 1;
    }
    return 0;
}
