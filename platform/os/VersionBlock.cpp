/*
 * Reads the version strings of an ELF file by finding one named section and parsing its bytes,
 * without mapping or running the file. ElfReader reads the header to learn the file's class and
 * byte order, then lists the section headers. The section-name table picks the section. Every read
 * is checked against the file's size, so a damaged file yields nothing rather than reading out of
 * range. parseBlock splits the section into key and value pairs, and GetVersionInfo picks the
 * translation and looks up each field under "<translation>\<name>".
 */
#include "platform/os/VersionBlock.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QPair>

#include <elf.h>
#include <optional>

namespace platform::os {

namespace {

const QByteArray sectionName = QByteArrayLiteral(".qvn_version");
const QByteArray marker = QByteArrayLiteral("QVNVERSION1");
// Nothing legitimate comes near these sizes; a larger value means a damaged or hostile file.
constexpr qint64 maxBlockSize = 64 * 1024;
constexpr qint64 maxNameTableSize = 1024 * 1024;

// Reads the integers of an ELF file of either class and byte order, refusing anything outside the file.
class ElfReader {
public:
    // The size is taken once at construction, and bytes() bounds every read by it.
    explicit ElfReader(QFile& file) : file_(file), size_(file.size()) {}

    std::optional<QByteArray> bytes(quint64 offset, quint64 length) {
        // Written as length > size - offset rather than offset + length > size, so a huge length
        // cannot wrap around: offset 10 with a length near 2^64 on a 100-byte file fails here.
        if (offset > quint64(size_) || length > quint64(size_) - offset)
            return std::nullopt;
        if (!file_.seek(qint64(offset)))
            return std::nullopt;
        QByteArray data = file_.read(qint64(length));
        // A short read counts as outside the file.
        if (data.size() != qint64(length))
            return std::nullopt;
        return data;
    }

    bool readHeader() {
        const auto ident = bytes(0, EI_NIDENT);
        if (!ident || !ident->startsWith(QByteArray(ELFMAG, SELFMAG)))
            return false;
        // Any byte order other than big-endian is read as little-endian. A class other than 32 or
        // 64 is refused just below.
        is64_ = (*ident)[EI_CLASS] == ELFCLASS64;
        bigEndian_ = (*ident)[EI_DATA] == ELFDATA2MSB;
        if (!is64_ && (*ident)[EI_CLASS] != ELFCLASS32)
            return false;
        // The full header is read at the size its class needs.
        const auto header = bytes(0, is64_ ? sizeof(Elf64_Ehdr) : sizeof(Elf32_Ehdr));
        if (!header)
            return false;
        header_ = *header;
        return true;
    }

    quint64 number(const QByteArray& data, qsizetype at, int width) const {
        quint64 value = 0;
        for (int i = 0; i < width; ++i) {
            // Assembles width bytes, most significant first, taking them from the end for
            // little-endian. For example, bytes 01 02 read little-endian with width 2 give 0x0201.
            const quint64 byte = quint8(data[at + (bigEndian_ ? i : width - 1 - i)]);
            value = (value << 8) | byte;
        }
        return value;
    }
    // A field that is 4 bytes in 32-bit files and 8 bytes in 64-bit ones.
    quint64 word(const QByteArray& data, qsizetype at32, qsizetype at64) const {
        return is64_ ? number(data, at64, 8) : number(data, at32, 4);
    }
    quint64 half(const QByteArray& data, qsizetype at32, qsizetype at64) const {
        return number(data, is64_ ? at64 : at32, 2);
    }

    struct Section {
        quint32 name;
        quint32 type;
        quint64 offset;
        quint64 size;
    };

    std::optional<QList<Section>> sections() {
        const quint64 offset = word(header_, offsetof(Elf32_Ehdr, e_shoff), offsetof(Elf64_Ehdr, e_shoff));
        const quint64 entrySize =
            half(header_, offsetof(Elf32_Ehdr, e_shentsize), offsetof(Elf64_Ehdr, e_shentsize));
        const quint64 count = half(header_, offsetof(Elf32_Ehdr, e_shnum), offsetof(Elf64_Ehdr, e_shnum));
        // An entry smaller than the header struct would let field reads run past the entry. A
        // count of 0 gives no list.
        if (entrySize < (is64_ ? sizeof(Elf64_Shdr) : sizeof(Elf32_Shdr)) || count == 0)
            return std::nullopt;
        // Both factors come from 2-byte fields, so the product fits. bytes() then rejects a table
        // that lies past the file's end.
        const auto table = bytes(offset, entrySize * count);
        if (!table)
            return std::nullopt;
        QList<Section> result;
        for (quint64 i = 0; i < count; ++i) {
            const QByteArray entry = table->mid(qsizetype(i * entrySize), qsizetype(entrySize));
            // sh_name and sh_type are the first two 4-byte fields in both classes, so the 64-bit
            // offsets serve 32-bit files too.
            result.append({quint32(number(entry, offsetof(Elf64_Shdr, sh_name), 4)),
                           quint32(number(entry, offsetof(Elf64_Shdr, sh_type), 4)),
                           word(entry, offsetof(Elf32_Shdr, sh_offset), offsetof(Elf64_Shdr, sh_offset)),
                           word(entry, offsetof(Elf32_Shdr, sh_size), offsetof(Elf64_Shdr, sh_size))});
        }
        return result;
    }

