/*
 * Writes the text dictionary format. Each attribute starts a new line indented by one tab per open
 * "<<". Text values are UTF-16 big endian behind a byte-order mark, inside parentheses, with
 * parentheses and backslashes escaped.
 */
#include "psd/DictWriter.h"

#include "model/StringAdditions.h"

namespace {

void appendEscaped(QByteArray& out, char byte)
{
    // Escaping works byte by byte, so a code unit whose high or low byte equals one of these is
    // escaped too: U+0028 is written as 0x00, a backslash and "(".
    if (byte == '(' || byte == ')' || byte == '\\') out.append('\\');
    out.append(byte);
}

} // namespace

void DictWriter::nl()
{
    data_.append('\n');
    data_.append(times(QStringLiteral("\t"), indent_).toUtf8());
}

void DictWriter::utf8(const QString& text)
{
    data_.append(text.toUtf8());
}

void DictWriter::attr(const QString& line)
{
    nl();
    utf8(line);
}

void DictWriter::openTag(const std::optional<QString>& name)
{
    nl();
    if (name) {
        utf8(*name);
        nl();
    }
    data_.append("<<");
    ++indent_;
}

void DictWriter::closeTag()
{
    // The indent drops before the newline so that ">>" lines up with its "<<".
    --indent_;
    nl();
    data_.append(">>");
}

void DictWriter::attrUTF16(const QString& name, const QString& text)
{
    attr(name);
    data_.append(" (");
    // The FE FF byte-order mark marks the string as UTF-16 big endian.
    data_.append("\xFE\xFF", 2);
    for (QChar unit : text) {
        appendEscaped(data_, char(unit.unicode() >> 8));
        appendEscaped(data_, char(unit.unicode() & 0xFF));
    }
    data_.append(')');
}
