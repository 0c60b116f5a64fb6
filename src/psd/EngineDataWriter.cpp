/*
 * Builds the engine data text piece by piece. Every entry starts with nl, which writes a line feed
 * and one tab per level of indent_, so openTag and closeTag must come in pairs to keep later
 * entries at the right depth. attrUTF16 is the only caller of appendEscaped here.
 */
#include "psd/EngineDataWriter.h"

#include "model/StringAdditions.h"

namespace {

void appendEscaped(QByteArray& out, char byte)
{
    if (byte == '(' || byte == ')' || byte == '\\') out.append('\\');
    out.append(byte);
}

} // namespace

void EngineDataWriter::nl()
{
    data_.append('\n');
    data_.append(times(QStringLiteral("\t"), indent_).toUtf8());
}

void EngineDataWriter::utf8(const QString& text)
{
    data_.append(text.toUtf8());
}

void EngineDataWriter::attr(const QString& line)
{
    nl();
    utf8(line);
}

void EngineDataWriter::openTag(const std::optional<QString>& name)
{
    nl();
    if (name) {
        utf8(*name);
        nl();
    }
    data_.append("<<");
    ++indent_;
}

void EngineDataWriter::closeTag()
{
    // The level drops before nl, so the ">>" line gets the same indentation as the "<<" it closes.
    --indent_;
    nl();
    data_.append(">>");
}

void EngineDataWriter::attrUTF16(const QString& name, const QString& text)
{
    attr(name);
    data_.append(" (");
    data_.append("\xFE\xFF", 2);
    for (QChar unit : text) {
        appendEscaped(data_, char(unit.unicode() >> 8));
        appendEscaped(data_, char(unit.unicode() & 0xFF));
    }
    data_.append(')');
}
