/*
 * Carries SCPI lines over a QSerialPort by waiting in the calling thread. send hands a line to
 * Qt's write buffer and waits until it has drained; receiveLine moves arriving bytes into a
 * LineBuffer until that yields a line. Each call fixes one deadline at its start, and every wait
 * inside gets only the time left.
 */
#include "SerialTransport.h"

#include "Meter.h"

namespace meter {
using Clock = std::chrono::steady_clock;

SerialTransport::SerialTransport(const std::string &device, int baudRate, std::string resource)
    : m_resource(std::move(resource))
{
    m_port.setPortName(QString::fromStdString(device));
    if (!m_port.open(QIODevice::ReadWrite))
        throw MeterError("cannot open the meter at " + m_resource + ": " + m_port.errorString().toStdString());
    if (!m_port.setBaudRate(baudRate) || !m_port.setDataBits(QSerialPort::Data8) ||
        !m_port.setParity(QSerialPort::NoParity) || !m_port.setStopBits(QSerialPort::OneStop) ||
        !m_port.setFlowControl(QSerialPort::NoFlowControl))
        throw MeterError("cannot set up the serial port of the meter at " + m_resource + " (" +
                         std::to_string(baudRate) + " baud): " + m_port.errorString().toStdString());
}

bool SerialTransport::send(const std::string &message, std::chrono::milliseconds timeout)
{
    const Clock::time_point deadline = Clock::now() + timeout;
    const std::string data = message + "\n";
    // write only fills Qt's buffer; the bytes leave during the waits below, possibly in several
    // portions, hence the loop.
    if (m_port.write(data.data(), static_cast<qint64>(data.size())) != static_cast<qint64>(data.size()))
        throw MeterError("lost the meter at " + m_resource + ": " + m_port.errorString().toStdString());
    while (m_port.bytesToWrite() > 0) {
        if (!m_port.waitForBytesWritten(remainingMs(deadline)))
            return false;
    }
    return true;
}

std::optional<std::string> SerialTransport::receiveLine(std::chrono::milliseconds timeout)
{
    const Clock::time_point deadline = Clock::now() + timeout;
    for (;;) {
        // Looks in the buffer first, since one read may have brought two lines; the second is then
        // returned without touching the port.
        if (std::optional<std::string> line = m_input.takeAnswer(m_resource))
            return line;
        // waitForReadyRead waits for new data, so bytes Qt already holds must be read before
        // waiting.
        if (m_port.bytesAvailable() > 0) {
            const QByteArray data = m_port.readAll();
            m_input.append(data.constData(), static_cast<size_t>(data.size()));
        } else if (!m_port.waitForReadyRead(remainingMs(deadline))) {
            if (m_port.error() != QSerialPort::TimeoutError && m_port.error() != QSerialPort::NoError)
                throw MeterError("lost the meter at " + m_resource + ": " + m_port.errorString().toStdString());
            return std::nullopt;
        }
    }
}

void SerialTransport::discardInput()
{
    // Input can sit in two places: the port's own buffers, and m_input with bytes already read
    // from it.
    m_port.clear(QSerialPort::Input);
    m_input.clear();
}

} // namespace meter
