// veldrv-sim as the windows' tests run it: its commands on the simulated cards, and its
// simulated meter on a free port of this machine.
#pragma once

#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QTcpSocket>
#include <QtNumeric>

#include <gtest/gtest.h>

inline void RunSim(const QStringList &arguments)
{
    QProcess sim;
    sim.start(QStringLiteral(VELDRV_SIM), arguments);
    ASSERT_TRUE(sim.waitForFinished(60000)) << arguments.join(' ').toStdString();
    ASSERT_EQ(sim.exitCode(), 0) << sim.readAllStandardError().toStdString();
}

// veldrv-sim dmm on a free port of this machine, measuring the card at E800, with faults
// ("--fault", "1=stuck") when asked.
class SimulatedMeter
{
public:
    explicit SimulatedMeter(const QStringList &faults = {})
    {
        m_process.start(QStringLiteral(VELDRV_SIM),
                        QStringList{"dmm", "--listen", "127.0.0.1:0", "--card", "E800", "--seed", "11"} + faults);
        // It prints where it listens once clients can connect.
        while (!m_process.canReadLine() && m_process.waitForReadyRead(30000)) {
        }
        const QString line = QString::fromUtf8(m_process.readLine());
        const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("127\\.0\\.0\\.1:(\\d+)")).match(line);
        if (match.hasMatch())
            m_port = match.captured(1).toUShort();
    }
    ~SimulatedMeter()
    {
        m_process.terminate();
        m_process.waitForFinished(30000);
    }

    quint16 port() const { return m_port; }
    QString resource() const { return QStringLiteral("TCPIP::127.0.0.1::%1::SOCKET").arg(m_port); }

    // What the meter reads on a channel's output [V], asked as a person reads a bench meter.
    double voltage(int channel) const
    {
        QTcpSocket socket;
        socket.connectToHost(QStringLiteral("127.0.0.1"), m_port);
        if (!socket.waitForConnected(30000))
            return qQNaN();
        socket.write(QStringLiteral("ROUT:CLOS (@%1)\nMEAS:VOLT:DC? 10\n").arg(101 + channel).toLatin1());
        while (!socket.canReadLine() && socket.waitForReadyRead(30000)) {
        }
        return socket.readLine().trimmed().toDouble();
    }

private:
    QProcess m_process;
    quint16 m_port = 0;
};
