/*
 * Parses RTF bytes in one forward pass and builds formatted text straight into a QTextDocument.
 * ReadRtf wraps the parser in an edit block; Run sorts the bytes into braces, backslash controls
 * and text, and the current destination decides whether a character joins the document, a font
 * name or a colour entry. Formatting lives in a state that braces save and restore, while the font
 * and colour tables last for the whole run. Text collects in a buffer that has to be flushed
 * before its format changes. Malformed input is tolerated: no step reports an error.
 */
#include "RtfReader.h"

#include "CodePage1252.h"
#include "DesignFonts.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// Says where characters go. It is part of the group state, so a nested group inherits it and the
// closing brace ends it.
enum class Destination { Text, FontTable, ColourTable, Skipped };

// Character state that a group saves on '{' and restores on '}'.
struct GroupState
{
    Destination destination = Destination::Text;
    int font = -1;          // index into the font table, -1 = the default font
    int halfPoints = 24;    // font size [half-points]
    bool bold = false;
    int colour = -1;        // index into the colour table, -1 = the text colour of the viewer
    int unicodeSkip = 1;    // fallback characters that follow a \u
};

// Used when \fs has no positive parameter; equals the starting size in GroupState, 12 points.
constexpr int kDefaultHalfPoints = 24;
constexpr int kMaxHalfPoints = 3276;   // 1638 points, the largest size the format allows
constexpr int kMaxNesting = 512;       // deeper groups share their parent's state
constexpr std::int64_t kParameterLimit = 0x7FFFFFFF;

// Destinations that carry no document text even when not marked with \*.
bool IsSkippedDestination(QByteArrayView word)
{
    static const QByteArrayView kWords[] = {
        "stylesheet", "info", "pict", "object", "header", "headerl", "headerr", "headerf",
        "footer", "footerl", "footerr", "footerf", "footnote", "fldinst", "listtable",
        "listoverridetable", "revtbl", "filetbl", "xmlnstbl", "themedata", "datastore",
    };
    return std::find(std::begin(kWords), std::end(kWords), word) != std::end(kWords);
}

