#pragma once

class EngineDataWriter;
class TypeToolInfo;

// The engine data of a text layer: the text, one paragraph run and one style
// run over all of it, the font list and the text's shape. Nearly constant;
// the text, its length, font, size, leading, colour, alignment, tracking,
// underline, strikethrough, capitals and box come from the record.
class EngineDataDocument {
public:
    static void write(EngineDataWriter& w, const TypeToolInfo& info);
};