    quint64 nameTableIndex() const {
        return half(header_, offsetof(Elf32_Ehdr, e_shstrndx), offsetof(Elf64_Ehdr, e_shstrndx));
    }

private:
    QFile& file_;
    qint64 size_;
    QByteArray header_;
    bool is64_ = false;
    bool bigEndian_ = false;
};

std::optional<QByteArray> readBlockSection(QFile& file) {
    ElfReader elf(file);
    if (!elf.readHeader())
        return std::nullopt;
    const auto sections = elf.sections();
    // The name table's index must name one of the listed sections.
    if (!sections || elf.nameTableIndex() >= quint64(sections->size()))
        return std::nullopt;
    const auto& nameSection = (*sections)[qsizetype(elf.nameTableIndex())];
    // The size is checked before reading, so a huge name table is never loaded.
    if (nameSection.size > maxNameTableSize)
        return std::nullopt;
    const auto names = elf.bytes(nameSection.offset, nameSection.size);
    if (!names)
        return std::nullopt;
    for (const auto& section : *sections) {
        // A name offset past the table is skipped. An SHT_NOBITS section has no bytes in the file
        // to read.
        if (section.name >= quint64(names->size()) || section.type == SHT_NOBITS)
            continue;
        // The name runs to the next NUL. An unterminated name is skipped.
        const qsizetype end = names->indexOf('\0', section.name);
        if (end < 0 || names->mid(section.name, end - section.name) != sectionName)
            continue;
        // The first section with the name decides. An oversized one ends the search with nothing,
        // and later matches are not tried.
        if (section.size > maxBlockSize)
            return std::nullopt;
        return elf.bytes(section.offset, section.size);
    }
    return std::nullopt;
}

// The key and value pairs after the marker; stops at an empty key or at the first unterminated string.
QList<QPair<QString, QString>> parseBlock(const QByteArray& block) {
    QList<QPair<QString, QString>> pairs;
    // The block must begin with the marker and its terminating NUL. Otherwise no pairs are
    // returned.
    if (!block.startsWith(marker + '\0'))
        return pairs;
    qsizetype at = marker.size() + 1;
    while (at < block.size()) {
        const qsizetype keyEnd = block.indexOf('\0', at);
        // keyEnd equals at for an empty key, and is -1 for an unterminated one. Both end the
        // parse, and the pairs so far are kept.
        if (keyEnd <= at)
            break;
        const qsizetype valueEnd = block.indexOf('\0', keyEnd + 1);
        if (valueEnd < 0)
            break;
        // For example, the marker, NUL, "A", NUL, "1", NUL gives the single pair (A, 1).
        pairs.append({QString::fromUtf8(block.mid(at, keyEnd - at)),
                      QString::fromUtf8(block.mid(keyEnd + 1, valueEnd - keyEnd - 1))});
        at = valueEnd + 1;
    }
    return pairs;
}

} // namespace

QString languageName(quint16 languageId) {
    static const QList<QPair<quint16, const char*>> names = {
        {0x0405, "Czech"},
        {0x0406, "Danish"},
        {0x0407, "German (Germany)"},
        {0x0408, "Greek"},
        {0x0409, "English (United States)"},
        {0x040A, "Spanish (Traditional Sort)"},
        {0x040B, "Finnish"},
        {0x040C, "French (France)"},
        {0x0410, "Italian (Italy)"},
        {0x0411, "Japanese"},
        {0x0412, "Korean"},
        {0x0413, "Dutch (Netherlands)"},
        {0x0414, "Norwegian (Bokmal)"},
        {0x0415, "Polish"},
        {0x0416, "Portuguese (Brazil)"},
        {0x0419, "Russian"},
        {0x041D, "Swedish"},
        {0x0804, "Chinese (PRC)"},
        {0x0809, "English (United Kingdom)"},
        {0x0816, "Portuguese (Portugal)"},
        {0x0C0A, "Spanish (Modern Sort)"},
    };
    // A linear search over the small fixed table.
    for (const auto& [id, name] : names) {
        if (id == languageId)
            return QString::fromLatin1(name);
    }
    return {};
}

VersionInfo GetVersionInfo(const QString& filePath) {
    VersionInfo info;
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return info;
    const auto block = readBlockSection(file);
    if (!block)
        return info;
    const auto pairs = parseBlock(*block);
    QString translation;
    // Only the first Translation entry is used.
    for (const auto& [key, value] : pairs) {
        if (key == QLatin1String("Translation")) {
            translation = value;
            break;
        }
    }
    bool ok = false;
    // The first four characters give the language id as hexadecimal. For example, "04091234" gives
    // 0x0409, which is English (United States). The last four serve only as part of the keys, and
    // beyond the length of eight they are not checked.
    const uint languageId = translation.left(4).toUInt(&ok, 16);
    if (translation.size() != 8 || !ok)
        return info;
    // Pointers into info let one loop fill all ten fields.
    const QList<QPair<QString, QString*>> fields = {
        {QStringLiteral("CompanyName"), &info.CompanyName},
        {QStringLiteral("FileDescription"), &info.FileDescription},
        {QStringLiteral("FileVersion"), &info.FileVersion},
        {QStringLiteral("InternalName"), &info.InternalName},
        {QStringLiteral("LegalCopyright"), &info.LegalCopyright},
        {QStringLiteral("LegalTradeMarks"), &info.LegalTradeMarks},
        {QStringLiteral("OriginalFilename"), &info.OriginalFilename},
        {QStringLiteral("ProductName"), &info.ProductName},
        {QStringLiteral("ProductVersion"), &info.ProductVersion},
        {QStringLiteral("Comments"), &info.Comments},
    };
    for (const auto& [name, field] : fields) {
        // For example, "04091234\CompanyName".
        const QString key = translation + u'\\' + name;
        for (const auto& [k, value] : pairs) {
            // The first pair with the key wins. A key the block lacks leaves its field empty.
            if (k == key) {
                *field = value;
                break;
            }
        }
    }
    // Language is set only once the translation is valid. An id not in the table gives an empty
    // name.
    info.Language = languageName(quint16(languageId));
    return info;
}

} // namespace platform::os
