/*
 * Loads the [Generale] settings into TConfigurazione through one table of keys. Template adapters
 * bind each key to a public field or to a getter and setter pair, and most keys also to an
 * ExportSettings field. Reading, saving and building the export settings all walk that table in
 * order. The save and export folders are held with native separators, and the export folder is
 * recomputed whenever the save folder or the dated-subfolder flag changes. Free functions read
 * [Database] and [File] and rewrite [File] and [AssSezionale], merging the user's edits with
 * whatever another program saved in the meantime.
 */
#include "settings/TConfigurazione.h"

#include "platform/ProgramFolder.h"
#include "platform/Today.h"
#include "records/DateText.h"
#include "settings/ExportSettings.h"
#include "settings/SectionMerge.h"

#include <QDir>

#include <type_traits>

namespace {

// Section names of the settings file, shared by the reading and writing code below.
const QString kConfig = QStringLiteral("Config");
const QString kDatabase = QStringLiteral("Database");
const QString kFile = QStringLiteral("File");
const QString kAssSezionale = QStringLiteral("AssSezionale");
const QString kGenerale = QStringLiteral("Generale");

// Folders are held, shown and saved with the platform's separators only: a
// "/out" typed or brought from another system is "\out" on Windows.
QString nativeFolder(const QString &folder)
{
    return QDir::toNativeSeparators(folder);
}

// Gives the folder with a trailing separator; when dated, today's short date is added as one more
// level. For example, "D:\Salva" becomes "D:\Salva" + separator + datacorta(today()) + separator.
QString exportFolderFor(const QString &saveFolder, bool dated)
{
    QString folder = nativeFolder(saveFolder) + pathSeparator();
    if (dated)
        folder += datacorta(today()) + pathSeparator();
    return folder;
}

// Reading and writing a member of an object through a QVariant, for the
// table of keys.
template <typename>
struct MemberOf;
template <typename Object, typename Value>
struct MemberOf<Value Object::*>
{
    using ObjectType = Object;
    using ValueType = Value;
};

// Member is a pointer to a data member, and MemberOf splits its type into the owning class and the
// value type. get wraps the field in a QVariant, and set converts the QVariant back to the field's
// own type.
template <auto Member>
struct Field
{
    using Object = typename MemberOf<decltype(Member)>::ObjectType;
    using Value = typename MemberOf<decltype(Member)>::ValueType;
    static QVariant get(const Object &object) { return QVariant::fromValue(object.*Member); }
    static void set(Object &object, const QVariant &value) { object.*Member = value.value<Value>(); }
};

// A value kept behind a getter and a setter with rules of their own.
template <auto Getter, auto Setter>
struct Property
{
    using Value = std::invoke_result_t<decltype(Getter), const TConfigurazione &>;
    // Value is the getter's return type (QString or bool here), so set converts the QVariant to
    // that type before calling the setter, which applies its own rules.
    static QVariant get(const TConfigurazione &c) { return QVariant::fromValue((c.*Getter)()); }
    static void set(TConfigurazione &c, const QVariant &value) { (c.*Setter)(value.value<Value>()); }
};

// Exported defaults to nullptr, and if constexpr then leaves exportTo null. A key given an
// ExportSettings member instead gets that member's Field setter as its export step.
template <typename Access, auto Exported = nullptr>
constexpr GeneraleKey makeKey(const char *name, GeneraleKey::Kind kind, const char *defaultValue,
                              const char *fallback = nullptr)
{
    void (*exportTo)(ExportSettings &, const QVariant &) = nullptr;
    if constexpr (!std::is_null_pointer_v<decltype(Exported)>)
        exportTo = &Field<Exported>::set;
    return {name, kind, defaultValue, fallback, &Access::get, &Access::set, exportTo};
}

using C = TConfigurazione;
using E = ExportSettings;
constexpr GeneraleKey::Kind kText = GeneraleKey::Text;

// The table order matters to leggiconfig(): each fallback key is read before the key that names
// it.
const GeneraleKey kGeneraleKeys[] = {
    makeKey<Field<&C::FPeriodoSalvataggio>>("PeriodoSalvataggio", GeneraleKey::Number, "0"),
    makeKey<Property<&C::CartellaSalvataggio, &C::setCartellaSalvataggio>>("CartellaSalvataggio", kText, nullptr),
    makeKey<Property<&C::CreaSottocartelle, &C::setCreaSottocartelle>>("CreaSottocartelle", GeneraleKey::Flag, "1"),
    makeKey<Field<&C::FEstensioneTXT>, &E::estensioneTXT>("EstensioneTXT", GeneraleKey::Flag, "0"),
    makeKey<Field<&C::FAttivita>, &E::attivita>("Attivita", kText, "0"),
    makeKey<Field<&C::FRegistro>, &E::registro>("Registro", kText, "A"),
    makeKey<Field<&C::FSettore>, &E::settore>("Settore", kText, ""),
    makeKey<Field<&C::FContoDare>, &E::contoDare>("ContoDare", kText, ""),
    makeKey<Field<&C::FContoAvere>, &E::contoAvere>("ContoAvere", kText, ""),
    makeKey<Field<&C::FSettoreBollo>, &E::settoreBollo>("SettoreBollo", kText, "", "Settore"),
    makeKey<Field<&C::FContoDareBollo>, &E::contoDareBollo>("ContoDareBollo", kText, "", "ContoDare"),
    makeKey<Field<&C::FContoAvereBollo>, &E::contoAvereBollo>("ContoAvereBollo", kText, "", "ContoAvere"),
    makeKey<Field<&C::FIVA>, &E::iva>("IVA", kText, "22"),
    makeKey<Field<&C::FInapplicabilita>, &E::inapplicabilita>("Inapplicabilita", kText, ""),
    makeKey<Field<&C::FVoceIva>, &E::voceIva>("VoceIva", kText, ""),
    makeKey<Field<&C::FInapplicabilitaBollo>, &E::inapplicabilitaBollo>("InapplicabilitaBollo", kText, "",
                                                                        "Inapplicabilita"),
    makeKey<Field<&C::FVoceIvaBollo>, &E::voceIvaBollo>("VoceIvaBollo", kText, "", "VoceIva"),
    makeKey<Field<&C::FDistinta>>("Distinta", GeneraleKey::Flag, "1"),
};

// Looks a key up by exact name. The name must be one of the table's, since no result exists for
// any other.
const GeneraleKey &generaleKeyNamed(const char *name)
{
    for (const GeneraleKey &key : kGeneraleKeys) {
        if (qstrcmp(key.name, name) == 0)
            return key;
    }
    Q_UNREACHABLE();
}

DatabaseLogin databaseLogin(const QString &defaultPassword)
{
    // Reads the settings file anew on each call, rather than through a TConfigurazione.
    const ProfileFile ini(settingsFilePath());
    return {ini.readString(kDatabase, QStringLiteral("user"), QStringLiteral("SYSDBA")),
            ini.readString(kDatabase, QStringLiteral("pwd"), defaultPassword)};
}

} // namespace

