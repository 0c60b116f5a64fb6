#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Writes the nested-dictionary text of a text layer's engine data: names and
// numbers in UTF-8, dictionaries between "<<" and ">>", one entry per line,
// each line indented by one tab per level. Appends to a buffer it does not own.
class EngineDataWriter {
public:
    explicit EngineDataWriter(QByteArray& data) : data_(data) {}

    QByteArray& data() { return data_; }
    int indent() const { return indent_; }

    // A line feed and the indentation of the current level.
    void nl();
    void utf8(const QString& text);
    // A new line holding the text.
    void attr(const QString& line);
    // A new line with the name (when given, even empty) and a new line with
    // "<<"; entries after it are one level deeper.
    void openTag(const std::optional<QString>& name);
    // Back one level, a new line with ">>".
    void closeTag();
    // A new line with the name, then " (", the byte-order mark FE FF and the
    // text in UTF-16 big endian, then ")". Bytes equal to "(", ")" or "\"
    // are preceded by a backslash so that the string ends where it should.
    void attrUTF16(const QString& name, const QString& text);

private:
    QByteArray& data_;
    int indent_ = 0;
};
