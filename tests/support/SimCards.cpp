/*
 * Points the driver at a temporary folder through environment variables and reads back the port
 * trace kept there. The constructor publishes the object for Instance(), SetUp() exports the
 * variables, and Mark() then Accesses() narrow a check to what was traced in between.
 */
#include "SimCards.h"

#include <QDir>
#include <QFile>

namespace {
SimCards *instance = nullptr;
}

SimCards::SimCards(const char *cards)
    : m_cards(cards)
{
    instance = this;
}

SimCards &SimCards::Instance()
{
    // Needs a SimCards constructed earlier in the process; SIM_CARDS does that during static
    // initialisation.
    return *instance;
}

void SimCards::SetUp()
{
    ASSERT_TRUE(m_dir.isValid());
    qputenv("VELDRV_SIM_CARDS", m_cards);
    qputenv("VELDRV_SIM_DIR", m_dir.filePath(QStringLiteral("sim")).toLocal8Bit());
    qputenv("VELDRV_TRACE", m_dir.filePath(QStringLiteral("trace")).toLocal8Bit());
    // The cards' locks of this program alone, not those of the machine's cards at the same bases.
    ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("locks")));
    qputenv("VELDRV_LOCK_DIR", m_dir.filePath(QStringLiteral("locks")).toLocal8Bit());
}

void SimCards::Mark()
{
    // A trace file that does not exist yet has size 0, so the mark is then its start.
    m_mark = QFile(m_dir.filePath(QStringLiteral("trace"))).size();
}

std::vector<PortAccess> SimCards::Accesses() const
{
    QFile file(m_dir.filePath(QStringLiteral("trace")));
    std::vector<PortAccess> accesses;
    if (!file.open(QIODevice::ReadOnly) || !file.seek(m_mark))
        return accesses;
    while (!file.atEnd()) {
        const QList<QByteArray> fields = file.readLine().trimmed().split(' ');
        // Lines without exactly four fields are skipped. Port and value are read as hexadecimal:
        // 2F0 becomes 752.
        if (fields.size() == 4)
            accesses.push_back({fields[0].toULongLong(), QString::fromLatin1(fields[1]), fields[2].toUInt(nullptr, 16),
                                fields[3].toUInt(nullptr, 16)});
    }
    return accesses;
}

std::vector<PortAccess> Select(const std::vector<PortAccess> &accesses, const char *op, uint32_t first,
                               uint32_t count)
{
    std::vector<PortAccess> selected;
    for (const PortAccess &access : accesses) {
        if (access.Op == QLatin1String(op) && access.Port >= first && access.Port < first + count)
            selected.push_back(access);
    }
    return selected;
}