std::span<const GeneraleKey> generaleKeys()
{
    return kGeneraleKeys;
}

TConfigurazione::TConfigurazione()
    : configinif(settingsFilePath())
{
    // Fills every field at construction, so the getters return file values or defaults from the
    // start.
    leggiconfig();
}

void TConfigurazione::leggiconfig()
{
    FFileConfig = configinif.readString(kConfig, QStringLiteral("file"), QString());
    reloadAssociations();
    // In table order: a stamp-duty code falls back to the fee code read before
    // it, and only while it is absent.
    for (const GeneraleKey &key : kGeneraleKeys) {
        const QString name = QLatin1String(key.name);
        // A null default takes the platform's default save folder.
        const QString defaultText = key.defaultValue ? QString::fromLatin1(key.defaultValue) : defaultSaveFolder();
        switch (key.kind) {
        case GeneraleKey::Number:
            setValue(key, configinif.readInteger(kGenerale, name, defaultText.toInt()));
            break;
        case GeneraleKey::Flag:
            // A flag's default is its digit string: "1" gives true and "0" gives false.
            setValue(key, configinif.readBool(kGenerale, name, defaultText.toInt() != 0));
            break;
        case GeneraleKey::Text:
            // The fallback key's value was already set by an earlier pass of this loop, so an
            // absent SettoreBollo, for example, takes the Settore just read.
            setValue(key, configinif.readString(kGenerale, name,
                                                key.fallback ? value(generaleKeyNamed(key.fallback)).toString()
                                                             : defaultText));
            break;
        }
    }
}

void TConfigurazione::salvaconfig()
{
    QList<std::pair<QString, QString>> entries;
    // Writes every key in table order, whatever its value; the export folder is not among them and
    // is rebuilt from the saved folder on the next read.
    for (const GeneraleKey &key : kGeneraleKeys) {
        const QVariant v = value(key);
        QString text;
        switch (key.kind) {
        case GeneraleKey::Number:
            text = QString::number(v.toInt());
            break;
        case GeneraleKey::Flag:
            // Flags are stored as "1" or "0", the same digits leggiconfig() reads as defaults.
            text = v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
            break;
        case GeneraleKey::Text:
            text = v.toString();
            break;
        }
        entries.append({QLatin1String(key.name), text});
    }
    // All keys go to the file in one writeStrings call on [Generale].
    configinif.writeStrings(kGenerale, entries);
}