// ASCII only and independent of the locale, unlike std::isalpha.
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexValue(char c)
{
    if (IsDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Good for one Run: the position only moves forward. It keeps a reference to the input, which must
// outlive it.
class RtfParser
{
public:
    RtfParser(const QByteArray &rtf, QTextDocument &document) : in_(rtf), cursor_(&document) {}

    void Run()
    {
        while (pos_ < in_.size()) {
            const char c = in_[pos_];
            if (c == '{') {
                ++pos_;
                OpenGroup();
            } else if (c == '}') {
                ++pos_;
                CloseGroup();
            } else if (c == '\\') {
                ++pos_;
                ReadControl();
            } else {
                ++pos_;
                // The test for c >= 0 matters where char is signed: bytes from 0x80 up are
                // negative there and would be dropped as controls.
                if (c == '\r' || c == '\n' || (c >= 0 && c < 0x20))
                    continue;   // line breaks in the source are not text; other controls are noise
                Character(Cp1252ToUnicode(static_cast<unsigned char>(c)), c);
            }
        }
        // Text after the last brace or format change is still waiting in the buffer.
        Flush();
    }

private:
    void OpenGroup()
    {
        Flush();
        pendingSkip_ = 0;
        // The 513th open group only raises overflow_, and the next '}' lowers it again without
        // popping, so the braces stay paired.
        if (int(stack_.size()) >= kMaxNesting) {
            ++overflow_;
            return;
        }
        stack_.push_back(state_);
        ignorableNext_ = false;
    }

    void CloseGroup()
    {
        // Has to come before the state is restored, because Flush formats the text with state_.
        Flush();
        pendingSkip_ = 0;
        ignorableNext_ = false;
        if (overflow_ > 0) {
            --overflow_;
            return;
        }
        if (stack_.empty())
            return;   // an unmatched '}' closes nothing
        // Saves a last font name that was not ended by ';'. After a ';' the name is empty and
        // nothing is stored.
        if (state_.destination == Destination::FontTable && fontIndex_ >= 0)
            StoreFontName();
        state_ = stack_.back();
        stack_.pop_back();
    }

    void ReadControl()
    {
        if (pos_ >= in_.size())
            return;   // a lone backslash at the very end
        const char c = in_[pos_];
        if (!IsLetter(c)) {
            ++pos_;
            ReadSymbol(c);
            return;
        }
        const qsizetype start = pos_;
        while (pos_ < in_.size() && IsLetter(in_[pos_]))
            ++pos_;
        const QByteArrayView word(in_.constData() + start, pos_ - start);

        bool hasParameter = false;
        std::int64_t parameter = 0;
        // A minus counts only before a digit; otherwise it stays in the input and is read as text.
        const bool negative = pos_ + 1 < in_.size() && in_[pos_] == '-' && IsDigit(in_[pos_ + 1]);
        if (negative)
            ++pos_;
        while (pos_ < in_.size() && IsDigit(in_[pos_])) {
            hasParameter = true;
            // Clamping at each digit keeps the 64-bit product from overflowing however long the
            // number is, and lets the result fit an int with either sign.
            parameter = std::min(parameter * 10 + (in_[pos_] - '0'), kParameterLimit);
            ++pos_;
        }
        if (negative)
            parameter = -parameter;
        if (pos_ < in_.size() && in_[pos_] == ' ')
            ++pos_;   // the delimiting space belongs to the control word

        // Taken and cleared together, so that \* affects one control word only.
        const bool ignorable = ignorableNext_;
        ignorableNext_ = false;
        // A whole control word, parameter included, counts as one fallback character and has no
        // effect.
        if (pendingSkip_ > 0) {
            --pendingSkip_;
            return;
        }
        Word(word, hasParameter, int(parameter), ignorable);
    }

    void ReadSymbol(char c)
    {
        if (c == '*') {
            ignorableNext_ = true;
            return;
        }
        if (c == '\'') {
            // \'hh: one byte of the code page; a malformed escape is dropped.
            const int high = pos_ < in_.size() ? HexValue(in_[pos_]) : -1;
            const int low = pos_ + 1 < in_.size() ? HexValue(in_[pos_ + 1]) : -1;
            if (high < 0 || low < 0)
                return;
            pos_ += 2;
            // For example \'e9 gives 14 * 16 + 9 = 233, byte 0xE9. The byte is also passed on raw.
            const auto byte = static_cast<unsigned char>(high * 16 + low);
            Character(Cp1252ToUnicode(byte), char(byte));
            return;
        }
        if (c == '\\' || c == '{' || c == '}') {
            Character(char16_t(c), c);
            return;
        }
        // This and the next symbol are the no-break space and the non-breaking hyphen.
        if (c == '~') {
            Character(0x00A0, c);
            return;
        }
        if (c == '_') {
            Character(0x2011, c);
            return;
        }
        if (pendingSkip_ > 0) {
            --pendingSkip_;
            return;
        }
        // A backslash before a line break acts as \par. With CR LF the CR makes the paragraph and
        // Run then drops the LF, so there is only one.
        if (c == '\r' || c == '\n') {
            if (state_.destination == Destination::Text)
                Paragraph();
        }
    }

    void Word(QByteArrayView word, bool hasParameter, int parameter, bool ignorable)
    {
        // Nothing inside can leave a skipped destination; only the group's '}' does, by restoring
        // the outer state.
        if (state_.destination == Destination::Skipped)
            return;
        // The two tables are matched before the ignorable test, so they are read even after \*.
        // Any other word after \* skips the rest of its group.
        if (word == "fonttbl") {
            state_.destination = Destination::FontTable;
            fontIndex_ = -1;
            fontName_.clear();
        } else if (word == "colortbl") {
            state_.destination = Destination::ColourTable;
            colours_.clear();
            ResetColourEntry();
        } else if (ignorable || IsSkippedDestination(word)) {
            state_.destination = Destination::Skipped;
        } else if (state_.destination == Destination::FontTable) {
            if (word == "f") {
                fontIndex_ = hasParameter ? parameter : 0;
                fontName_.clear();
            }
        } else if (state_.destination == Destination::ColourTable) {
            // A missing parameter arrives as 0, so a bare \red means no red.
            const int component = std::clamp(parameter, 0, 255);
            if (word == "red")
                red_ = component;
            else if (word == "green")
                green_ = component;
            else if (word == "blue")
                blue_ = component;
            else
                return;
            // Reached only after a colour component; it tells an explicit black from an empty
            // entry.
            colourGiven_ = true;
        } else {
            TextWord(word, hasParameter, parameter);
        }
    }

    void TextWord(QByteArrayView word, bool hasParameter, int parameter)
    {
        if (word == "par") {
            Paragraph();
        } else if (word == "emdash") {
            // Only the Text destination gets here, and it does not look at the raw byte, hence the
            // 0.
            Character(0x2014, 0);
        } else if (word == "u") {
            if (!hasParameter)
                return;
            const int code = parameter < 0 ? parameter + 0x10000 : parameter;
            if (code > 0 && code <= 0xFFFF)
                Character(char16_t(code), 0);
            else if (code != 0)
                Character(0xFFFD, 0);
            pendingSkip_ = state_.unicodeSkip;
        } else {
            // Text read so far belongs to the old format and must be inserted before a word below
            // changes it.
            Flush();
            if (word == "b")
                state_.bold = !hasParameter || parameter != 0;
            else if (word == "fs")
                state_.halfPoints = parameter > 0 ? std::min(parameter, kMaxHalfPoints) : kDefaultHalfPoints;
            else if (word == "cf")
                state_.colour = std::max(parameter, 0);
            else if (word == "f")
                state_.font = std::max(parameter, 0);
            else if (word == "deff")
                defaultFont_ = std::max(parameter, 0);
            else if (word == "uc")
                state_.unicodeSkip = std::clamp(parameter, 0, 16);
        }
    }

    // One character of text; 'raw' is its byte in the font and colour tables.
    void Character(char16_t ch, char raw)
    {
        if (pendingSkip_ > 0) {
            --pendingSkip_;
            return;
        }
        switch (state_.destination) {
        case Destination::Text:
            text_.append(QChar(ch));
            break;
        case Destination::FontTable:
            if (raw == ';')
                StoreFontName();
            else
                fontName_.append(QChar(ch));
            break;
        case Destination::ColourTable:
            if (raw == ';') {
                // An entry without components becomes an invalid colour, meaning the viewer's own.
                // In "\colortbl;\red255;" entry 0 is that one and entry 1 is red, so \cf0 returns
                // to the normal text colour.
                colours_.append(colourGiven_ ? QColor(red_, green_, blue_) : QColor());
                ResetColourEntry();
            }
            break;
        case Destination::Skipped:
            break;
        }
    }

    void StoreFontName()
    {
        // A blank name is not stored, so it cannot replace an earlier one under the same index.
        if (fontIndex_ >= 0 && !fontName_.trimmed().isEmpty())
            fonts_.insert(fontIndex_, fontName_.trimmed());
        fontName_.clear();
    }

    void ResetColourEntry()
    {
        red_ = green_ = blue_ = 0;
        colourGiven_ = false;
    }

    QTextCharFormat CurrentFormat() const
    {
        QTextCharFormat format;
        // Resolved at insertion time. An index missing from the font table leaves the family
        // unset, so the document's default font applies.
        const int font = state_.font >= 0 ? state_.font : defaultFont_;
        if (const auto face = fonts_.constFind(font); face != fonts_.cend())
            format.setFontFamilies({InstalledFontFamily(*face)});
        // Dividing by 2.0 keeps half sizes: 17 half-points are 8.5 points.
        format.setFontPointSize(state_.halfPoints / 2.0);
        format.setFontWeight(state_.bold ? QFont::Bold : QFont::Normal);
        // An index beyond the table or an invalid entry sets no foreground.
        if (state_.colour >= 0 && state_.colour < colours_.size() && colours_[state_.colour].isValid())
            format.setForeground(colours_[state_.colour]);
        return format;
    }

    void Flush()
    {
        if (text_.isEmpty())
            return;
        cursor_.insertText(text_, CurrentFormat());
        text_.clear();
    }

    void Paragraph()
    {
        // Must precede the emptiness test, which sees only inserted text. A block's length
        // includes its separator, so an empty one has length 1.
        Flush();
        // An empty paragraph takes its line height from the block's character format.
        if (cursor_.block().length() <= 1)
            cursor_.setBlockCharFormat(CurrentFormat());
        cursor_.insertBlock(QTextBlockFormat(), CurrentFormat());
    }

    const QByteArray &in_;
    qsizetype pos_ = 0;
    QTextCursor cursor_;

    GroupState state_;
    std::vector<GroupState> stack_;
    int overflow_ = 0;           // groups opened beyond kMaxNesting
    bool ignorableNext_ = false; // the last symbol was \*
    int pendingSkip_ = 0;        // fallback characters of a \u still to drop
    QString text_;               // text not yet inserted, all in the current format

    // Kept outside GroupState, or the '}' that closes a table would discard it.
    QHash<int, QString> fonts_;
    int defaultFont_ = 0;
    int fontIndex_ = -1;
    QString fontName_;

    QList<QColor> colours_;
    int red_ = 0, green_ = 0, blue_ = 0;
    bool colourGiven_ = false;
};

} // namespace

// Replaces the whole content of the document; empty input leaves it empty.
void ReadRtf(const QByteArray &rtf, QTextDocument &document)
{
    document.clear();
    // One edit block: a document shown in a text box lays out each changed paragraph again
    // after every insertion, which made reading quadratic in the format runs of a paragraph.
    // Loading is not an edit to undo either.
    const bool undoRedo = document.isUndoRedoEnabled();
    document.setUndoRedoEnabled(false);
    QTextCursor block(&document);
    block.beginEditBlock();
    // The parser inserts through its own cursor, yet its changes join this edit block, because
    // edit blocks are counted per document.
    RtfParser(rtf, document).Run();
    block.endEditBlock();
    // Gives the caller's setting back, whichever it was.
    document.setUndoRedoEnabled(undoRedo);
}
