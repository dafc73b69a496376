/*
 * Assembles the help text as one RTF string, from fixed paragraphs, the escaped product names and
 * two optional paragraphs. Names must pass through RtfEscape before they are joined in, since a
 * stray brace or backslash would change the structure of the document.
 */
#include "HelpDocument.h"

#include "CodePage1252.h"

namespace {

constexpr char kCrLf[] = "\r\n";

void AppendHexByte(QByteArray &out, int byte)
{
    // Byte 0xE9 is written as \'e9, always with two digits.
    static constexpr char kHex[] = "0123456789abcdef";
    out += "\\'";
    out += kHex[(byte >> 4) & 0xF];
    out += kHex[byte & 0xF];
}

} // namespace

QByteArray RtfEscape(const QString &text)
{
    QByteArray out;
    out.reserve(text.size());
    for (const QChar qc : text) {
        const char16_t ch = qc.unicode();
        // Tested before the plain ASCII branch, which would otherwise let these three through
        // unescaped.
        if (ch == '\\' || ch == '{' || ch == '}') {
            out += '\\';
            out += char(ch);
        } else if (ch < 0x80) {
            out += char(ch);
        } else if (const int byte = UnicodeToCp1252(ch); byte >= 0) {
            AppendHexByte(out, byte);
        } else {
            // \u takes a signed 16-bit number; the '?' is what a reader without \u shows.
            out += "\\u" + QByteArray::number(int(static_cast<int16_t>(ch))) + '?';
        }
    }
    return out;
}

QByteArray BuildHelpDocument(const QString &companyName, const QString &cardName,
                             const QString &seriesSuffix, bool multiPort, bool listHint)
{
    const QByteArray card = RtfEscape(cardName);
    QByteArray rtf;
    rtf += "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033{\\fonttbl{\\f0\\fswiss\\fprq2\\fcharset0 Verdana;}}"
           "{\\colortbl\\red64\\green64\\blue64;\\red255\\green255\\blue64;\\red64\\green64\\blue255;"
           "\\red255\\green64\\blue64;}\\viewkind4\\uc1\\pard\\f0\\cf0";
    // A raw line break is not shown in RTF but ends the control word before it; only \par starts a
    // new paragraph.
    rtf += kCrLf;
    // \fs counts half points, so the title is 16 pt and the body 12 pt.
    rtf += "\\fs32 {\\b ";
    rtf += RtfEscape(companyName) + ' ' + card + RtfEscape(seriesSuffix);
    rtf += " Settings Program}\\fs24";
    rtf += kCrLf;
    rtf += "\\par\\par This program will help you configure the option jumpers and settings associated with "
           "this product. You should have the product in-hand when first using this program.";
    rtf += kCrLf;
    rtf += "\\par\\par {\\cf1\\fs24\\b Yellow circles} provide information on configuring jumpers and switches.";
    rtf += kCrLf;
    rtf += "\\par\\par {\\cf2\\fs24\\b Blue circles} are informational only. They provide information on "
           "standard and optional features of the product family.";
    rtf += kCrLf;
    rtf += "\\par\\par {\\cf3\\fs24\\b Red circles} handle calibration and types of configuration that require "
           "actually controlling the hardware device. Run this settings program again once the card is installed. ";
    rtf += "Repeat the {\\cf1 setup circles} (using the same settings) to configure this program, then perform "
           "the {\\cf3 calibration circles}.";
    rtf += kCrLf;
    rtf += "\\par\\par Mouse over the highlight circles to see configuration or information popups for "
           "{\\cf1 setup}, {\\cf2 features}, and {\\cf3 calibration}. Click a highlight circle to make its popup "
           "remain on-screen. ";
    rtf += "You can have all or as many of these popups onscreen at the same time as you desire.";
    if (multiPort) {
        rtf += kCrLf;
        // The first space after \emdash ends the control word and the second one is printed.
        rtf += "\\par\\par {\\fs32\\b Note:} Make sure to set the jumpers for each option group \\emdash  the "
               "configuration options for each port are handled identically; ";
        rtf += "this program only shows the setup once, but you need to perform this setup for each group of "
               "options on your device.";
    }
    if (listHint) {
        rtf += kCrLf;
        rtf += "\\par\\par To see a list of " + card + " cards installed, click \"Display " + card
               + " Cards Installed\" under the File menu.";
    }
    // Closes the group opened by {\rtf1, so it must stay last whichever optional paragraphs were
    // added.
    rtf += "}";
    return rtf;
}