ExportSettings TConfigurazione::exportSettings() const
{
    ExportSettings settings;
    for (const GeneraleKey &key : kGeneraleKeys) {
        if (key.exportTo)
            key.exportTo(settings, value(key));
    }
    // The export folder has no table key, so it is filled after the loop from the current computed
    // or set value.
    settings.cartellaEsportazione = CartellaEsportazione();
    return settings;
}

void TConfigurazione::setCartellaSalvataggio(const QString &folder)
{
    // Comparing in native form means "C:/out" and "C:\out" count as the same folder, and neither
    // triggers a recompute.
    if (nativeFolder(folder) == FCartellaSalvataggio)
        return;
    FCartellaSalvataggio = nativeFolder(folder);
    // Any change to the save folder replaces a custom export folder with the computed one.
    FCartellaEsportazione = exportFolderFor(FCartellaSalvataggio, FCreaSottocartelle);
}

void TConfigurazione::setCreaSottocartelle(bool create)
{
    if (create == FCreaSottocartelle)
        return;
    FCreaSottocartelle = create;
    FCartellaEsportazione = exportFolderFor(FCartellaSalvataggio, FCreaSottocartelle);
}

void TConfigurazione::setCartellaEsportazione(const QString &folder)
{
    if (nativeFolder(folder) == FCartellaEsportazione)
        return;
    // The stored export folder always ends with a separator, so passing back the value
    // CartellaEsportazione() returned matches and changes nothing.
    FCartellaEsportazione = nativeFolder(folder) + pathSeparator();
}

void TConfigurazione::reloadAssociations()
{
    // Holds the raw lines until the next reload, and storedSezionale() searches these lines.
    listasez = configinif.sectionLines(kAssSezionale);
}

QString TConfigurazione::storedSezionale(const QString &sigla) const
{
    for (const QString &line : listasez) {
        // The '=' must sit right after the code, so for the code "01" the line "010=B" is skipped
        // and "01=A" gives "A".
        if (line.size() > sigla.size() && line.at(sigla.size()) == QLatin1Char('=')
            && line.startsWith(sigla, Qt::CaseInsensitive))
            return line.mid(sigla.size() + 1);
    }
    return {};
}

DatabaseLogin configDatabaseLogin()
{
    return databaseLogin(QStringLiteral("plumtrace"));
}

DatabaseLogin patientDatabaseLogin()
{
    return databaseLogin(QString());
}

QStringList databaseList()
{
    return ProfileFile(settingsFilePath()).sectionValues(kFile);
}

// Each database text is used as a merge key with an empty value, so the merge only sees additions
// and removals; the old numeric keys play no part.
void replaceDatabaseList(const QStringList &shown, const QStringList &texts, const QStringList &read)
{
    // The list's entries are its texts, in order: the keys are only numbers.
    const auto entries = [](const QStringList &list) {
        ProfileFile::Entries result;
        for (const QString &text : list)
            result.append({text, QString()});
        return result;
    };
    ProfileFile(settingsFilePath()).updateSection(kFile, [&](const ProfileFile::Entries &current) {
        QStringList now;
        // The file's keys are only numbers, so the current list is rebuilt from the values.
        for (const auto &entry : current)
            now.append(entry.second);
        const MergedSection merged = mergeSection(entries(shown), entries(texts), entries(read), entries(now));
        ProfileFile::Entries numbered;
        // Renumbers the merged texts from 1, so merged ["a", "b"] is written as 1=a and 2=b,
        // whatever the old numbers were.
        int key = 1;
        for (const auto &entry : merged.entries)
            numbered.append({QString::number(key++), entry.first});
        return numbered;
    });
}

QStringList replaceAssociations(const QList<std::pair<QString, QString>> &shown,
                                const QList<std::pair<QString, QString>> &associations, const QStringList &read)
{
    ProfileFile::Entries readEntries;
    for (const QString &line : read) {
        // Splits at the first '=', so a sezionale may itself contain '='.
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        readEntries.append({line.left(equals), line.mid(equals + 1)});
    }
    QStringList overridden;
    ProfileFile(settingsFilePath()).updateSection(kAssSezionale, [&](const ProfileFile::Entries &current) {
        MergedSection merged = mergeSection(shown, associations, readEntries, current);
        // The codes both sides changed are copied out of the callback so the caller can be told
        // which ones kept the user's value.
        overridden = merged.overridden;
        return merged.entries;
    });
    return overridden;
}
